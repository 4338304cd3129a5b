/*
 * Puts the program's questions to the user as Qt windows, or answers them from a prepared file in
 * a scripted run. QtAppUi_C builds the message, file and folder boxes and translates flags,
 * captions and results between the program's conventions and Qt's. FileScriptedUi_C reads an
 * answers file into the queues of its base class, logs each question and lets the base answer it.
 * Dialogs run through uiExecDialog are either executed normally or driven by RunDialog, which
 * applies queued steps with uiApplyDialogStep. The dialog id ties an answer to its dialog, so it
 * must be set before the dialog runs.
 */
#include "uiAppUi.h"

#include <unistd.h>

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>

#include "CPDlg.h"
#include "platFileOps.h"
#include "uiResource.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// Gives the one other spelling worth matching: "*.gpx" gives "*.GPX", "*.Jpg" gives "*.jpg", and
// "*.*" comes back unchanged, which the caller takes as nothing to add.
QString OtherCase(const QString& pattern)
{
  QString lower = pattern.toLower();
  return lower == pattern ? pattern.toUpper() : lower;
}

const char kDialogIdProperty[] = "dialogId";

// Whether Qt's own text of a standard button reads in the program's
// language: Qt speaks that language (English, or a translation of Qt's is
// loaded for it) and, in a translation, the button's text is translated.
bool QtSpeaksButton(QDialogButtonBox::StandardButton button)
{
  const kyLangId lang = StringTableLanguage(GetResLanguage());
  if (uiQtTextLanguage() != lang)
    return false;
  // English is Qt's source language and needs no translation, so only other languages are asked
  // whether the button's text is there.
  return kyPrimaryLang(lang) == kyPrimaryLang(kLangEnglishUS) || uiQtTranslatesButton(button);
}

// Qt speaks the program's language but its translation lacks the button's
// text (Debian's Slovak Cancel): the table's word keeps the window in one
// language. Where Qt has no translation at all, its window is English and
// stays so.
bool QtTranslationLacksButton(QDialogButtonBox::StandardButton button)
{
  return uiQtTextLanguage() == StringTableLanguage(GetResLanguage()) && !QtSpeaksButton(button);
}

// A step's value as a whole number; false when it is not one.
bool StepNumber(const QString& text, int& value)
{
  bool ok = false;
  value = text.trimmed().toInt(&ok);
  return ok;
}

// A disabled or hidden button is refused, since the user could not press it either. False also
// covers a name that no button has, so callers can fall back or report the step as failed.
bool ClickButton(QDialog& dialog, const QString& name)
{
  auto* button = dialog.findChild<QAbstractButton*>(name);
  if (!button || !button->isEnabled() || button->isHidden())
    return false;
  button->click();
  return true;
}

// Return as the user presses it: once the window has the keyboard (a
// window manager may take a moment to give it), to the control that has it.
void PressReturn(QDialog& dialog)
{
  // Waits at most five seconds, handling events meanwhile so that the activation can arrive. After
  // that the key is sent anyway.
  const QDeadlineTimer bound(5000);
  while (!dialog.isActiveWindow() && !bound.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The application's focus may lie in another window. Then the dialog's own focus control gets
  // the key, or the dialog itself when it has none.
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != &dialog)
    target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

}  // namespace

void uiSetDialogId(QDialog* dialog, int id)
{
  if (!dialog)
    return;
  // The id is kept as a property as well as passed to uiSetDlgId; uiDialogId reads the property
  // first.
  dialog->setProperty(kDialogIdProperty, id);
  uiSetDlgId(dialog, id);
}

int uiDialogId(const QDialog* dialog)
{
  if (!dialog)
    return 0;
  // A property that was never set reads as 0, which is why 0 means no id and the object name is
  // tried next.
  if (const int id = dialog->property(kDialogIdProperty).toInt())
    return id;
  // A dialog named by its id ("dlg_287") answers to that id too.
  const QString name = dialog->objectName();
  return name.startsWith(QLatin1String("dlg_")) ? name.mid(4).toInt() : 0;
}

// Returns the dialog's result code in both cases. The local aside object lives until the dialog
// has ended.
int uiExecDialog(QDialog& dialog)
{
  const CPDlgAside aside;
  if (auto* answerer = dynamic_cast<uiDialogAnswerer_V*>(GetAppUi()))
    return answerer->RunDialog(dialog);
  return dialog.exec();
}

// Takes "ok", "cancel", "return", a button name, or name=value, and returns whether the step took
// effect. The three words are tested first and in any case, so a control with such a name cannot
// be reached by name alone.
bool uiApplyDialogStep(QDialog& dialog, const QString& rawStep)
{
  const QString step = rawStep.trimmed();
  const QString word = step.toLower();
  if (word == QLatin1String("ok")) {
    // Clicking the real button runs the handlers connected to it; accept() is only the fallback
    // for a dialog whose OK button is missing, disabled or hidden. The step counts as applied even
    // if the dialog then refuses to close.
    if (!ClickButton(dialog, uiCtlName(IDC_BUTTON_OK)))
      dialog.accept();
    return true;
  }
  if (word == QLatin1String("cancel")) {
    if (!ClickButton(dialog, uiCtlName(IDC_BUTTON_CANCEL)))
      dialog.reject();
    return true;
  }
  if (word == QLatin1String("return")) {
    PressReturn(dialog);
    return true;
  }
  // Only the first '=' separates, so a value may contain more of them. Blanks around the name are
  // dropped, while one directly after the '=' stays in a text value.
  const qsizetype eq = step.indexOf(QLatin1Char('='));
  if (eq < 0)
    return ClickButton(dialog, step);
  QString name = step.left(eq).trimmed();
  const QString value = step.mid(eq + 1);
  // "name[row]=0|1": the check box of a row of a list or grid.
  int row = -1;
  if (name.endsWith(QLatin1Char(']'))) {
    const qsizetype open = name.indexOf(QLatin1Char('['));
    // For "list[3]" the bracket is at 4 and the length is 7, so 7 - 4 - 2 = 1 character is read:
    // "3". Rows count from 0, and a negative or unreadable one fails the step.
    if (open < 0 || !StepNumber(name.mid(open + 1, name.size() - open - 2), row) || row < 0)
      return false;
    name = name.left(open);
  }
  QWidget* w = dialog.findChild<QWidget*>(name);
  if (!w || !w->isEnabled() || w->isHidden())
    return false;
  int number = 0;
  if (row >= 0) {
    auto* view = qobject_cast<QAbstractItemView*>(w);
    // The model is changed directly, at column 0 of a top-level row. setData returns false when
    // the model does not accept the check state, and the step then fails.
    if (!view || !view->model() || row >= view->model()->rowCount() || !StepNumber(value, number))
      return false;
    return view->model()->setData(view->model()->index(row, 0), number ? Qt::Checked : Qt::Unchecked,
                                  Qt::CheckStateRole);
  }
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(value);
    return true;
  }
  if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
    text->setPlainText(value);
    return true;
  }
  if (auto* text = qobject_cast<QTextEdit*>(w)) {
    text->setPlainText(value);
    return true;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    if (!button->isCheckable() || !StepNumber(value, number))
      return false;
    // A click, so that the dialog's handlers see the change as the user's.
    if (button->isChecked() != (number != 0))
      button->click();
    // Reports the state actually reached: a checked radio button in an exclusive group stays
    // checked when clicked, so setting it to 0 fails.
    return button->isChecked() == (number != 0);
  }
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // A whole number is taken as an index, so "2" picks the third entry even if some entry reads
    // "2". Other text must match an entry; findText gives -1 when none does.
    const int index = StepNumber(value, number) ? number : combo->findText(value);
    if (index < 0 || index >= combo->count())
      return false;
    combo->setCurrentIndex(index);
    return true;
  }
  if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
    if (!StepNumber(value, number))
      return false;
    slider->setValue(number);
    return true;
  }
  if (auto* spin = qobject_cast<QSpinBox*>(w)) {
    if (!StepNumber(value, number))
      return false;
    spin->setValue(number);
    return true;
  }
  return false;
}

// Returns IDOK or IDCANCEL with XMB_CHECKED and XMB_TIMEOUT added as flags, so a caller must mask
// these off before comparing the answer.
int QtAppUi_C::ShowXMessageBox(const kyWChar* text, const kyWChar* caption, unsigned style,
                               const XMsgParams_S& params)
{
  const CPDlgAside aside;
  QMessageBox box(aside.Parent());
  box.setObjectName(QStringLiteral("xMessageBox"));
  box.setWindowTitle(uiQStr(caption));
  box.setText(uiQStr(text));
  switch (style & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  // MB_OKCANCEL is the only type that adds a second button; all others show OK alone.
  const bool withCancel = (style & MB_TYPEMASK) == MB_OKCANCEL;
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* cancel = withCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
  // A custom caption needs both the customButtons switch and a text of its own; an empty one falls
  // back to the string table. The same holds for Cancel and the check box.
  ok->setText(params.customButtons && !params.okCaption.IsEmpty() ? uiQStr(params.okCaption.GetBuffer())
                                                                   : uiLoadString(IDS_BUTTON_OK));
  if (cancel)
    cancel->setText(params.customButtons && !params.cancelCaption.IsEmpty()
                        ? uiQStr(params.cancelCaption.GetBuffer())
                        : uiLoadString(IDS_BUTTON_CANCEL));
  // MB_DEFBUTTON2 means Cancel here and is ignored when the box has no Cancel.
  QPushButton* def = (cancel && (style & MB_DEFMASK) == MB_DEFBUTTON2) ? cancel : ok;
  box.setDefaultButton(def);
  QCheckBox* check = nullptr;
  if (style & MB_DONOTSHOWAGAIN) {
    check = new QCheckBox(params.customButtons && !params.checkCaption.IsEmpty()
                              ? uiQStr(params.checkCaption.GetBuffer())
                              : uiLoadString(IDS_DONT_SHOW_AGAIN));
    box.setCheckBox(check);
  }
  // The default button counts down and is pressed at zero.
  bool timedOut = false;
  int left = params.timeoutSeconds;
  // The plain caption is kept so that each tick writes a fresh text instead of adding to the last
  // one.
  const QString defText = def->text();
  QTimer countDown;
  // With 3 seconds the button reads "OK = 3" at once, then 2 and 1, and is clicked on the third
  // tick. Zero or less means no time limit.
  if (left > 0) {
    def->setText(QStringLiteral("%1 = %2").arg(defText).arg(left));
    QObject::connect(&countDown, &QTimer::timeout, &box, [&] {
      if (--left <= 0) {
        countDown.stop();
        timedOut = true;
        def->click();
        return;
      }
      def->setText(QStringLiteral("%1 = %2").arg(defText).arg(left));
    });
    countDown.start(1000);
  }
  box.exec();
  countDown.stop();
  // Closing the box without a button counts as Cancel when there is one and as OK otherwise.
  int answer = box.clickedButton() == ok ? IDOK : cancel ? IDCANCEL : IDOK;
  if (check && check->isChecked())
    answer |= static_cast<int>(XMB_CHECKED);
  if (timedOut)
    answer |= static_cast<int>(XMB_TIMEOUT);
  return answer;
}

void InstallAppUi()
{
  static bool installed = false;
  // A second call changes nothing, so an interface set after the first call, such as a scripted
  // one, is not replaced.
  if (installed)
    return;
  installed = true;
  // Never destroyed: a box asked for while the process ends still has its
  // interface.
  static QtAppUi_C* const ui = new QtAppUi_C;
  SetAppUi(ui);
}

int QtAppUi_C::MessageBox(const kyWChar* text, const kyWChar* caption, unsigned type)
{
  const CPDlgAside aside;
  QMessageBox box(aside.Parent());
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
  // Pairs Qt's button with the id the caller expects. The list keeps the order Yes, No, Cancel,
  // which the default-button flags count by, whatever order Qt displays.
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
  // button() gives null for a button that is not in the set, so each text is set only where its
  // button exists.
  if (QAbstractButton* ok = box.button(QMessageBox::Ok))
    ok->setText(uiLoadString(IDS_BUTTON_OK));
  if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
    cancel->setText(uiLoadString(IDS_BUTTON_CANCEL));
  // Yes and No are Qt's where its translation of the program's language
  // has them; the program's tables give them where Qt has no translation of
  // that language (Thai) or its translation lacks the text (Slovak), never
  // Qt's English.
  if (QAbstractButton* yes = box.button(QMessageBox::Yes); yes && !QtSpeaksButton(QDialogButtonBox::Yes))
    yes->setText(uiLoadString(IDS_YES));
  if (QAbstractButton* no = box.button(QMessageBox::No); no && !QtSpeaksButton(QDialogButtonBox::No))
    no->setText(uiLoadString(IDS_NO));
  // The flag becomes an index into the list: MB_DEFBUTTON3 with Yes, No and Cancel gives 2,
  // Cancel. With OK alone any index above 0 is out of range and the first button is used.
  const size_t def = (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
  box.setDefaultButton(buttons[def < buttons.size() ? def : 0].qt);
  const int pressed = box.exec();
  for (const Button_S& b : buttons)
    if (b.qt == pressed)
      return b.id;
  // Closed without a button (Escape): the box's cancel, else its only button.
  return buttons.size() == 1 ? buttons[0].id : IDCANCEL;
}

// Turns "Tracks|*.gpx;*.kml||" into one Qt filter, "Tracks (*.gpx *.GPX *.kml *.KML)". Both cases
// are listed because file names may be case-sensitive.
QStringList uiFileFilters(const kyWChar* filter)
{
  QStringList parts = uiQStr(filter).split(QLatin1Char('|'));
  QStringList out;
  // Parts go in pairs of name and patterns; a last name without patterns is dropped, and an empty
  // name ends the list.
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

// Returns true only with at least one path in chosen, which is emptied first. On success
// d.filterIndex is updated to the filter the user ended with; Cancel leaves it as it was.
bool QtAppUi_C::ChooseFiles(FileDialog_S& d, std::vector<kyWStr_C>& chosen)
{
  chosen.clear();
  const CPDlgAside aside;
  QFileDialog dlg(aside.Parent(), uiQStr(d.title), uiQStr(d.initialDir));
  dlg.setObjectName(QStringLiteral("fileDialog"));
  const QStringList filters = uiFileFilters(d.filter.GetBuffer());
  dlg.setNameFilters(filters);
  // The index counts from 1, as in the Windows file dialog, while the list counts from 0. A value
  // outside the list leaves Qt's own choice.
  if (d.filterIndex >= 1 && d.filterIndex <= filters.size())
    dlg.selectNameFilter(filters[d.filterIndex - 1]);
  if (d.save) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!d.confirmOverwrite)
      dlg.setOption(QFileDialog::DontConfirmOverwrite);
    // Only the first of several extensions separated by blanks becomes the suffix: "gpx kml" gives
    // "gpx".
    const QString ext = uiQStr(d.defaultExt).section(QLatin1Char(' '), 0, 0);
    if (!ext.isEmpty())
      dlg.setDefaultSuffix(ext);
  } else {
    dlg.setFileMode(d.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (!d.fileName.IsEmpty())
    dlg.selectFile(uiQStr(d.fileName));
  if (QtTranslationLacksButton(QDialogButtonBox::Cancel))
    dlg.setLabelText(QFileDialog::Reject, uiLoadString(IDS_BUTTON_CANCEL));
  if (dlg.exec() != QDialog::Accepted)
    return false;
  for (const QString& f : dlg.selectedFiles())
    chosen.push_back(uiKyStr(f));
  // A selected filter that is not in the list gives -1, and the caller's index then stays
  // unchanged.
  const qsizetype index = filters.indexOf(dlg.selectedNameFilter());
  if (index >= 0)
    d.filterIndex = static_cast<int>(index) + 1;
  return !chosen.empty();
}

// The second argument, the root folder, is not used. On Cancel chosen is left untouched, unlike in
// ChooseFiles.
bool QtAppUi_C::ChooseFolder(const kyWChar* title, const kyWChar*, const kyWChar* initial,
                             kyWStr_C& chosen)
{
  const CPDlgAside aside;
  QFileDialog dlg(aside.Parent(), uiQStr(title), uiQStr(initial));
  dlg.setObjectName(QStringLiteral("folderDialog"));
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly);
  if (QtTranslationLacksButton(QDialogButtonBox::Cancel))
    dlg.setLabelText(QFileDialog::Reject, uiLoadString(IDS_BUTTON_CANCEL));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
    return false;
  chosen = uiKyStr(dlg.selectedFiles().constFirst());
  return !chosen.IsEmpty();
}

// Qt keeps override cursors on a stack, so calls may nest, but each one needs its own
// EndWaitCursor.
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
  // The log is opened before the answers file so that a failure to read that file can still be
  // recorded.
  if (!shownLog.isEmpty())
    m_log = std::fopen(QFile::encodeName(shownLog).constData(), "wb");
  // A FIFO would block the start-up and a device never end: regular files
  // of a sane size only.
  const int fd = plat::OpenRegularFile(QFile::encodeName(answerFile).toStdString());
  QFile in;
  if (fd < 0 || !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || in.size() > kAnswerFileMax) {
    // Once open() succeeds, the QFile owns the descriptor and closes it, also when the file is too
    // large. Only a failed open leaves it to be closed here.
    if (fd >= 0 && !in.isOpen())
      ::close(fd);
    i_Log(QStringLiteral("error\tcannot read the answers file\t%1").arg(answerFile));
    return false;
  }
  const QStringList lines = QString::fromUtf8(in.read(kAnswerFileMax)).split(QLatin1Char('\n'));
  // Trimming also removes the carriage return of files with Windows line ends.
  for (QString line : lines) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    // Only the part before the first colon is lowered; the rest keeps its case and any further
    // colons, as paths and dialog values need.
    QString word = line.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    const QString rest = line.section(QLatin1Char(':'), 1).trimmed();
    bool check = false;
    // "yes+check" becomes "yes" with the check box ticked; the six characters cut off are
    // "+check".
    if (word.endsWith(QLatin1String("+check"))) {
      check = true;
      word.chop(6);
    }
    // A line such as "dialog 296: return; cancel" queues two steps for dialog 296. Semicolons
    // separate steps, so a value cannot contain one. A number that is unreadable or not above 0
    // drops the line.
    if (word.startsWith(QLatin1String("dialog "))) {
      bool ok = false;
      const int id = word.mid(7).trimmed().toInt(&ok);
      std::vector<kyWStr_C> steps;
      for (const QString& step : rest.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!step.trimmed().isEmpty())
          steps.push_back(uiKyStr(step.trimmed()));
      if (ok && id > 0)
        QueueDialog(id, std::move(steps));
    } else if (word == QLatin1String("ok"))
      QueueButton(IDOK, check);
    else if (word == QLatin1String("cancel"))
      QueueButton(IDCANCEL, check);
    else if (word == QLatin1String("yes"))
      QueueButton(IDYES, check);
    else if (word == QLatin1String("no"))
      QueueButton(IDNO, check);
    else if (word == QLatin1String("none"))
      QueueCancel();
    else if (word == QLatin1String("files") || word == QLatin1String("folder")) {
      // Several files are separated by '|', while a folder line is one path taken whole. Empty
      // paths are dropped, so the queued list may be empty.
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
  // Line breaks inside a message are written as the two characters \n, so one event stays on one
  // line of the log.
  QString flat = line;
  flat.replace(QLatin1Char('\n'), QLatin1String("\\n"));
  const QByteArray bytes = flat.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_log);
  // Flushed after every line, so what was logged survives a run that ends abruptly.
  std::fflush(m_log);
}

// The question is logged before the base class takes an answer from its queue. The type is written
// in hexadecimal; the other overrides follow the same order.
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

int FileScriptedUi_C::ShowXMessageBox(const kyWChar* text, const kyWChar* caption, unsigned style,
                                      const XMsgParams_S& params)
{
  i_Log(QStringLiteral("xmessage\t%1\t%2").arg(style, 0, 16).arg(uiQStr(text)));
  return ScriptedUi_C::ShowXMessageBox(text, caption, style, params);
}

// Stands in for exec(): shows the dialog, applies the queued steps and returns the result code. A
// dialog without an id, or with no answer left, is rejected so that the run cannot wait for a
// user.
int FileScriptedUi_C::RunDialog(QDialog& dialog)
{
  const int id = uiDialogId(&dialog);
  i_Log(QStringLiteral("dialog\t%1\t%2").arg(id).arg(dialog.windowTitle()));
  int result = QDialog::Rejected;
  bool done = false;
  // The handler runs directly inside the step that ends the dialog, so done is already set when
  // uiApplyDialogStep returns.
  const QMetaObject::Connection finished = QObject::connect(&dialog, &QDialog::finished, &dialog, [&](int r) {
    result = r;
    done = true;
  });
  // Unlike exec(), show() returns at once, which leaves this method free to apply steps. The
  // modality must be set before showing, as it has no effect on a visible window.
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  // A dialog that ended while it opened (a failed start) is done already.
  if (dialog.isHidden())
    done = true;
  // When the steps of one answer leave the dialog open, for example after a refused name, the next
  // answer queued for the same id goes on with it.
  while (!done) {
    Answer_S answer;
    if (id <= 0 || !NextDialogAnswer(id, answer)) {
      i_Log(QStringLiteral("step\tcancel\tunanswered"));
      dialog.reject();
      break;
    }
    // Steps left over after the dialog has ended are skipped. A failed step is only logged, and
    // the following ones still run.
    for (const kyWStr_C& step : answer.steps) {
      if (done)
        break;
      const bool ok = uiApplyDialogStep(dialog, uiQStr(step.GetBuffer()));
      i_Log(QStringLiteral("step\t%1\t%2").arg(uiQStr(step.GetBuffer()), ok ? QStringLiteral("ok")
                                                                                   : QStringLiteral("failed")));
    }
  }
  // Disconnected because the handler refers to local variables, while the dialog belongs to the
  // caller and may finish again later.
  QObject::disconnect(finished);
  dialog.hide();
  i_Log(QStringLiteral("end\t%1\t%2").arg(id).arg(result));
  return result;
}
