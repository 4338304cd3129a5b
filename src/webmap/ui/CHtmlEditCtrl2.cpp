/*
 * Edits the loaded page by sending it scripts and keeps a local copy of its command status and
 * values. Requests pass through ExecCommand or i_RunOnDocument and return before the page has
 * acted, so true means the script was sent, not that it worked. When the page answers,
 * RefreshStatus asks for fresh flags and values, and its own answer refills m_status, m_values and
 * m_imageSources. The editing family tests that copy in i_Exec before it runs a command, so it
 * goes by the last answer received rather than the page's present state.
 */
#include "CHtmlEditCtrl2.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QPointer>
#include <QWebEngineScript>

namespace {

// Pairs a platform id with the document's name for the same command. The row's position matters as
// well: RefreshStatus sends the names in table order and matches the returned flags by index.
struct EditCmd_S {
  int id;            // the platform's command id
  const char* name;  // the document's command
};

// The commands the editing family passes on, by their platform ids.
const EditCmd_S kCommands[] = {
    {15, "copy"},        {16, "cut"},          {17, "delete"},        {18, "fontName"},
    {19, "fontSize"},    {26, "paste"},        {29, "redo"},          {31, "selectAll"},
    {43, "undo"},        {50, "justifyFull"},  {51, "backColor"},     {52, "bold"},
    {55, "foreColor"},   {56, "italic"},       {57, "justifyCenter"}, {59, "justifyLeft"},
    {60, "justifyRight"}, {63, "underline"},   {91, "strikeThrough"}, {2124, "createLink"},
    {2125, "unlink"},    {2150, "insertHorizontalRule"}, {2168, "insertImage"},
    {2184, "insertOrderedList"}, {2185, "insertUnorderedList"}, {2186, "indent"},
    {2187, "outdent"},   {2230, "removeFormat"}, {2234, "formatBlock"}, {2247, "subscript"},
    {2248, "superscript"}, {2279, "insertHTML"},
};

// Null marks an unknown id; ExecCommand and QueryStatus use that as their test for known commands.
const char* CommandName(int id)
{
  for (const EditCmd_S& c : kCommands)
    if (c.id == id)
      return c.name;
  return nullptr;
}

// QJsonDocument holds an array or an object, not a bare string, so the text is wrapped in an array
// and the two brackets are cut off again. For a"b the array is ["a\"b"], 8 bytes; the middle 6 are
// the literal with its quotes.
QString JsString(const QString& s)
{
  // A JSON string is a valid script string literal.
  const QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}

}  // namespace

CHtmlEditCtrl2::CHtmlEditCtrl2(QWidget* parent) : CIeWebBrowser(parent)
{
  // A failed load asks for a refresh as well, since the result flag is ignored; RefreshStatus
  // itself returns when no page counts as loaded.
  connect(page(), &QWebEnginePage::loadFinished, this, [this](bool) { RefreshStatus(); });
  connect(page(), &QWebEnginePage::selectionChanged, this, [this] { RefreshStatus(); });
}

bool CHtmlEditCtrl2::GetDHtmlDocument() { return m_bLoaded; }

bool CHtmlEditCtrl2::SetDesignMode(bool on)
{
  if (!GetDHtmlDocument())
    return false;
  // The answer can arrive after the control is gone or while it closes; the guarded pointer and
  // IsClosing cover both. The cast back is valid because self was made from this object.
  QPointer<CWebBrowser2> self(this);
  // The script's last expression reads the mode back, so m_lastDesignMode holds what the page
  // reports, not what was asked for. Until the answer comes, GetDesignMode gives the earlier mode.
  page()->runJavaScript(QStringLiteral("document.designMode = '%1'; document.designMode").arg(on ? "on" : "off"),
                        QWebEngineScript::ApplicationWorld, [self](const QVariant& v) {
                          if (self && !self->IsClosing()) {
                            auto* me = static_cast<CHtmlEditCtrl2*>(self.data());
                            me->m_lastDesignMode = v.toString();
                            me->RefreshStatus();
                          }
                        });
  return true;
}

bool CHtmlEditCtrl2::SetDocumentHTML(const QString& html)
{
  if (!GetDHtmlDocument())
    return false;
  // Passing the current address as the base lets relative links in the new text resolve as before.
  // This is a new load, so its loadFinished brings the refresh.
  page()->setHtml(html, page()->url());
  return true;
}

bool CHtmlEditCtrl2::ExecCommand(int id, const QString& value)
{
  const char* name = CommandName(id);
  if (!GetDHtmlDocument() || !name)
    return false;
  if (id == 15 || id == 16)
    return CopySelectionToClipboard(id == 16);
  // Both arguments go into one arg call, which fills the markers in a single pass, so a percent
  // sign and digit inside the value are left alone.
  i_RunOnDocument(QStringLiteral("document.execCommand('%1', false, %2)").arg(QLatin1String(name), JsString(value)));
  return true;
}

int CHtmlEditCtrl2::QueryStatus(int id) const
{
  if (!m_bLoaded || !CommandName(id))
    return 0;
  return m_status.value(id, 0);
}

bool CHtmlEditCtrl2::i_Exec(int id, const QString& value, int needed)
{
  // All needed bits must be present: with needed 3, flags 1 (supported only) give 1 and are
  // refused, while flags 7 give 3 and pass. Before the first refresh the flags are 0, so the whole
  // editing family is refused.
  if ((QueryStatus(id) & needed) != needed)
    return false;
  return ExecCommand(id, value);
}

// Sends a script that changes the page, drops its result and refreshes the local copy once it has
// run.
bool CHtmlEditCtrl2::i_RunOnDocument(const QString& script)
{
  if (!GetDHtmlDocument())
    return false;
  QPointer<CWebBrowser2> self(this);
  page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self](const QVariant&) {
    if (self && !self->IsClosing())
      static_cast<CHtmlEditCtrl2*>(self.data())->RefreshStatus();
  });
  return true;
}

void CHtmlEditCtrl2::RefreshStatus()
{
  if (!m_bLoaded || IsClosing())
    return;
  QString names;
  // Builds the script's list as 'copy','cut' and so on. The names need no escaping because they
  // come from the table above. The script answers one number per name with the bits of
  // kCmdSupported, kCmdEnabled and kCmdLatched: bold that is available and switched on gives 1 + 2
  // + 4 = 7. A query that throws counts as false.
  for (const EditCmd_S& c : kCommands)
    names += (names.isEmpty() ? QString() : QStringLiteral(",")) + QLatin1Char('\'') + QLatin1String(c.name) +
             QLatin1Char('\'');
  // Each command's flags, the selection's values and a few document reads.
  const QString script = QStringLiteral(
      "(function(){ var q = function(f, n){ try { return !!document[f](n); } catch (e) { return false; } };"
      " var flags = [%1].map(function(n){ return (q('queryCommandSupported', n) ? 1 : 0) |"
      " (q('queryCommandEnabled', n) ? 2 : 0) | (q('queryCommandState', n) ? 4 : 0); });"
      " var v = function(n){ try { return String(document.queryCommandValue(n)); } catch (e) { return ''; } };"
      " var b = document.body;"
      " return { flags: flags, values: { foreColor: v('foreColor'), backColor: v('backColor'),"
      " fontName: v('fontName'), fontSize: v('fontSize'), formatBlock: v('formatBlock'),"
      " bodyText: b ? b.innerText : '', charset: document.characterSet || '',"
      " bodyBackground: b ? (b.getAttribute('background') || '') : '' },"
      " images: Array.prototype.map.call(document.images, function(i){ return i.getAttribute('src') || ''; }) };"
      " })()")
                             .arg(names);
  QPointer<CWebBrowser2> self(this);
  page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self](const QVariant& v) {
    if (!self || self->IsClosing())
      return;
    auto* me = static_cast<CHtmlEditCtrl2*>(self.data());
    const QVariantMap map = v.toMap();
    const QVariantList flags = map.value(QStringLiteral("flags")).toList();
    // Cleared first, so an answer without flags leaves QueryStatus at 0 rather than at old values.
    me->m_status.clear();
    for (qsizetype i = 0; i < flags.size() && i < qsizetype(std::size(kCommands)); ++i)
      me->m_status.insert(kCommands[i].id, flags[i].toInt());
    me->m_values.clear();
    const QVariantMap values = map.value(QStringLiteral("values")).toMap();
    for (auto it = values.begin(); it != values.end(); ++it)
      me->m_values.insert(it.key(), it.value().toString());
    me->m_imageSources = map.value(QStringLiteral("images")).toStringList();
    // Counted last, so a caller that sees the number rise finds the whole copy already replaced.
    ++me->m_nRefreshes;
  });
}

bool CHtmlEditCtrl2::SetDocumentTitle(const QString& title)
{
  return i_RunOnDocument(QStringLiteral("document.title = %1").arg(JsString(title)));
}

bool CHtmlEditCtrl2::SetBodyBackground(const QString& picture)
{
  return i_RunOnDocument(
      QStringLiteral("if (document.body) document.body.setAttribute('background', %1)").arg(JsString(picture)));
}

bool CHtmlEditCtrl2::ReplaceImageSource(const QString& from, const QString& to)
{
  // Compares the attribute as written, not the resolved address, so from must have the form
  // GetImageSources reports. One arg call for both texts matters here: in a chained call, a from
  // of a%2Fb.png would have its %2 replaced by to.
  return i_RunOnDocument(QStringLiteral("Array.prototype.forEach.call(document.images, function(i){"
                                        " if (i.getAttribute('src') === %1) i.setAttribute('src', %2); })")
                             .arg(JsString(from), JsString(to)));
}

bool CHtmlEditCtrl2::i_MoveCaret(bool start)
{
  // The range first spans the whole body and then collapses to one end; dropping the old ranges
  // leaves the caret as the sole selection.
  return i_RunOnDocument(QStringLiteral("(function(){ var b = document.body; var s = window.getSelection();"
                                        " if (!b || !s) return; var r = document.createRange();"
                                        " r.selectNodeContents(b); r.collapse(%1); s.removeAllRanges();"
                                        " s.addRange(r); })()")
                             .arg(start ? "true" : "false"));
}

bool CHtmlEditCtrl2::CopySelectionToClipboard(bool cut)
{
  if (!GetDHtmlDocument())
    return false;
  // The HTML comes from a copy of the first range placed in a detached element, so the page is not
  // touched by reading it. A cut deletes the selection after both forms have been taken.
  const QString script = QStringLiteral(
      "(function(){ var s = window.getSelection(); if (!s || !s.rangeCount) return ['', ''];"
      " var d = document.createElement('div'); d.appendChild(s.getRangeAt(0).cloneContents());"
      " var r = [d.innerHTML, s.toString()]; if (%1) s.deleteFromDocument(); return r; })()")
                             .arg(cut ? "true" : "false");
  page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [](const QVariant& v) {
    const QVariantList parts = v.toList();
    // With nothing selected the clipboard keeps its contents. A lone picture has HTML but no text
    // and is still copied.
    if (parts.size() != 2 || (parts[0].toString().isEmpty() && parts[1].toString().isEmpty()))
      return;
    auto* data = new QMimeData;
    data->setHtml(parts[0].toString());
    data->setText(parts[1].toString());
    // The clipboard takes ownership of data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
  });
  return true;
}
