// The main frame: its menus and toolbar, the command route and the rules
// that enable items, the display time zone, Reset and the language switch.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <vector>

#include "CEventTrigger.h"
#include "CMainFrame.h"
#include "appServices.h"
#include "appUi.h"
#include "mainMenu.h"
#include "optStore.h"
#include "resStrings.h"
#include "resource.h"
#include "stringTableScope.h"
#include "testEnv.h"
#include "uiResource.h"
#include "uiShellHooks.h"
#include "uiTestApp.h"
#include "uiUtil.h"

namespace {

// Builds a real CMainFrame and compares its widgets, stored options and fired events with literal
// ids, texts and biases. The fixture replaces process-wide state (zone provider, shell hooks,
// resource language, options) before a test calls Make(), so a test that wants another starting
// option sets it ahead of that call. A command enters through Route(), an action or a control. A
// change of the display zone comes back by two paths, the event bus into fired_ and the shell hook
// into displayBias_. Biases are minutes added to local time to get UTC, with the daylight part on
// top: Berlin's -60 and -60 give -120.
TZI_S Zone(int bias, int daylightBias)
{
  TZI_S t;
  t.Bias = bias;
  t.DaylightBias = daylightBias;
  return t;
}

// Supplies two fixed zones in place of the machine's own, so the expected biases do not depend on
// where the test runs. New York comes first on purpose of order: the combo box test expects Berlin
// on top, which holds only if the frame sorts the list.
class TwoZones_C : public TimeZoneProvider_V {
public:
  bool LoadZones(TimeZoneList_T& list) override
  {
    TimeZoneRec_S r;
    SetTimeZoneRec(r, u"(UTC-05:00) New York", u"Eastern Standard Time", u"Eastern Standard Time",
                   Zone(300, -60));
    // The list takes its own copy, so the same record can be filled again for the next zone.
    list.push_back(r);
    SetTimeZoneRec(r, u"(UTC+01:00) Berlin", u"W. Europe Standard Time", u"W. Europe Standard Time",
                   Zone(-60, -60));
    list.push_back(r);
    return true;
  }
  std::u16string CurrentStdName() override { return u"W. Europe Standard Time"; }
};

// One event heard on the bus. The bias is copied out of the event's data during the callback, so
// it can be compared after the sender's value is gone.
struct Fired_S {
  int sender;
  int event;
  int bias;
};

class MainFrame : public ::testing::Test {
protected:
  // Runs before any frame exists, since tests choose their own moment and arguments for Make().
  // Options are set to known values here because they outlive a single test: English, no daylight
  // saving, Berlin as the display zone.
  void SetUp() override
  {
    SetTimeZoneProvider(&zones_);
    SetResLanguage(kLangEnglishUS);
    optSetDisplayLanguage(kLangEnglishUS);
    optSetDaylightSaving(0);
    optSetPresetDispTimeZone(u"W. Europe Standard Time");
    ShellHooks_S& h = uiShellHooks();
    // Reads the member at each call, so a test can open or close the project by changing
    // projectOpen_ after the frame is built.
    h.isProjectOpen = [this] { return projectOpen_; };
    h.setDisplayTimeZoneBias = [this](int bias) { displayBias_ = bias; };
    // What the frame fires, heard on the program's bus.
    listener_ = CEventTrigger::g_EventTrigger().Subscribe(
        [](int32_t sender, int32_t event, void* data, void* self) {
          // The callback captures nothing and gets the fixture back through the last Subscribe
          // argument. It reads the data as an int without looking at the event number, so an event
          // heard here must carry a pointer to an int.
          static_cast<MainFrame*>(self)->fired_.push_back({sender, event, *static_cast<int*>(data)});
        },
        this);
  }
  void TearDown() override
  {
    // The listener goes first, so nothing fired while the frame is being destroyed reaches fired_.
    // The hooks stay until the frame is gone; they hold the fixture's address and must not outlive
    // it. The same goes for the provider, which points at zones_.
    CEventTrigger::g_EventTrigger().Unsubscribe(listener_);
    frame_.reset();
    uiShellHooks() = ShellHooks_S();
    appServices() = AppServices_S();
    SetTimeZoneProvider(nullptr);
    SetResLanguage(kLangEnglishUS);
  }

  CMainFrame* Make(bool browser = false)
  {
    frame_ = std::make_unique<CMainFrame>(browser);
    // An ASSERT cannot be used in a function that returns a value, so a failed creation is
    // recorded and the test goes on.
    EXPECT_TRUE(frame_->OnCreate());
    return frame_.get();
  }

  // Finds the menu by its position in the bar, counting from 0. A language switch rebuilds the
  // menus, so call this again afterwards instead of keeping the pointer.
  QMenu* TopMenu(int index) { return frame_->menuBar()->actions().at(index)->menu(); }

  // The command ids of a menu's items in order, 0 for a separator or popup.
  static std::vector<unsigned> Ids(QMenu* menu)
  {
    std::vector<unsigned> ids;
    for (QAction* a : menu->actions())
      ids.push_back(a->isSeparator() || a->menu() ? 0 : uiActionId(a));
    return ids;
  }

  // Walks into popups and leaves out separators, so the result is one flat list. Ids() stops at
  // the first level and keeps a 0 in their place, which is why the search for pruned commands uses
  // this one.
  static std::vector<unsigned> AllIds(QWidget* w)
  {
    std::vector<unsigned> ids;
    for (QAction* a : w->actions()) {
      if (a->menu()) {
        auto sub = AllIds(a->menu());
        ids.insert(ids.end(), sub.begin(), sub.end());
      } else if (!a->isSeparator()) {
        ids.push_back(uiActionId(a));
      }
    }
    return ids;
  }

  // Opens the menu as the user does, so its items refresh.
  static void Open(QMenu* menu) { emit menu->aboutToShow(); }

  TwoZones_C zones_;
  bool projectOpen_ = false;
  std::vector<Fired_S> fired_;
  int listener_ = 0;
  // Starts at a value that no test expects, so a match proves that the hook was called.
  int displayBias_ = 12345;
  std::unique_ptr<CMainFrame> frame_;
};

// Compares whole id lists, so a command that is added, lost or moved fails here, as does a
// misplaced separator.
TEST_F(MainFrame, MenuBarFollowsTheMenuDefinitionWithoutThePrunedCommands)
{
  Make();
  QMenuBar* bar = frame_->menuBar();
  EXPECT_EQ(bar->objectName(), "ctl_32771");
  QStringList titles;
  for (QAction* a : bar->actions())
    titles << a->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Photo/Media", "&Track", "&Upload", "T&ools", "&Help"}));

  EXPECT_EQ(Ids(TopMenu(0)), (std::vector<unsigned>{32995, 32996, 32997, 33045, 33034, 0, 57600, 57601,
                                                    57603, 57604, 0, 33014, 33047, 0, 32969, 32971, 0,
                                                    57665}));
  // The leading 0 is a popup, not a separator; its two commands are checked through its own menu
  // on the next line.
  EXPECT_EQ(Ids(TopMenu(1)), (std::vector<unsigned>{0, 32975, 32977, 0, 32979, 33035}));
  EXPECT_EQ(Ids(TopMenu(1)->actions().at(0)->menu()), (std::vector<unsigned>{32991, 32992}));
  EXPECT_EQ(Ids(TopMenu(2)), (std::vector<unsigned>{33019, 33018, 0, 32981, 0, 32982, 0, 33039}));
  EXPECT_EQ(Ids(TopMenu(3)), (std::vector<unsigned>{33008, 33033}));
  EXPECT_EQ(Ids(TopMenu(4)), (std::vector<unsigned>{32804}));
  EXPECT_EQ(Ids(TopMenu(5)), (std::vector<unsigned>{32951, 0, 57664}));
  EXPECT_EQ(TopMenu(0)->actions().at(0)->text(), "&Read Device Log...");
  // Index 3 counts the separator: 33019, 33018, 0, then 32981. The part after the tab is only text
  // in the label; the accelerator test shows that no Delete shortcut is set.
  EXPECT_EQ(TopMenu(2)->actions().at(3)->text(), "&Remove Selected Object\tDel");

  const std::vector<unsigned> shown = AllIds(bar);
  auto* toolbar = frame_->findChild<QToolBar*>("ctl_59392");
  ASSERT_NE(toolbar, nullptr);
  std::vector<unsigned> buttons;
  for (QAction* a : toolbar->actions())
    if (!a->isSeparator() && uiActionId(a))
      buttons.push_back(uiActionId(a));
  EXPECT_EQ(buttons, (std::vector<unsigned>{32998, 32997, 33034, 32999, 33000, 33006, 33001, 33008,
                                            33033, 33003, 33004}));
  // Searches the flattened menu list as well as the toolbar, so a pruned command hidden inside a
  // popup would be found too.
  for (unsigned pruned : {33042u, 33005u, 33012u, 33025u, 33026u, 33031u, 33037u, 33040u}) {
    EXPECT_EQ(std::count(shown.begin(), shown.end(), pruned), 0) << pruned;
    EXPECT_EQ(std::count(buttons.begin(), buttons.end(), pruned), 0) << pruned;
  }
}

TEST_F(MainFrame, OnlyTheFourAcceleratorsAreWindowShortcuts)
{
  // Delete belongs to the focused window (the map's picked point, an edit
  // box's text), never to a window-wide shortcut.
  Make();
  std::vector<std::pair<unsigned, QString>> shortcuts;
  // The search covers all descendants, so actions owned by menus and toolbars count as well as the
  // frame's own.
  for (QAction* a : frame_->findChildren<QAction*>())
    if (!a->shortcut().isEmpty())
      shortcuts.emplace_back(uiActionId(a), a->shortcut().toString());
  // Pairs sort by id first, so the expected list has to stand in ascending id order, not in the
  // order the actions were created.
  std::sort(shortcuts.begin(), shortcuts.end());
  EXPECT_EQ(shortcuts, (std::vector<std::pair<unsigned, QString>>{{ID_ACCEL_CTRL_ALT_R, "Ctrl+Alt+R"},
                                                                   {ID_FILE_PRINT, "Ctrl+P"},
                                                                   {ID_NEXT_PANE, "F6"},
                                                                   {ID_PREV_PANE, "Shift+F6"}}));
}

TEST_F(MainFrame, ToolbarButtonsShowTheProgramsOwnPictures)
{
  Make();
  for (unsigned id : MainToolbarButtons()) {
    // A 0 in the button list is no command and has no picture file.
    if (id == 0)
      continue;
    const QString file = QStringLiteral(MIRELTA_SOURCE_DATA_DIR "/icons/%1.png").arg(id);
    const QImage expected(file);
    // Stops with the file's name when a picture is missing or unreadable, before an empty image
    // could be compared.
    ASSERT_FALSE(expected.isNull()) << file.toStdString();
    const QImage shown = frame_->GetActions()->Action(id)->icon().pixmap(32, 32).toImage();
    // QImage equality also depends on the pixel format, so both sides are brought to the same one.
    // Sizes count too: the file must match the pixmap that the icon gives for 32 by 32.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              expected.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << id;
  }
}

TEST_F(MainFrame, WindowPartsCarryTheirIdsAndTexts)
{
  // Asks for the browser, because the last check expects the map page to be a web view.
  Make(true);
  EXPECT_EQ(frame_->minimumSize(), QSize(200, 200));
  auto* tz = frame_->findChild<QLabel*>("ctl_1127");
  ASSERT_NE(tz, nullptr);
  EXPECT_EQ(tz->text(), "Display Time Zone:");
  EXPECT_EQ(frame_->findChild<QCheckBox*>("ctl_1129")->text(), "Daylight Saving Time");
  auto* status = frame_->findChild<QStatusBar*>("ctl_59393");
  ASSERT_NE(status, nullptr);
  EXPECT_GE(status->minimumHeight(), 25);
  EXPECT_EQ(frame_->GetLocationPane()->objectName(), "ctl_32810");
  EXPECT_EQ(frame_->GetLocationPane()->text(), "    Location Info     ");

  auto* dock = frame_->findChild<QDockWidget*>("ctl_32783");
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->windowTitle(), "Window Tabs");
  EXPECT_EQ(frame_->dockWidgetArea(dock), Qt::RightDockWidgetArea);
  QTabWidget* right = frame_->findChild<QTabWidget*>("ctl_1");
  ASSERT_NE(right, nullptr);
  QStringList pages;
  // Joins each label with its page's object name, so a right label on the wrong page fails, and so
  // does a changed order.
  for (int i = 0; i < right->count(); ++i)
    pages << right->tabText(i) + "=" + right->widget(i)->objectName();
  EXPECT_EQ(pages, (QStringList{"Track List=dlg_300", "Speed/Altitude View=dlg_321",
                                "Photo View=dlg_253", "Photo List=dlg_256", "Media List=dlg_301"}));

  QTabWidget* left = frame_->GetLeftTabs();
  // This is the name before Reset(). Afterwards the active view carries ctl_59903 and the tabs are
  // ctl_59648, so a lookup by name depends on whether Reset() has run.
  EXPECT_EQ(left->objectName(), "ctl_59903");
  ASSERT_EQ(left->count(), 1);
  EXPECT_EQ(left->tabText(0), "Google Map");
  EXPECT_NE(qobject_cast<QWebEngineView*>(left->widget(0)), nullptr);
}

// The second Reset() must add nothing: the count stays at 2, the map page and one editor page.
TEST_F(MainFrame, ResetPutsTheMapViewOnTheTrackEditorPageOnce)
{
  Make();
  frame_->Reset();
  frame_->Reset();
  QTabWidget* left = frame_->GetLeftTabs();
  EXPECT_EQ(left->objectName(), "ctl_59648");
  ASSERT_EQ(left->count(), 2);
  EXPECT_EQ(left->tabText(1), "Track Editor");
  EXPECT_EQ(left->widget(1), frame_->GetActiveView());
  EXPECT_EQ(frame_->GetActiveView()->objectName(), "ctl_59903");
}

TEST_F(MainFrame, EitherTabsGiveTheSelectedPageTheFocus)
{
  Make();
  // Creates the editor page at index 1, where the view set below is expected to appear.
  frame_->Reset();
  auto* view = new QWidget;
  // A plain QWidget refuses the focus by default, so without this policy the checks on the view
  // could not pass.
  view->setFocusPolicy(Qt::StrongFocus);
  frame_->SetActiveView(view);
  auto* pane = new QLineEdit;
  ASSERT_TRUE(frame_->SetPane(IDD_TRACK_LIST, pane));
  frame_->show();
  QApplication::setActiveWindow(frame_.get());
  // hasFocus() is true only in the active window, and activation may arrive later through the
  // event loop, hence the wait.
  ASSERT_TRUE(uitest::PumpUntil([this] { return frame_->isActiveWindow(); }));
  QTabWidget* left = frame_->GetLeftTabs();
  QTabWidget* right = frame_->GetRightTabs();

  // The focus in the other tabs' page: the page selected takes it all the same.
  right->setCurrentWidget(pane);
  pane->setFocus();
  ASSERT_TRUE(pane->hasFocus());
  // The line edit in the right tabs holds the focus at this point, so the left page has to take it
  // away. The steps below go back and forth to cover both tab widgets in both directions.
  left->setCurrentIndex(1);
  EXPECT_TRUE(view->hasFocus());
  right->setCurrentIndex(1);
  EXPECT_TRUE(right->widget(1)->hasFocus());
  left->setCurrentIndex(0);
  EXPECT_TRUE(left->widget(0)->hasFocus());
  right->setCurrentWidget(pane);
  EXPECT_TRUE(pane->hasFocus());
  left->setCurrentIndex(1);
  EXPECT_TRUE(view->hasFocus());
}

TEST_F(MainFrame, ItemsFollowTheRouteAndTheProjectRules)
{
  Make();
  CActionRegistry* actions = frame_->GetActions();
  // A document link that handles Save with the rule "project open", and a
  // view link that takes Split before the frame could.
  CCmdTarget document;
  int saves = 0;
  // The second function is the rule asked when items are updated; the first runs when the command
  // is routed.
  document.On(57603, [&saves] { ++saves; }, [this](CCmdUI& ui) { ui.Enable(projectOpen_); });
  CCmdTarget view;
  int splits = 0;
  // Without a rule, the mere presence of a handler enables the item.
  view.On(33019, [&splits] { ++splits; }, nullptr);
  // Registers the same command on the frame as well. Reaching this handler fails the test, which
  // proves that the view link is asked earlier.
  frame_->FrameTarget()->On(33019, [] { FAIL() << "the view comes first"; }, nullptr);
  actions->SetTarget(CActionRegistry::RouteDocument, &document);
  actions->SetTarget(CActionRegistry::RouteView, &view);

  struct Case {
    bool project;
    unsigned id;
    bool enabled;
  } cases[] = {
      {false, 57603, false}, {true, 57603, true},   // document rule
      {false, 32865, false}, {true, 32865, true},   // frame rule: project open
      {false, 33019, true},                         // handler without a rule
      {false, 32995, false}, {true, 32995, false},  // no handler in the program yet
      {false, 57664, false},                        // the application link is not set here
  };
  for (const Case& c : cases) {
    projectOpen_ = c.project;
    // Items do not follow projectOpen_ by themselves; the rules must be asked again after each
    // change.
    actions->UpdateAll();
    Open(TopMenu(0));
    EXPECT_EQ(actions->Action(c.id)->isEnabled(), c.enabled)
        << c.id << (c.project ? " with" : " without") << " a project";
  }

  EXPECT_TRUE(actions->Route(33019));
  EXPECT_TRUE(actions->Route(57603));
  // Route() reports false when no link handles the command, which matches the item staying
  // disabled with a project open.
  EXPECT_FALSE(actions->Route(32995));
  EXPECT_EQ(splits, 1);
  EXPECT_EQ(saves, 1);

  // A triggered item runs through the same route.
  actions->Action(33019)->trigger();
  // Waits because a triggered item may run from the event loop. The equality check that follows
  // then catches a command that ran twice.
  EXPECT_TRUE(uitest::PumpUntil([&] { return splits >= 2; }));
  EXPECT_EQ(splits, 2);
  // Both targets are locals, while the frame lives until TearDown(), so the registry must let go
  // of them before they are destroyed.
  actions->SetTarget(CActionRegistry::RouteDocument, nullptr);
  actions->SetTarget(CActionRegistry::RouteView, nullptr);
  frame_->FrameTarget()->Remove(33019);
}

// Toggles through the command and then through the check box, and expects exactly one event for
// each. Setting the other control to match must therefore not apply the zone a second time.
TEST_F(MainFrame, DaylightSavingToggleAppliesTheDisplayZoneOnceEachTime)
{
  Make();
  auto* combo = frame_->findChild<QComboBox*>("ctl_1128");
  ASSERT_NE(combo, nullptr);
  // Sorted by display name; the stored zone selected.
  EXPECT_EQ(combo->itemText(0), "(UTC+01:00) Berlin");
  EXPECT_EQ(combo->currentText(), "(UTC+01:00) Berlin");

  QMenu* track = TopMenu(2);
  QAction* dst = frame_->GetActions()->Action(33039);
  auto* check = frame_->findChild<QCheckBox*>("ctl_1129");

  frame_->GetActions()->Route(33039);
  ASSERT_EQ(fired_.size(), 1u);
  EXPECT_EQ(fired_[0].sender, frame_->GetEventId());
  EXPECT_EQ(fired_[0].event, 17);
  // Berlin with daylight saving on: -60 + -60 = -120. The hook gets the same value as the bus.
  EXPECT_EQ(fired_[0].bias, -120);
  EXPECT_EQ(displayBias_, -120);
  EXPECT_EQ(optGetDaylightSaving(), 1);
  Open(track);
  EXPECT_TRUE(dst->isChecked());
  EXPECT_TRUE(check->isChecked());

  // The click turns daylight saving off again, so only the standard bias of -60 is left.
  check->click();
  ASSERT_EQ(fired_.size(), 2u);
  EXPECT_EQ(fired_[1].bias, -60);
  EXPECT_EQ(optGetDaylightSaving(), 0);
  Open(track);
  EXPECT_FALSE(dst->isChecked());

  // A change made elsewhere (the Options dialog) shows when the menu opens.
  optSetDaylightSaving(1);
  Open(track);
  EXPECT_TRUE(dst->isChecked());
  // Opening the menu refreshes its items only as far as this test asks; the check box is compared
  // after this explicit update.
  frame_->UpdateControls();
  EXPECT_TRUE(check->isChecked());

  // Choosing another zone stores it.
  combo->setCurrentIndex(combo->findText("(UTC-05:00) New York"));
  // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the test
  // emits it to reach the frame's handler.
  emit combo->activated(combo->currentIndex());
  EXPECT_EQ(uiQStr(optGetPresetDispTimeZone()), "Eastern Standard Time");
  // Daylight saving is still on from the step above, so New York gives 300 + -60 = 240.
  EXPECT_EQ(fired_.back().bias, 240);
}

// With no matching record the daylight part is not applied either: the toggle turns it on and the
// bias is still 0. The unknown name stays stored and is not replaced by a default.
TEST_F(MainFrame, StoredZoneThatNoRecordHasSelectsNothingAndAppliesBiasZero)
{
  optSetPresetDispTimeZone(u"Atlantis Standard Time");
  Make();
  auto* combo = frame_->findChild<QComboBox*>("ctl_1128");
  EXPECT_EQ(combo->currentIndex(), -1);
  frame_->OnToggleDaylightSaving();
  ASSERT_EQ(fired_.size(), 1u);
  EXPECT_EQ(fired_[0].bias, 0);
  EXPECT_EQ(uiQStr(optGetPresetDispTimeZone()), "Atlantis Standard Time");
}

TEST_F(MainFrame, StoredZoneInAnotherCaseSelectsItsZoneAndAppliesItsBias)
{
  optSetPresetDispTimeZone(u"w. europe STANDARD time");
  Make();
  auto* combo = frame_->findChild<QComboBox*>("ctl_1128");
  ASSERT_GE(combo->currentIndex(), 0);
  // The item's data holds the record's own spelling, not the stored one, so the match ignores case
  // without rewriting the name in the list.
  EXPECT_EQ(combo->currentData().toString(), "W. Europe Standard Time");
  frame_->OnToggleDaylightSaving();
  ASSERT_EQ(fired_.size(), 1u);
  EXPECT_EQ(fired_[0].bias, -120);  // its bias with daylight saving, now ticked
}

// A refusal must leave the window visible and the closed callback uncalled; after consent the
// callback runs exactly once. The hook reads allow at each attempt, so the answer can change
// between the two.
TEST_F(MainFrame, ClosingAsksTheDocumentFirst)
{
  Make();
  int closed = 0;
  frame_->SetOnClosed([&closed] { ++closed; });
  frame_->show();
  bool allow = false;
  uiShellHooks().canCloseFrame = [&allow] { return allow; };
  EXPECT_FALSE(frame_->close());
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_EQ(closed, 0);
  allow = true;
  EXPECT_TRUE(frame_->close());
  EXPECT_EQ(closed, 1);
}

TEST_F(MainFrame, FirstRunStoresTheUsersInterfaceLanguage)
{
  // Zero stands for no language chosen yet, which makes the frame take it from the environment.
  optSetDisplayLanguage(0);
  // LC_ALL overrides the other locale variables, so the machine's own settings do not matter. It
  // has to be set before Make(), where the language is determined.
  testenv::ScopedEnv lang("LC_ALL", "de_DE.UTF-8");
  Make();
  EXPECT_EQ(optGetDisplayLanguage(), 0x0407);
  EXPECT_EQ(GetResLanguage(), 0x0407);
}

TEST_F(MainFrame, LanguageSwitchRelabelsEveryPaneAtOnce)
{
  // Each line is an id, a tab and the text. The doubled backslash leaves a written \n inside the
  // entry for 32998, which splits it in two parts; the tooltip shows one part, not the whole
  // entry. Only some ids are given, so the fallback to English can be checked as well.
  const char german[] =
      "46000\t&Datei\n115\tAnzeigezeitzone:\n378\tSommerzeit\n245\tSpurliste\n114\tSpur-Editor\n"
      "57345\tBereit\n133\tKarte\n96\tFenster\n32998\tProtokoll lesen\\nProtokoll lesen\n"
      "32810\tPositionsangabe\n";
  // The size leaves out the terminating zero of the array. The table stays registered while this
  // object lives, which covers both switches below.
  const StringTableScope_C table(0x0407, german, sizeof german - 1);
  ASSERT_TRUE(table.Registered());
  Make();
  // The Track Editor page exists only after Reset(), and its label is one of those to be switched.
  frame_->Reset();
  SetResLanguage(0x0407);
  // The language must be set first, since the new labels are looked up at this call.
  frame_->ResetLocalizedResources();

  EXPECT_EQ(frame_->menuBar()->actions().at(0)->text(), "&Datei");
  EXPECT_EQ(frame_->menuBar()->actions().at(1)->text(), "&Photo/Media") << "English where German has none";
  EXPECT_EQ(frame_->findChild<QLabel*>("ctl_1127")->text(), "Anzeigezeitzone:");
  EXPECT_EQ(frame_->findChild<QCheckBox*>("ctl_1129")->text(), "Sommerzeit");
  EXPECT_EQ(frame_->GetRightTabs()->tabText(0), "Spurliste");
  EXPECT_EQ(frame_->GetLeftTabs()->tabText(1), "Spur-Editor");
  EXPECT_EQ(frame_->GetLeftTabs()->tabText(0), "Karte");
  EXPECT_EQ(frame_->findChild<QDockWidget*>("ctl_32783")->windowTitle(), "Fenster");
  EXPECT_EQ(frame_->GetLocationPane()->text(), "Positionsangabe");
  EXPECT_EQ(frame_->findChild<QLabel*>("pane_0")->text(), "Bereit");
  EXPECT_EQ(frame_->GetActions()->Action(32998)->toolTip(), "Protokoll lesen");
  // A position in the pane stays: it is no label.
  frame_->GetLocationPane()->setText("Latitude: 1");
  SetResLanguage(kLangEnglishUS);
  frame_->ResetLocalizedResources();
  EXPECT_EQ(frame_->GetLocationPane()->text(), "Latitude: 1");
  EXPECT_EQ(frame_->findChild<QDockWidget*>("ctl_32783")->windowTitle(), "Window Tabs");
  // The rebuilt menus still refresh their items.
  frame_->GetActions()->Action(33039)->setChecked(false);
  optSetDaylightSaving(1);
  Open(TopMenu(2));
  EXPECT_TRUE(frame_->GetActions()->Action(33039)->isChecked());
}

TEST_F(MainFrame, DownloadAnimationPaneShowsOnceTurnsAndHides)
{
  // Records message boxes instead of showing them, so the end of the test can prove that repeated
  // shows and hides raised none.
  ScriptedUi_C ui;
  SetAppUi(&ui);
  Make();
  frame_->show();
  // The widget exists from creation on, hidden, before it is ever placed in the status bar.
  QWidget* anim = frame_->findChild<QWidget*>("ctl_5005");
  ASSERT_NE(anim, nullptr);
  EXPECT_FALSE(anim->isVisible());

  // Shown twice: one pane, after the message pane and before the position pane.
  frame_->UpdateDownloadAnimateStatusBarCtrlStatus(true);
  frame_->UpdateDownloadAnimateStatusBarCtrlStatus(true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return anim->isVisible(); }));
  EXPECT_EQ(anim->size(), QSize(16, 16));
  EXPECT_EQ(anim->property("paneId").toInt(), 292);
  const QWidget* message = frame_->findChild<QLabel*>("pane_0");
  // Compares edges, not pane indexes, so this checks the order the user sees.
  EXPECT_LT(message->geometry().right(), anim->x());
  EXPECT_LT(anim->geometry().right(), frame_->GetLocationPane()->x());
  const QImage first = anim->grab().toImage();
  // Keeps grabbing the widget until a picture differs from the first one; a single later grab
  // could hit the same frame.
  EXPECT_TRUE(uitest::PumpUntil([&] { return anim->grab().toImage() != first; }))
      << "the animation turns while shown";

  frame_->UpdateDownloadAnimateStatusBarCtrlStatus(false);
  frame_->UpdateDownloadAnimateStatusBarCtrlStatus(false);
  EXPECT_TRUE(uitest::PumpUntil([&] { return !anim->isVisible(); }));
  frame_->UpdateDownloadAnimateStatusBarCtrlStatus(true);
  EXPECT_TRUE(uitest::PumpUntil([&] { return anim->isVisible(); })) << "shown again after a hide";
  // The shown flag is shared by the whole process, so the test ends hidden to leave it clear for
  // the next one.
  frame_->UpdateDownloadAnimateStatusBarCtrlStatus(false);
  EXPECT_TRUE(ui.GetShown().empty());
  SetAppUi(nullptr);
}

// Follows the shared flag through two windows. The first show sets it and inserts a pane here. The
// hide on the other window finds it set, fails to find a pane there, reports that and clears it.
// The next show therefore tries to insert again, meets the pane that is still here and reports a
// duplicate. That makes two messages, in this order.
TEST_F(MainFrame, DownloadAnimationFlagIsOneForTheProcess)
{
  ScriptedUi_C ui;
  SetAppUi(&ui);
  Make();
  CMainFrame other(false);
  ASSERT_TRUE(other.OnCreate());

  frame_->UpdateDownloadAnimateStatusBarCtrlStatus(true);
  // The other window has no pane to remove, yet the flag is cleared.
  other.UpdateDownloadAnimateStatusBarCtrlStatus(false);
  // So this window's pane is met again when it is shown anew.
  frame_->UpdateDownloadAnimateStatusBarCtrlStatus(true);
  ASSERT_EQ(ui.GetShown().size(), 2u);
  EXPECT_EQ(uiQStr(ui.GetShown()[0].text),
            "Pane 1 was not found in the status bar \nor must be at least one of them.");
  EXPECT_EQ(uiQStr(ui.GetShown()[1].text),
            "Pane index out of range\nor pane with same ID already exists in the status bar");
  for (const ScriptedUi_C::Shown_S& s : ui.GetShown())
    EXPECT_EQ(s.type, MB_OK | MB_ICONERROR);
  // The flag was left clear: a hide does nothing, a show inserts nothing new.
  frame_->UpdateDownloadAnimateStatusBarCtrlStatus(false);
  // Still two: with the flag clear, the hide returns before it looks for a pane, although this
  // window has one.
  EXPECT_EQ(ui.GetShown().size(), 2u);
  SetAppUi(nullptr);
}

}  // namespace
