#include "uiAppUi.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "uiResource.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

QWidget* DialogParent()
{
  if (QWidget* modal = QApplication::activeModalWidget())
    return modal;
  return QApplication::activeWindow();
}

QString OtherCase(const QString& pattern)
{
  QString lower = pattern.toLower();
  return lower == pattern ? pattern.toUpper() : lower;
}

}  // namespace

int QtAppUi_C::MessageBox(const kyWChar* text, const kyWChar* caption, unsigned type)
{
  QMessageBox box(DialogParent());
  box.setObjectName(QStringLiteral("messageBox"));
  box.setWindowTitle(uiQStr(caption));
  box.setText(uiQStr(text));
  box.setTextFormat(Qt::PlainText);  // texts from services are never rendered as markup
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct Button_S {
    QMessageBox::StandardButton qt;
    int id;
  };
  std::vector<Button_S> buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons set;
  for (const Button_S& b : buttons)
    set |= b.qt;
  box.setStandardButtons(set);
  if (QAbstractButton* ok = box.button(QMessageBox::Ok))
    ok->setText(uiLoadString(IDS_BUTTON_OK));
  if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
    cancel->setText(uiLoadString(IDS_BUTTON_CANCEL));
  const size_t def = (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
  box.setDefaultButton(buttons[def < buttons.size() ? def : 0].qt);
  const int pressed = box.exec();
  for (const Button_S& b : buttons)
    if (b.qt == pressed)
      return b.id;
  // Closed without a button (Escape): the box's cancel, else its only button.
  return buttons.size() == 1 ? buttons[0].id : IDCANCEL;
}

QStringList uiFileFilters(const kyWChar* filter)
{
  QStringList parts = uiQStr(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString name = parts[i];
    if (name.isEmpty())
      break;
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      patterns << p;
      const QString other = OtherCase(p);
      if (other != p)
        patterns << other;
    }
    out << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

bool QtAppUi_C::ChooseFiles(FileDialog_S& d, std::vector<kyWStr_C>& chosen)
{
  chosen.clear();
  QFileDialog dlg(DialogParent(), uiQStr(d.title), uiQStr(d.initialDir));
  dlg.setObjectName(QStringLiteral("fileDialog"));
  const QStringList filters = uiFileFilters(d.filter.GetBuffer());
  dlg.setNameFilters(filters);
  if (d.filterIndex >= 1 && d.filterIndex <= filters.size())
    dlg.selectNameFilter(filters[d.filterIndex - 1]);
  if (d.save) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!d.confirmOverwrite)
      dlg.setOption(QFileDialog::DontConfirmOverwrite);
    const QString ext = uiQStr(d.defaultExt).section(QLatin1Char(' '), 0, 0);
    if (!ext.isEmpty())
      dlg.setDefaultSuffix(ext);
  } else {
    dlg.setFileMode(d.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (!d.fileName.IsEmpty())
    dlg.selectFile(uiQStr(d.fileName));
  if (dlg.exec() != QDialog::Accepted)
    return false;
  for (const QString& f : dlg.selectedFiles())
    chosen.push_back(uiKyStr(f));
  const qsizetype index = filters.indexOf(dlg.selectedNameFilter());
  if (index >= 0)
    d.filterIndex = static_cast<int>(index) + 1;
  return !chosen.empty();
}

bool QtAppUi_C::ChooseFolder(const kyWChar* title, const kyWChar*, const kyWChar* initial,
                             kyWStr_C& chosen)
{
  const QString dir = QFileDialog::getExistingDirectory(DialogParent(), uiQStr(title), uiQStr(initial));
  if (dir.isEmpty())
    return false;
  chosen = uiKyStr(dir);
  return true;
}

void QtAppUi_C::BeginWaitCursor()
{
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtAppUi_C::EndWaitCursor()
{
  QApplication::restoreOverrideCursor();
}

// ---- FileScriptedUi_C -------------------------------------------------------

bool FileScriptedUi_C::Load(const QString& answerFile, const QString& shownLog)
{
  if (!shownLog.isEmpty())
    m_log = std::fopen(QFile::encodeName(shownLog).constData(), "wb");
  QFile in(answerFile);
  if (!in.open(QIODevice::ReadOnly))
    return false;
  const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
  for (QString line : lines) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    const QString word = line.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    const QString rest = line.section(QLatin1Char(':'), 1).trimmed();
    if (word == QLatin1String("ok"))
      QueueButton(IDOK);
    else if (word == QLatin1String("cancel"))
      QueueButton(IDCANCEL);
    else if (word == QLatin1String("yes"))
      QueueButton(IDYES);
    else if (word == QLatin1String("no"))
      QueueButton(IDNO);
    else if (word == QLatin1String("none"))
      QueueCancel();
    else if (word == QLatin1String("files") || word == QLatin1String("folder")) {
      std::vector<kyWStr_C> paths;
      const QStringList list = word == QLatin1String("files") ? rest.split(QLatin1Char('|'))
                                                               : QStringList{rest};
      for (const QString& p : list)
        if (!p.isEmpty())
          paths.push_back(uiKyStr(p));
      QueuePaths(std::move(paths));
    }
  }
  return true;
}

FileScriptedUi_C::~FileScriptedUi_C()
{
  if (m_log)
    std::fclose(m_log);
}

void FileScriptedUi_C::i_Log(const QString& line)
{
  if (!m_log)
    return;
  QString flat = line;
  flat.replace(QLatin1Char('\n'), QLatin1String("\\n"));
  const QByteArray bytes = flat.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_log);
  std::fflush(m_log);
}

int FileScriptedUi_C::MessageBox(const kyWChar* text, const kyWChar* caption, unsigned type)
{
  i_Log(QStringLiteral("message\t%1\t%2").arg(type, 0, 16).arg(uiQStr(text)));
  return ScriptedUi_C::MessageBox(text, caption, type);
}

bool FileScriptedUi_C::ChooseFiles(FileDialog_S& dialog, std::vector<kyWStr_C>& chosen)
{
  i_Log(QStringLiteral("files\t%1\t%2").arg(uiQStr(dialog.title), uiQStr(dialog.filter)));
  return ScriptedUi_C::ChooseFiles(dialog, chosen);
}

bool FileScriptedUi_C::ChooseFolder(const kyWChar* title, const kyWChar* root,
                                    const kyWChar* initial, kyWStr_C& chosen)
{
  i_Log(QStringLiteral("folder\t%1").arg(uiQStr(title)));
  return ScriptedUi_C::ChooseFolder(title, root, initial, chosen);
}
