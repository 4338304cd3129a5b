// The media player as a whole process, for bench/compare_film.sh:
//
//   filmcli play FILM [WIDTH HEIGHT]
//
// plays FILM through the Media List's player in a window of WIDTH x HEIGHT
// (960 x 540) on whatever platform Qt is given (offscreen in the script), to
// whatever sound server PULSE_SERVER names, from its start to its end, and
// exits 0; 1 when it would not load or play to its end, saying why (the
// player's box) on standard error. While it plays it prints nothing, so that
// the process's figures are the player's; at its end it prints the pictures
// the picture widget painted and those the player dropped as late
// ("filmcli: painted=N dropped=M").
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CMedia.h"
#include "CMediaPlayer.h"
#include "CProjectMgr.h"
#include "appUi.h"
#include "kyUnicode.h"

namespace {

struct Document : prjDocument_I {
  bool IsModified() const override { return false; }
  void SetModifiedFlag(bool) override {}
};

// The event loop until done() or ms have passed; false then. The loop
// sleeps between events, as the program's does: a loop that only polls
// would spend the processor time measured here.
template <typename F>
bool PumpUntil(F done, int ms)
{
  QElapsedTimer timer;
  timer.start();
  QEventLoop loop;
  QTimer check;
  check.setInterval(20);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done() || timer.elapsed() > ms)
      loop.quit();
  });
  check.start();
  if (!done())
    loop.exec();
  return done();
}

// Counts what the picture widget paints.
struct PaintCounter : QObject {
  int64_t painted = 0;
  bool eventFilter(QObject*, QEvent* event) override
  {
    if (event->type() == QEvent::Paint)
      ++painted;
    return false;
  }
};

int Usage()
{
  std::fprintf(stderr, "usage: filmcli play FILM [WIDTH HEIGHT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  if (argc != 3 && argc != 5)
    return Usage();
  if (std::string(argv[1]) != "play")
    return Usage();
  const std::string film = std::filesystem::absolute(argv[2]).string();
  const int width = argc == 5 ? std::atoi(argv[3]) : 960, height = argc == 5 ? std::atoi(argv[4]) : 540;

  // A project of its own in a scratch folder: the player writes its pages
  // into the project's folder.
  char scratch[] = "/tmp/filmcliXXXXXX";
  if (!mkdtemp(scratch))
    return 1;
  const std::string dir = scratch;
  std::filesystem::create_directories(dir + "/app");
  static Document doc;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  mgr.SetWorkspaceFolder(kyUtf8ToWcs((dir + "/ws").c_str()).c_str());
  mgr.SetAppFolder(kyUtf8ToWcs((dir + "/app").c_str()).c_str());
  mgr.SetDocument(&doc);
  kyWStr_C name(u"Film");
  int code = -1;
  int rc = 1;
  // The player's boxes (a film that does not load or play) are answered
  // here and told on standard error.
  ScriptedUi_C ui;
  SetAppUi(&ui);
  if (mgr.CreateNewProject(name, code, true)) {
    CMediaPlayerHtmlCtrl player(nullptr);
    PaintCounter paints;
    player.PictureWidget()->installEventFilter(&paints);
    player.resize(width, height);
    player.show();
    CMedia media(kyUtf8ToWcs(film.c_str()).c_str(), 0, 0, nullptr);
    player.PlayMedia(&media);
    const int generous = 600000;
    const auto told = [&] { return !ui.GetShown().empty(); };
    if (PumpUntil([&] { return player.InfoReports() > 0 || told(); }, generous) && !told()) {
      player.Play();
      if (PumpUntil([&] { return player.EndsReached() > 0 || told(); }, generous) && !told())
        rc = 0;
    }
    for (const ScriptedUi_C::Shown_S& box : ui.GetShown())
      std::fprintf(stderr, "filmcli: %s\n", kyWcsToUtf8(box.text.GetBuffer()).c_str());
    if (rc)
      std::fprintf(stderr, "filmcli: %s did not play to its end\n", film.c_str());
    else
      std::fprintf(stderr, "filmcli: painted=%lld dropped=%lld\n", static_cast<long long>(paints.painted),
                   static_cast<long long>(player.PicturesDropped()));
  } else {
    std::fprintf(stderr, "filmcli: no project could be made in %s\n", dir.c_str());
  }
  SetAppUi(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}
