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
// on it, in a combo box as a choice of that entry.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <QWidget>

#include <dlfcn.h>
#include <stdlib.h>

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

void Probe()
{
  QFile file(qEnvironmentVariable("MIRELTA_PROBE_OUT"));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return;
  QTextStream out(&file);
  for (const QString& pick : qEnvironmentVariable("MIRELTA_PROBE_PICK").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const qsizetype eq = pick.indexOf(QLatin1Char('='));
    if (eq > 0)
      Pick(pick.left(eq), pick.mid(eq + 1).toInt());
  }
  QCoreApplication::processEvents();
  Dump(out, 0);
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
