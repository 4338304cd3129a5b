// Shared set-up of the photo window tests: the photo library fixture made
// the windows' library, a scripted user interface, a recorder of the bus
// and the command record file read back as text.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "CEventTrigger.h"
#include "CPDlg.h"
#include "appServices.h"
#include "appUi.h"
#include "hookStandIns.h"
#include "kyCmdRegistry.h"
#include "photoCmdObj.h"
#include "photoRuns.h"
#include "photoTestUtil.h"
#include "prjServices.h"

namespace phototest {

// How far a button's picture stands out from the button, as the user sees it:
// the largest grey-level difference in the picture's room from the button's
// face just beside it. A disabled button's picture stands out far less.
inline int PictureContrast(QAbstractButton* button)
{
  // Over the window's colour: a tool button has no face of its own.
  const QPixmap drawn = button->grab();
  QImage img(drawn.size(), QImage::Format_RGB32);
  img.fill(button->palette().color(QPalette::Window));
  {
    QPainter p(&img);
    p.drawPixmap(0, 0, drawn);
  }
  QRect picture(QPoint(), button->iconSize());
  picture.moveCenter(img.rect().center());
  picture &= img.rect();
  const int face = qGray(img.pixel(std::max(picture.left() - 3, 0), picture.center().y()));
  int most = 0;
  for (int y = picture.top(); y <= picture.bottom(); ++y)
    for (int x = picture.left(); x <= picture.right(); ++x)
      most = std::max(most, std::abs(qGray(img.pixel(x, y)) - face));
  return most;
}

struct Fired {
  int32_t sender;
  int32_t event;
  int32_t value;  // the integer payload, or the DBModified kind
};

// Every event of the bus while it lives.
class BusRecorder {
public:
  BusRecorder() { id_ = CEventTrigger::g_EventTrigger().Subscribe(OnEvent, this); }
  ~BusRecorder() { CEventTrigger::g_EventTrigger().Unsubscribe(id_); }
  std::vector<Fired> fired;
  int Count(int32_t event, int32_t value) const
  {
    int n = 0;
    for (const Fired& f : fired)
      n += f.event == event && f.value == value;
    return n;
  }
  int Count(int32_t event) const
  {
    int n = 0;
    for (const Fired& f : fired)
      n += f.event == event;
    return n;
  }

private:
  static void OnEvent(int32_t sender, int32_t event, void* data, void* self)
  {
    int32_t value = -1;
    if (event == PhotoChange || event == MediaChange)
      value = *EventData<PhotoChange>(data);
    else if (event == DBModified)
      value = EventData<DBModified>(data)->kind;
    static_cast<BusRecorder*>(self)->fired.push_back({sender, event, value});
  }
  int32_t id_;
};

// The library fixture as the windows' library, with a scripted interface
// and, when asked, the command record file.
struct UiFixture : Fixture {
  ScriptedUi_C ui;
  std::string record;
  UiFixture()
  {
    photoUiSetLib(&lib);
    SetAppUi(&ui);
    CPDlgRunner::SetShowDelay(600000);
    // The program around the photo windows: nothing shown, nothing opened.
    hooktest::FillStandIns(photoRunHooks());
    hooktest::FillStandIns(prjServices());
    hooktest::FillStandIns(appServices());
    g_PhotoCmdObj()->RegisterCommands();
  }
  ~UiFixture()
  {
    g_CmdRegistry()->CloseRecordFiles();
    photoRunHooks() = PhotoRunHooks_S();
    SetAppUi(nullptr);
    photoUiSetLib(nullptr);
  }
  void StartRecord()
  {
    record = dir.file("record.txt");
    g_CmdRegistry()->OpenRecordFiles(W(record).c_str(), nullptr);
  }
  // The record file as UTF-8, mark dropped.
  std::string RecordText() const
  {
    const std::vector<unsigned char> bytes = testenv::ReadBytes(record);
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += char16_t(bytes[i] | (bytes[i + 1] << 8));
    return A(text.c_str());
  }
};

}  // namespace phototest
