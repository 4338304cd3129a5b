// CHtmlEditCtrl2: a browser control (engine-1 rules) that can treat its
// loaded page as an editable HTML document: design mode, replacing the
// document, the editing commands by their platform ids, and their status.
// It works through script in the application world, so it also acts on
// pages shown with scripts off. The document counts as available once a
// page has loaded.
//
// The engine answers script only later, so the status of the commands
// (QueryStatus) and the values the editing family reads come from a copy
// that the control refreshes after every load, selection change and
// command it runs; StatusRefreshes() counts the refreshes that arrived.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "CWebBrowser2.h"

class CHtmlEditCtrl2 : public CIeWebBrowser {
public:
  explicit CHtmlEditCtrl2(QWidget* parent);

  // Status flags of QueryStatus.
  enum { kCmdSupported = 1, kCmdEnabled = 2, kCmdLatched = 4 };

  // True once a page has loaded (the document references are then kept).
  bool GetDHtmlDocument();
  bool SetDesignMode(bool on);
  // Replaces the document with the text; false without a document.
  bool SetDocumentHTML(const QString& html);
  // Runs an editing command by its platform id (the table in the .cpp);
  // false without a document or for an id the control does not know.
  // Copy (15) and cut (16) never run the document's own command (a script
  // without a user's gesture may not write the clipboard): they always go
  // through CopySelectionToClipboard.
  bool ExecCommand(int id, const QString& value = QString());
  // The command's status flags (supported, enabled, latched) as last
  // refreshed; 0 without a document or for an unknown id.
  int QueryStatus(int id) const;
  // Copies (or cuts) the selection: its HTML and text go on the clipboard.
  bool CopySelectionToClipboard(bool cut);
  // The last design mode the page reported ("on"/"off"); for the tests.
  QString LastDesignMode() const { return m_lastDesignMode; }
  int StatusRefreshes() const { return m_nRefreshes; }
  // Asks the page for the commands' status and values again.
  void RefreshStatus();

  // The editing family: each runs its command when QueryStatus shows the
  // bits it needs (supported and enabled, unless said otherwise).
  bool Copy() { return i_Exec(15, {}, 3); }
  bool Cut() { return i_Exec(16, {}, 3); }
  bool Paste() { return i_Exec(26, {}, 3); }
  bool Delete() { return i_Exec(17, {}, 3); }
  bool SelectAll() { return i_Exec(31, {}, 1); }
  bool Undo() { return i_Exec(43, {}, 3); }
  bool Redo() { return i_Exec(29, {}, 3); }
  bool Bold() { return i_Exec(52, {}, 3); }
  bool Italic() { return i_Exec(56, {}, 3); }
  bool Underline() { return i_Exec(63, {}, 3); }
  bool StrikeThrough() { return i_Exec(91, {}, 3); }
  bool Superscript() { return i_Exec(2248, {}, 3); }
  bool Subscript() { return i_Exec(2247, {}, 3); }
  bool JustifyLeft() { return i_Exec(59, {}, 3); }
  bool JustifyCenter() { return i_Exec(57, {}, 3); }
  bool JustifyRight() { return i_Exec(60, {}, 3); }
  bool JustifyFull() { return i_Exec(50, {}, 3); }
  bool Indent() { return i_Exec(2186, {}, 3); }
  bool Outdent() { return i_Exec(2187, {}, 3); }
  bool OrderList() { return i_Exec(2184, {}, 3); }
  bool UnorderList() { return i_Exec(2185, {}, 3); }
  bool RemoveFormat() { return i_Exec(2230, {}, 3); }
  bool Unlink() { return i_Exec(2125, {}, 3); }
  bool InsertHorizontalRule() { return i_Exec(2150, {}, 3); }
  bool CreateLink(const QString& url) { return i_Exec(2124, url, 3); }
  bool InsertImage(const QString& src) { return i_Exec(2168, src, 3); }
  bool InsertHTML(const QString& html) { return i_Exec(2279, html, 3); }
  bool SetForeColor(const QString& color) { return i_Exec(55, color, 3); }
  bool SetBackColor(const QString& color) { return i_Exec(51, color, 3); }
  bool SetFontName(const QString& name) { return i_Exec(18, name, 3); }
  bool SetFontSize(int size) { return i_Exec(19, QString::number(size), 3); }
  bool SetBlockFormat(const QString& tag) { return i_Exec(2234, tag, 3); }
  // Values of the selection as last refreshed ("" when unknown).
  QString GetForeColor() const { return m_values.value(QStringLiteral("foreColor")); }
  QString GetBackColor() const { return m_values.value(QStringLiteral("backColor")); }
  QString GetFontName() const { return m_values.value(QStringLiteral("fontName")); }
  int GetFontSize() const { return m_values.value(QStringLiteral("fontSize")).toInt(); }
  QString GetBlockFormat() const { return m_values.value(QStringLiteral("formatBlock")); }
  bool IsBold() const { return QueryStatus(52) & kCmdLatched; }
  bool IsItalic() const { return QueryStatus(56) & kCmdLatched; }
  bool IsUnderline() const { return QueryStatus(63) & kCmdLatched; }
  bool IsStrikeThrough() const { return QueryStatus(91) & kCmdLatched; }
  bool CanPaste() const { return QueryStatus(26) & kCmdEnabled; }
  bool GetDesignMode() const { return m_lastDesignMode == QLatin1String("on"); }

  // Document reads (as last refreshed) and writes.
  QString GetDocumentTitle() const { return page()->title(); }
  bool SetDocumentTitle(const QString& title);
  QString GetBodyText() const { return m_values.value(QStringLiteral("bodyText")); }
  QString GetCharset() const { return m_values.value(QStringLiteral("charset")); }
  QString GetBodyBackground() const { return m_values.value(QStringLiteral("bodyBackground")); }
  bool SetBodyBackground(const QString& picture);
  QStringList GetImageSources() const { return m_imageSources; }
  // Every image whose src equals from gets the src to.
  bool ReplaceImageSource(const QString& from, const QString& to);
  // Puts the caret at the start or the end of the document.
  bool MoveCaretToStart() { return i_MoveCaret(true); }
  bool MoveCaretToEnd() { return i_MoveCaret(false); }

  // Its pages send no commands: a "cmd" address is simply stopped.
  bool OnPageCommand(const kyWChar*, bool* cancel) override
  {
    *cancel = true;
    return false;
  }

protected:
  bool i_Exec(int id, const QString& value, int needed);
  bool i_RunOnDocument(const QString& script);
  bool i_MoveCaret(bool start);

  QHash<int, int> m_status;
  QHash<QString, QString> m_values;
  QStringList m_imageSources;
  int m_nRefreshes = 0;
};

// The info form's browser: the control under a name of its own.
class CMyHtmlEditCtrl : public CHtmlEditCtrl2 {
public:
  using CHtmlEditCtrl2::CHtmlEditCtrl2;
};
