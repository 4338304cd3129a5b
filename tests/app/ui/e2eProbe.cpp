// Preloaded (LD_PRELOAD) into the program by end-to-end tests that need to see
// what its windows show. When the run ends (the event loop has returned and
// the windows still exist) it writes the texts of the widgets named in
// MIRELTA_PROBE_WIDGETS (object names, comma-separated) to MIRELTA_PROBE_OUT,
// one line each: "<round>\t<name>\t<text>". Item views give their cells, a
// widget that paints its own texts gives what it draws (through
// QPainter::drawText with a rectangle, which the probe stands in for). With MIRELTA_PROBE_TZ
// it then picks the entry of that zone in the frame's time-zone box, as the
// user would, and writes the texts again (round 1). Before the first round,
// MIRELTA_PROBE_PICK ("name=row,...") picks a row: in an item view as a click
// on it, in a combo box as a choice of that entry. With MIRELTA_PROBE_SHOTS
// (a folder) it last grabs the frame with each page of its right tabs, the
// Options dialog and a file dialog into PNG files there, and writes in
// "regions.txt" where each picture shows a header, label or row text:
// "<picture>\t<kind>\t<what>\t<x> <y> <width> <height>" (first, as the picture
// "screen", the screen's work area, the window's frame, its status bar and
// its right-hand tabs on the screen), and in "panes.txt"
// where each picture of a pane shows the right-hand tabs: "<picture>\t<x> <y>
// <width> <height>".
// With MIRELTA_PROBE_FRONT (a page's object name) it brings that page of the
// frame's tabs to the front as soon as start-up is done (the frame shown,
// the project open), as a click on its tab would. With MIRELTA_PROBE_PLAY_MS as well, once the media player of that
// page has its medium it clicks the player's Play and, once the medium's
// clock has run that long, closes the frame as the user would: the run ends
// there. It writes "front", "loaded <length ms>" and "played <position ms>"
// lines first as each happens. With MIRELTA_PROBE_PLAY_EXIT instead, once the
// player has its medium or has said why not (a message shown), or the user
// has waited half a minute, it clicks Play and then chooses File > Exit,
// writing "settled <loaded|told|waited>".
// With MIRELTA_PROBE_OPEN ("<command action>=<dialog name>") it instead runs
// that menu command and, once the dialog shows, grabs it at the size it
// opens with, each tab in turn and again after a click on each of the
// controls MIRELTA_PROBE_CLICKS names that the tab shows enabled; its
// regions give the dialog's size with its title ("window"), where each text
// is drawn ("text"), where each radio and check indicator is ("indicator"),
// and which control is cut off by the dialog or by a parent, or is given
// less room than it needs ("cut").
// With MIRELTA_PROBE_RUN (action names, comma-separated) it first runs those
// menu commands in turn, as the user picks them from their menus, each to its
// end; their prompts are answered by the run's script.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <stdlib.h>

#include <functional>
#include <utility>

namespace {

// The probe belongs in the program alone. The processes the program starts
// (the browser engine's helpers, the sanitizers' symbolizer) would inherit
// LD_PRELOAD; under the sanitizers they lack the runtime the probe was built
// against, fail to load it, and the engine's helper dying takes the program
// with it on a loaded machine.
__attribute__((constructor)) void ForgetThePreload()
{
  unsetenv("LD_PRELOAD");
}

// The texts drawn while a widget renders for the probe (see the drawText
// below).
bool g_recording = false;
QStringList g_drawn;

// "name" or "parent/name" (ids repeat across dialogs).
QWidget* Find(const QString& path)
{
  const qsizetype slash = path.indexOf(QLatin1Char('/'));
  const QString name = slash < 0 ? path : path.mid(slash + 1);
  for (QWidget* w : QApplication::allWidgets()) {
    if (w->objectName() != name)
      continue;
    if (slash < 0)
      return w;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (p->objectName() == path.left(slash))
        return w;
  }
  return nullptr;
}

QStringList TextsOf(QWidget* w)
{
  QStringList out;
  if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
    const QAbstractItemModel* model = view->model();
    for (int r = 0; model && r < model->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < model->columnCount(); ++c)
        cells.append(model->index(r, c).data().toString());
      out.append(cells.join(QLatin1Char('|')));
    }
    return out;
  }
  if (auto* label = qobject_cast<QLabel*>(w))
    return {label->text()};
  if (auto* edit = qobject_cast<QLineEdit*>(w))
    return {edit->text()};
  // A window of its own painting, laid out at a size that shows its texts.
  if (w->width() < 400 || w->height() < 200)
    w->resize(qMax(w->width(), 800), qMax(w->height(), 300));
  QImage image(w->size(), QImage::Format_RGB32);
  g_drawn.clear();
  g_recording = true;
  w->render(&image);
  g_recording = false;
  return g_drawn;
}

void Dump(QTextStream& out, int round)
{
  const QStringList names = qEnvironmentVariable("MIRELTA_PROBE_WIDGETS").split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString& name : names) {
    QWidget* w = Find(name);
    if (!w) {
      out << round << '\t' << name << "\t(missing)\n";
      continue;
    }

    for (const QString& text : TextsOf(w))
      out << round << '\t' << name << '\t' << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
  }
}

void Pick(const QString& name, int row)
{
  QWidget* w = Find(name);
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    combo->setCurrentIndex(row);
    emit combo->activated(row);
  } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
    const QModelIndex index = view->model() ? view->model()->index(row, 0) : QModelIndex();
    if (!index.isValid())
      return;
    view->setCurrentIndex(index);
    const QPointF at = view->visualRect(index).center();
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
  }
}

// Writes the region of a text that the picture of root shows whole (a cell
// or section scrolled partly out of sight may show none of its text).
void Region(QTextStream& out, const QString& shot, const char* kind, const QString& what, QWidget* root,
            QWidget* in, QRect rect)
{
  if (!in->rect().contains(rect))
    return;
  rect.moveTopLeft(in->mapTo(root, rect.topLeft()));
  if (!root->rect().contains(rect) || rect.width() < 6 || rect.height() < 6)
    return;
  out << shot << '\t' << kind << '\t' << what << '\t' << rect.x() << ' ' << rect.y() << ' ' << rect.width() << ' '
      << rect.height() << '\n';
}

void HeaderRegions(QTextStream& out, const QString& shot, QWidget* root, QHeaderView* header)
{
  const QAbstractItemModel* model = header->model();
  const int count = header->count();
  for (int i = 0; model && i < count; ++i) {
    const QString text = model->headerData(i, header->orientation()).toString().trimmed();
    if (text.isEmpty() || header->isSectionHidden(i) || header->sectionSize(i) <= 0)
      continue;
    const int at = header->sectionViewportPosition(i);
    const QRect section = header->orientation() == Qt::Horizontal
                              ? QRect(at, 0, header->sectionSize(i), header->viewport()->height())
                              : QRect(0, at, header->viewport()->width(), header->sectionSize(i));
    Region(out, shot, "header", text, root, header->viewport(), section);
  }
}

// The first rows' texts of an item view (the icon of an entry left out).
void RowRegions(QTextStream& out, const QString& shot, QWidget* root, QAbstractItemView* view)
{
  const QAbstractItemModel* model = view->model();
  const QModelIndex parent = view->rootIndex();
  for (int r = 0; model && r < qMin(model->rowCount(parent), 6); ++r)
    for (int c = 0; c < model->columnCount(parent); ++c) {
      const QModelIndex index = model->index(r, c, parent);
      const QString text = index.data().toString().trimmed();
      QRect rect = view->visualRect(index);
      if (text.isEmpty() || rect.isEmpty())
        continue;
      if (!index.data(Qt::DecorationRole).isNull())
        rect.setLeft(rect.left() + (view->iconSize().isValid() ? view->iconSize().width() : 16) + 6);
      const bool selected = view->selectionModel() && view->selectionModel()->isSelected(index);
      Region(out, shot, selected ? "selected row" : "row", text, root, view->viewport(), rect);
      // A button in the cell is drawn on the row's background.
      if (QWidget* cell = view->indexWidget(index))
        for (QAbstractButton* button : cell->findChildren<QAbstractButton*>())
          if (button->isVisibleTo(root))
            Region(out, shot, selected ? "selected row" : "row", button->text(), root, button, button->rect());
    }
}

void WriteRegion(QTextStream& out, const QString& shot, const char* kind, const QString& what, QRect r);

// The picture of root; the texts of part (root when null) in it.
void Shot(const QString& folder, QTextStream& out, const QString& shot, QWidget* root, QWidget* part = nullptr)
{
  QCoreApplication::processEvents();
  if (!root->grab().save(folder + QLatin1Char('/') + shot + QLatin1String(".png"), "PNG"))
    return;
  if (!part)
    part = root;
  QList<QWidget*> widgets = part->findChildren<QWidget*>();
  widgets.prepend(part);
  for (QWidget* w : widgets) {
    if (w != root && !w->isVisibleTo(root))
      continue;
    if (auto* header = qobject_cast<QHeaderView*>(w))
      HeaderRegions(out, shot, root, header);
    else if (auto* view = qobject_cast<QAbstractItemView*>(w))
      RowRegions(out, shot, root, view);
    else if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().trimmed().isEmpty())
      Region(out, shot, "label", label->text(), root, label, label->contentsRect());
  }
}

void Shots(const QString& folder)
{
  QFile file(folder + QLatin1String("/regions.txt"));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return;
  QTextStream out(&file);
  QMainWindow* frame = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* main = qobject_cast<QMainWindow*>(w))
      frame = main;
  if (!frame)
    return;
  frame->show();
  QCoreApplication::processEvents();
  // Where the window, its status bar, its right-hand tabs and the toolbar's
  // time-zone box and daylight check stand on the screen, and the screen's
  // work area.
  if (const QScreen* screen = frame->screen())
    WriteRegion(out, QStringLiteral("screen"), "work area", QString(), screen->availableGeometry());
  WriteRegion(out, QStringLiteral("screen"), "window", frame->windowTitle(), frame->frameGeometry());
  for (QWidget* part : {static_cast<QWidget*>(frame->statusBar()), frame->findChild<QWidget*>(QStringLiteral("ctl_1")),
                        frame->findChild<QWidget*>(QStringLiteral("ctl_1128")),
                        frame->findChild<QWidget*>(QStringLiteral("ctl_1129"))})
    if (part && part->isVisible())
      WriteRegion(out, QStringLiteral("screen"), part->metaObject()->className(), part->objectName(),
                  QRect(part->mapToGlobal(QPoint(0, 0)), part->size()));
  if (auto* tabs = frame->findChild<QTabWidget*>(QStringLiteral("ctl_1"))) {
    QFile paneFile(folder + QLatin1String("/panes.txt"));
    if (!paneFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return;
    QTextStream panes(&paneFile);
    for (int i = 0; i < tabs->count(); ++i) {
      // Each pane as the window shows it, on the background around it.
      tabs->setCurrentIndex(i);
      const QString shot = tabs->widget(i)->objectName();
      Shot(folder, out, shot, frame, tabs->widget(i));
      const QRect at(tabs->mapTo(frame, QPoint(0, 0)), tabs->size());
      panes << shot << '\t' << at.x() << ' ' << at.y() << ' ' << at.width() << ' ' << at.height() << '\n';
    }
    tabs->setCurrentIndex(0);
  }

  // The Options dialog as the menu opens it (the command runs from the event
  // loop), taken once it shows.
  if (QAction* options = frame->findChild<QAction*>(QStringLiteral("cmd_32804"))) {
    QEventLoop taken;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &taken, [&] {
      if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        poll.stop();
        Shot(folder, out, QStringLiteral("options"), dlg);
        dlg->reject();
        taken.quit();
      }
    });
    poll.start(10);
    // Only a dialog that never shows ends the wait here.
    QTimer::singleShot(60000, &taken, &QEventLoop::quit);
    options->trigger();
    taken.exec();
  }

  // Qt's own file dialog, listing this folder once its model has read it.
  QFileDialog files(frame, QStringLiteral("Open"), folder);
  files.setOption(QFileDialog::DontUseNativeDialog);
  files.setViewMode(QFileDialog::Detail);
  files.show();
  // The model reads the folder on a thread of its own: wait for its rows.
  if (auto* model = files.findChild<QFileSystemModel*>()) {
    QEventLoop loaded;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loaded, [&] {
      if (model->rowCount(model->index(folder)) > 0)
        loaded.quit();
    });
    poll.start(10);
    // Only a model that never reads the folder ends the wait here.
    QTimer::singleShot(60000, &loaded, &QEventLoop::quit);
    loaded.exec();
  }
  Shot(folder, out, QStringLiteral("files"), &files);
  files.setViewMode(QFileDialog::List);
  Shot(folder, out, QStringLiteral("files-list"), &files);
  files.hide();
}

// ---- A dialog that a menu command opens ------------------------------------------

void WriteRegion(QTextStream& out, const QString& shot, const char* kind, const QString& what, QRect r)
{
  out << shot << '\t' << kind << '\t' << QString(what).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\t' << r.x()
      << ' ' << r.y() << ' ' << r.width() << ' ' << r.height() << '\n';
}

QRect InRoot(QWidget* w, QWidget* root, QRect r)
{
  r.moveTopLeft(w->mapTo(root, r.topLeft()));
  return r;
}

QStyleOptionButton ButtonOption(QAbstractButton* b)
{
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.icon = b->icon();
  opt.iconSize = b->iconSize();
  return opt;
}

// Where a control draws its text, in its own coordinates (empty: no text).
QRect TextRect(QWidget* w, QString& text)
{
  const QFontMetrics fm = w->fontMetrics();
  QStyle* style = w->style();
  if (auto* label = qobject_cast<QLabel*>(w)) {
    text = label->text();
    return style->itemTextRect(fm, label->contentsRect(),
                               QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                               label->isEnabled(), text);
  }
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    text = edit->text();
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit);
    const QRect inside = style->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    return style->itemTextRect(fm, inside, Qt::AlignLeft | Qt::AlignVCenter, edit->isEnabled(), text);
  }
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    text = button->text();
    const QStyleOptionButton opt = ButtonOption(button);
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
      const QRect contents = style->subElementRect(
          qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, w);
      return style->itemTextRect(fm, contents, Qt::AlignLeft | Qt::AlignVCenter, button->isEnabled(), text);
    }
    return style->itemTextRect(fm, style->subElementRect(QStyle::SE_PushButtonContents, &opt, w), Qt::AlignCenter,
                               button->isEnabled(), text);
  }
  if (auto* box = qobject_cast<QGroupBox*>(w)) {
    text = box->title();
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = text;
    opt.textAlignment = box->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    opt.lineWidth = 1;
    return style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
  }
  return QRect();
}

QRect IndicatorRect(QAbstractButton* b)
{
  const QStyleOptionButton opt = ButtonOption(b);
  return b->style()->subElementRect(
      qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &opt, b);
}

// A control the picture shows only in part: cut off by the dialog or by a
// parent, or squeezed below the room its contents need.
bool IsCut(QWidget* w, QWidget* root)
{
  const QRect full = InRoot(w, root, w->rect());
  QRect seen = full & root->rect();
  for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
    seen &= InRoot(p, root, p->rect());
  const QSize need = w->minimumSizeHint();
  return seen != full || (need.isValid() && (w->width() < need.width() || w->height() < need.height()));
}

void DialogShot(const QString& folder, QTextStream& out, const QString& shot, QDialog* dlg)
{
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (!dlg->grab().save(folder + QLatin1Char('/') + shot + QLatin1String(".png"), "PNG"))
    return;
  WriteRegion(out, shot, "window", dlg->windowTitle(), dlg->rect());
  for (QWidget* w : dlg->findChildren<QWidget*>()) {
    if (!w->objectName().startsWith(QLatin1String("ctl_")) || !w->isVisibleTo(dlg))
      continue;
    if (IsCut(w, dlg))
      WriteRegion(out, shot, "cut", w->objectName() + QLatin1Char(' ') + QLatin1String(w->metaObject()->className()),
                  InRoot(w, dlg, w->rect()));
    QString text;
    const QRect at = TextRect(w, text);
    if (!text.trimmed().isEmpty() && at.isValid())
      WriteRegion(out, shot, "text", text, InRoot(w, dlg, at));
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (button && (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)))
      WriteRegion(out, shot, "indicator", w->objectName(), InRoot(w, dlg, IndicatorRect(button)));
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      QTabBar* bar = tabs->tabBar();
      for (int i = 0; i < bar->count(); ++i)
        WriteRegion(out, shot, "text", bar->tabText(i),
                    InRoot(bar, dlg,
                           bar->style()->itemTextRect(bar->fontMetrics(), bar->tabRect(i), Qt::AlignCenter, true,
                                                      bar->tabText(i))));
    }
  }
}

// Each tab of the dialog as it opens, and again after each click named.
void ShootOpened(const QString& folder, QTextStream& out, QDialog* dlg)
{
  const QStringList clicks =
      qEnvironmentVariable("MIRELTA_PROBE_CLICKS").split(QLatin1Char(','), Qt::SkipEmptyParts);
  auto* tabs = dlg->findChild<QTabWidget*>();
  const int count = tabs ? tabs->count() : 1;
  for (int i = 0; i < count; ++i) {
    if (tabs)
      tabs->setCurrentIndex(i);
    const QString shot = dlg->objectName() + (tabs ? QStringLiteral("-tab%1").arg(i) : QString());
    DialogShot(folder, out, shot, dlg);
    for (const QString& name : clicks) {
      QAbstractButton* button = nullptr;
      for (auto* b : dlg->findChildren<QAbstractButton*>(name))
        if (b->isVisibleTo(dlg) && b->isEnabled())
          button = b;
      if (!button)
        continue;
      button->click();
      DialogShot(folder, out, shot + QLatin1Char('-') + name, dlg);
      if (qobject_cast<QCheckBox*>(button))
        button->click();
    }
  }
  if (tabs)
    tabs->setCurrentIndex(0);
}

class OpenedDialogCatcher : public QObject {
public:
  OpenedDialogCatcher(QString folder, QTextStream& out, QString name, std::function<void()> taken)
      : m_folder(std::move(folder)), m_out(out), m_name(std::move(name)), m_takenDone(std::move(taken))
  {
  }
  bool m_taken = false;

protected:
  // Shown at the size it opens with: grabbed before anything can answer it.
  bool eventFilter(QObject* o, QEvent* e) override
  {
    if (e->type() == QEvent::Show && !m_taken && o->objectName() == m_name)
      if (auto* dlg = qobject_cast<QDialog*>(o)) {
        m_taken = true;
        ShootOpened(m_folder, m_out, dlg);
        m_takenDone();
      }
    return false;
  }

private:
  QString m_folder;
  QTextStream& m_out;
  QString m_name;
  std::function<void()> m_takenDone;
};

void OpenedDialogShots(const QString& folder, const QString& open)
{
  const qsizetype eq = open.indexOf(QLatin1Char('='));
  QFile file(folder + QLatin1String("/regions.txt"));
  if (eq <= 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return;
  QTextStream out(&file);
  QAction* command = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* a = w->findChild<QAction*>(open.left(eq)))
      command = a;
  if (!command)
    return;
  QEventLoop shown;
  OpenedDialogCatcher catcher(folder, out, open.mid(eq + 1), [&shown] { shown.quit(); });
  qApp->installEventFilter(&catcher);
  // The frame runs the command from its event loop; its prompts and the
  // dialog are answered by the run's script, and the loop ends once the
  // command that showed the dialog has returned.
  command->trigger();
  // Only a dialog that never shows ends the wait here: a bound against a
  // hang, just inside the run's own (on a machine at load 40 a logger search
  // and the first CJK page alone took most of two minutes).
  QTimer::singleShot(250000 * MIRELTA_TEST_TIME_SCALE, &shown, &QEventLoop::quit);
  shown.exec();
  qApp->removeEventFilter(&catcher);
}

// The menus that hold the command are opened first (that enables it, or
// not, as the user would find it); it then runs from the event loop, and the
// quit queued behind it ends the wait once it has returned.
void RunCommands()
{
  for (const QString& name : qEnvironmentVariable("MIRELTA_PROBE_RUN").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    QAction* command = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* a = w->findChild<QAction*>(name))
        command = a;
    if (!command)
      continue;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->actions().contains(command))
        emit menu->aboutToShow();
    QEventLoop ran;
    command->trigger();
    QMetaObject::invokeMethod(&ran, &QEventLoop::quit, Qt::QueuedConnection);
    ran.exec();
  }
}

// ---- A page in front from the start, its medium played --------------------------

// What the start-up steps saw, written first.
QStringList g_started;
bool g_playing = false;

void PlayThenClose(QMainWindow* frame)
{
  const qint64 wanted = qEnvironmentVariableIntValue("MIRELTA_PROBE_PLAY_MS");
  auto* poll = new QTimer(frame);
  auto* bound = new QTimer(frame);
  // The player's controls (ctl_1294 Play, ctl_1297 the position in ms).
  QObject::connect(poll, &QTimer::timeout, frame, [frame, poll, bound, wanted] {
    auto* play = frame->findChild<QAbstractButton*>(QStringLiteral("ctl_1294"));
    auto* position = frame->findChild<QSlider*>(QStringLiteral("ctl_1297"));
    if (!play || !position)
      return;
    if (!g_playing) {
      // Loaded: its length known and Play offered.
      if (position->maximum() <= 0 || !play->isEnabled())
        return;
      g_started.append(QStringLiteral("loaded\t%1").arg(position->maximum()));
      g_playing = true;
      play->click();
      return;
    }
    if (position->value() < wanted)
      return;
    g_started.append(QStringLiteral("played\t%1").arg(position->value()));
    poll->stop();
    bound->stop();
    frame->close();
  });
  // Only a medium that never loads or plays ends the run here, inside the
  // run's own bound.
  bound->setSingleShot(true);
  QObject::connect(bound, &QTimer::timeout, frame, [frame, poll] {
    poll->stop();
    frame->close();
  });
  poll->start(10);
  bound->start(200000 * MIRELTA_TEST_TIME_SCALE);
}

void PlayThenExit(QMainWindow* frame)
{
  const QString shown = qEnvironmentVariable("MIRELTA_ANSWERS") + QStringLiteral(".shown");
  auto* poll = new QTimer(frame);
  auto* waited = new QElapsedTimer;
  waited->start();
  QObject::connect(poll, &QTimer::timeout, frame, [frame, poll, waited, shown] {
    auto* play = frame->findChild<QAbstractButton*>(QStringLiteral("ctl_1294"));
    if (!play)
      return;
    const bool loaded = play->isEnabled();
    const bool told = QFileInfo(shown).size() > 0;
    if (!loaded && !told && waited->elapsed() < 30000 * MIRELTA_TEST_TIME_SCALE)
      return;
    poll->stop();
    delete waited;
    g_started.append(QStringLiteral("settled\t") +
                     (loaded ? QStringLiteral("loaded") : told ? QStringLiteral("told") : QStringLiteral("waited")));
    play->click();
    if (auto* exit = frame->findChild<QAction*>(QStringLiteral("cmd_57665")))
      exit->trigger();
    else
      frame->close();
  });
  poll->start(10);
}

class FrontPage : public QObject {
protected:
  bool eventFilter(QObject* o, QEvent* e) override
  {
    auto* frame = qobject_cast<QMainWindow*>(o);
    if (e->type() != QEvent::Show || !frame)
      return false;
    qApp->removeEventFilter(this);
    deleteLater();
    // Once start-up has returned to the event loop: opening the project
    // puts the first page in front.
    QTimer::singleShot(0, frame, [frame] {
      const QString name = qEnvironmentVariable("MIRELTA_PROBE_FRONT");
      for (auto* tabs : frame->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
          if (tabs->widget(i)->objectName() == name) {
            tabs->setCurrentIndex(i);
            g_started.append(QStringLiteral("front\t") + name);
          }
      if (!qEnvironmentVariableIsEmpty("MIRELTA_PROBE_PLAY_MS"))
        PlayThenClose(frame);
      else if (!qEnvironmentVariableIsEmpty("MIRELTA_PROBE_PLAY_EXIT"))
        PlayThenExit(frame);
    });
    return false;
  }
};

void Probe()
{
  RunCommands();
  QFile file(qEnvironmentVariable("MIRELTA_PROBE_OUT"));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return;
  QTextStream out(&file);
  for (const QString& line : g_started)
    out << line << '\n';
  for (const QString& pick : qEnvironmentVariable("MIRELTA_PROBE_PICK").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const qsizetype eq = pick.indexOf(QLatin1Char('='));
    if (eq > 0)
      Pick(pick.left(eq), pick.mid(eq + 1).toInt());
  }
  QCoreApplication::processEvents();
  Dump(out, 0);
  const QString shots = qEnvironmentVariable("MIRELTA_PROBE_SHOTS");
  const QString open = qEnvironmentVariable("MIRELTA_PROBE_OPEN");
  if (!shots.isEmpty() && !open.isEmpty())
    OpenedDialogShots(shots, open);
  else if (!shots.isEmpty())
    Shots(shots);
  const QString zone = qEnvironmentVariable("MIRELTA_PROBE_TZ");
  if (zone.isEmpty())
    return;
  auto* combo = qobject_cast<QComboBox*>(Find(QStringLiteral("ctl_1128")));
  const int index = combo ? combo->findData(zone) : -1;
  out << "1\tzone\t" << (index >= 0 ? zone : QStringLiteral("(not offered)")) << '\n';
  if (index < 0)
    return;
  combo->setCurrentIndex(index);
  // The box's handler runs on the activation, as with a click.
  emit combo->activated(index);
  QCoreApplication::processEvents();
  Dump(out, 1);
}

void Install()
{
  if (qEnvironmentVariableIsEmpty("MIRELTA_PROBE_OUT"))
    return;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, Probe);
  if (!qEnvironmentVariableIsEmpty("MIRELTA_PROBE_FRONT"))
    qApp->installEventFilter(new FrontPage);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)

// Windows that paint into a picture of their own first show their texts to
// no paint engine: the probe takes them on their way in, then lets Qt draw.
void QPainter::drawText(const QRect& r, int flags, const QString& text, QRect* br)
{
  using Real = void (*)(QPainter*, const QRect&, int, const QString&, QRect*);
  static const Real real =
      reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_ZN8QPainter8drawTextERK5QRectiRK7QStringPS0_"));
  if (g_recording)
    g_drawn.append(text);
  if (real)
    real(this, r, flags, text, br);
}
