// The main window as the user sees it: controls, menu, title, keyboard, glyphs.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>
#include <QTextLayout>

#include "look/DialogUnits.h"
#include "look/Fonts.h"
#include "terminal/app/TerminalApp.h"
#include "terminal/liveview/FramePainter.h"
#include "terminal/liveview/GraphWindow.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/window/ControlIds.h"
#include "tests/support/BoardTerminal.h"
#include "tests/support/FakeForm.h"
#include "tests/support/FakeSerialPort.h"
#include "tests/support/GuiTestApp.h"
#include "version/Version.h"

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace kolvasko {
namespace {

// A terminal with everything around it faked, one per test. Members are built in the order they
// are declared, and each needs the ones above it: the line runs on the clock, the opener hands out
// the line, and the app keeps pointers to clock, opener and ui. The port lambda holds this, so a
// Gui has to stay where it was built and must not be copied or moved.
struct Gui {
  // `realTime`: the terminal waits on the system's clock (a live view's workers tick on it);
  // the scripted line stays on virtual time.
  explicit Gui(std::vector<std::string> ports, bool realTime = false)
      : line(clock),
        opener(line),
        portList(std::move(ports)),
        app({.listPorts = [this] { return portList; },
             .programDir = "/opt/wendrix/",
             .ui = &ui,
             .opener = &opener,
             .clock = realTime ? nullptr : &clock}) {
    wendrix::testing::GuiTestApp();
    app.Initialize();
    // Shown, because the tests send mouse and key events to it and check that it is still visible.
    app.Dialog().show();
  }
  QWidget* Control(int id) { return app.Dialog().Control(id); }
  QString Title() { return app.Dialog().windowTitle(); }

  wendrix::VirtualClock clock;
  wendrix::testing::FakeLine line;
  wendrix::testing::FakePortOpener opener;
  // Message boxes and questions end up here, where a test can count and read them.
  testing::RecordingUi ui;
  // The app reads this through the lambda on every request, so assigning a new list in a test acts
  // like plugging adapters in or out.
  std::vector<std::string> portList;
  // Declared last so that it is destroyed first, while the clock, line and ui it points to still
  // exist.
  TerminalApp app;
};

class MainDialog : public ::testing::Test {
 protected:
  // Runs before the first test and so before any Gui; the same call inside Gui's constructor comes
  // only after its app member has been built.
  static void SetUpTestSuite() { wendrix::testing::GuiTestApp(); }
};

TEST_F(MainDialog, ControlsSitAtTheirDialogUnitPositions) {
  Gui g({"/dev/ttyUSB0"});
  // Positions and sizes are in dialog units, not pixels. A null text means the text is not
  // compared; a row with a text must be a button of some kind, since its text is read through
  // QAbstractButton.
  const struct {
    int id;
    const char* text;
    int x, y, w, h;
    bool enabled;
  } controls[] = {
      {kIdRead, "読み込み", 168, 7, 50, 14, true},
      {kIdWrite, "書込み", 220, 7, 50, 14, true},
      {kIdDefaults, "初期値", 272, 7, 50, 14, true},
      {kIdProgress, nullptr, 168, 23, 153, 13, true},
      {kIdModeNormal, "通常", 58, 49, 30, 10, true},
      {kIdModeLineTrace, "ライントレース", 90, 49, 51, 10, true},
      {kIdGraphCheck, "グラフ表示", 147, 49, 44, 10, true},
      {kIdGainGyI, nullptr, 94, 85, 68, 14, true},
      {kIdGainGyP, nullptr, 94, 104, 68, 14, true},
      {kIdGainGyD, nullptr, 94, 122, 68, 14, true},
      {kIdGainEnP, nullptr, 248, 82, 68, 14, true},
      {kIdGainEnD, nullptr, 248, 102, 68, 14, true},
      {kIdPadSpeed, nullptr, 94, 180, 68, 14, true},
      {kIdLineSpeed, nullptr, 94, 197, 68, 14, true},
      {kIdLineP1, nullptr, 222, 180, 20, 14, true},
      {kIdLineP2, nullptr, 249, 180, 20, 14, true},
      {kIdLineP3, nullptr, 275, 180, 20, 14, true},
      {kIdLineD1, nullptr, 222, 197, 20, 14, true},
      {kIdLineD2, nullptr, 249, 197, 20, 14, true},
      {kIdLineD3, nullptr, 275, 197, 20, 14, true},
      {kIdGraphButton, "グラフ表示", 10, 235, 49, 15, false},
      {kIdRouteUsb, "USB", 70, 235, 29, 10, true},
      {kIdRouteInfrared, "赤外線", 122, 234, 37, 10, false},
      {kIdFileOutput, "ファイル出力", 66, 257, 45, 15, true},
      {kIdLogPath, nullptr, 115, 257, 174, 15, true},
      {kIdBrowse, "参照...", 291, 257, 28, 15, true},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.id);
    QWidget* w = g.Control(c.id);
    ASSERT_NE(w, nullptr);
    // geometry() is relative to the parent widget, so this holds only for controls whose parent
    // has its origin at the dialog's own.
    EXPECT_EQ(w->geometry(), wendrix::DialogUnits().Rect(c.x, c.y, c.w, c.h));
    EXPECT_EQ(w->isEnabled(), c.enabled);
    if (c.text != nullptr) {
      EXPECT_EQ(qobject_cast<QAbstractButton*>(w)->text(), QString::fromUtf8(c.text));
    }
  }
  // For the two combo boxes only the top left corner is compared; the zero width and height play
  // no part in it.
  EXPECT_EQ(g.Control(kIdPortCombo)->pos(), wendrix::DialogUnits().Rect(78, 16, 0, 0).topLeft());
  EXPECT_EQ(g.Control(kIdChannelCombo)->pos(),
            wendrix::DialogUnits().Rect(163, 233, 0, 0).topLeft());
  EXPECT_FALSE(g.Control(kIdChannelCombo)->isEnabled());
  EXPECT_EQ(static_cast<QComboBox*>(g.Control(kIdChannelCombo))->count(), 9);
  EXPECT_TRUE(static_cast<QLineEdit*>(g.Control(kIdLogPath))->isReadOnly());
  EXPECT_EQ(static_cast<QLineEdit*>(g.Control(kIdGainGyP))->alignment() & Qt::AlignRight,
            Qt::AlignRight);
  EXPECT_EQ(static_cast<QLineEdit*>(g.Control(kIdPadSpeed))->alignment() & Qt::AlignLeft,
            Qt::AlignLeft);
  EXPECT_FALSE(g.app.Dialog().windowIcon().isNull());
}

TEST_F(MainDialog, MenuHasItsThreePopups) {
  Gui g({});
  // Each popup becomes one string, "title:item=id,item=id", so a changed text, id or order shows
  // in a single comparison. A separator would appear as "=0", having neither text nor data.
  QStringList seen;
  for (QAction* popup : g.app.Dialog().MenuBar()->actions()) {
    QStringList items;
    for (QAction* item : popup->menu()->actions()) {
      items << item->text() + "=" + QString::number(item->data().toInt());
    }
    seen << popup->text() + ":" + items.join(",");
  }
  EXPECT_EQ(seen, (QStringList{"ファイル:ファイルを開く=57601,ファイルへ保存=57604,上書保存=57603",
                               "設定:ROMから読込み=32779,ROMへ書込み=32780,初期値へ戻す=32785,"
                               "ライブ調整=32790,書込み履歴...=32792",
                               "ヘルプ:ファームウェアの書き換え=32788,"
                               "ゲインを保ってファームウェアを書き換え...=32791,"
                               "バージョン情報 Kolvasko(&A)...=16"}));
}

// The update that keeps the gains is offered when the ヘルプ menu opens with a port chosen.
TEST_F(MainDialog, TheUpdateKeepingTheGainsNeedsAPort) {
  Gui g({"/dev/ttyUSB0"});
  QMenu* help = g.app.Dialog().MenuBar()->actions().back()->menu();
  const auto offered = [&] {
    // The item's state is brought up to date when the menu is about to show, so the signal is sent
    // by hand instead of opening a popup. The result is also false if no item has the id; the last
    // check of the test, which expects true, rules that out.
    emit help->aboutToShow();
    for (QAction* item : help->actions()) {
      if (item->data().toInt() == kMenuFirmwareKeepGains) return item->isEnabled();
    }
    return false;
  };
  auto* combo = static_cast<QComboBox*>(g.Control(kIdPortCombo));
  // Index -1 also empties the text of an editable combo box, so neither a row nor a typed path is
  // left to serve as the port.
  combo->setCurrentIndex(-1);
  EXPECT_FALSE(offered());
  combo->setCurrentIndex(0);
  EXPECT_TRUE(offered());
}

TEST_F(MainDialog, TheAboutItemShowsTheVersion) {
  Gui g({});
  QAction* about = nullptr;
  for (QAction* popup : g.app.Dialog().MenuBar()->actions()) {
    for (QAction* item : popup->menu()->actions()) {
      if (item->data().toInt() == kMenuAbout) about = item;
    }
  }
  // ASSERT rather than EXPECT, as the next line dereferences the pointer; the same goes for the
  // message count before messages[0] is read.
  ASSERT_NE(about, nullptr);
  about->trigger();
  ASSERT_EQ(g.ui.messages.size(), 1u);
  EXPECT_EQ(g.ui.messages[0].text, wendrix::VersionLine("Kolvasko"));
  EXPECT_NE(g.ui.messages[0].text.find(wendrix::kProjectVersion), std::string::npos);
  EXPECT_EQ(g.ui.messages[0].caption, "Kolvasko のバージョン情報");
  EXPECT_EQ(g.ui.messages[0].icon, MessageIcon::Information);
}

TEST_F(MainDialog, StartUpWithAndWithoutPorts) {
  {
    // The inner block destroys this terminal before the one with ports is built.
    Gui g({});
    EXPECT_EQ(g.Title(), "Wendrixプログラマ  ");
    EXPECT_EQ(static_cast<QComboBox*>(g.Control(kIdPortCombo))->currentIndex(), -1);
    for (int id : {kIdWrite, kIdRead, kIdDefaults}) EXPECT_TRUE(g.Control(id)->isEnabled());
    EXPECT_FALSE(g.Control(kIdGraphButton)->isEnabled());
    // Control ids as text with the start value each one shows. The form has three formats: the
    // first five values carry four decimals, the next six one decimal, and the last two are whole
    // numbers.
    const char* defaults[][2] = {{"1009", "10.0000"}, {"1012", "5.0000"}, {"1008", "2.2000"},
                                 {"1006", "2.8000"},  {"1007", "0.4000"}, {"1025", "0.5"},
                                 {"1026", "1.0"},     {"1027", "1.5"},    {"1028", "0.5"},
                                 {"1029", "1.0"},     {"1030", "1.5"},    {"1031", "25"},
                                 {"1032", "40"}};
    for (const auto& d : defaults) {
      EXPECT_EQ(static_cast<QLineEdit*>(g.Control(std::atoi(d[0])))->text(), d[1]) << d[0];
    }
  }
  Gui g({"/dev/ttyUSB0", "/dev/ttyS0"});
  auto* combo = static_cast<QComboBox*>(g.Control(kIdPortCombo));
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(combo->currentText(), "/dev/ttyUSB0");
}

TEST_F(MainDialog, ModifiedMarkFollowsTheUsersActions) {
  Gui g({"/dev/ttyUSB0", "/dev/ttyUSB1"});
  auto* combo = static_cast<QComboBox*>(g.Control(kIdPortCombo));
  // Changing the row in code still raises the combo box's change signals, so a handler that
  // wrongly set the mark would be caught here.
  combo->setCurrentIndex(1);
  QTest::mouseClick(g.Control(kIdFileOutput), Qt::LeftButton);
  EXPECT_EQ(g.Title(), "Wendrixプログラマ  ") << "port choice and file output leave the mark";

  QTest::keyClicks(g.Control(kIdGainEnP), "1");
  EXPECT_EQ(g.Title(), "Wendrixプログラマ  *");

  // The mark is cleared before each further action. Otherwise the star left by the previous one
  // would make the next check pass by itself.
  g.app.Window().SetModified(0);
  QTest::mouseClick(g.Control(kIdModeLineTrace), Qt::LeftButton);
  EXPECT_EQ(g.Title(), "Wendrixプログラマ  *");

  g.app.Window().SetModified(0);
  QTest::mouseClick(g.Control(kIdGraphCheck), Qt::LeftButton);
  EXPECT_EQ(g.Title(), "Wendrixプログラマ  *");
  EXPECT_TRUE(g.Control(kIdGraphButton)->isEnabled()) << "ticking 1024 enables 1019 at once";

  g.app.Window().SetModified(0);
  // Resetting to the defaults counts as a change too, and it has to undo the "1" typed into this
  // field above, which the last check confirms.
  QTest::mouseClick(g.Control(kIdDefaults), Qt::LeftButton);
  EXPECT_EQ(g.Title(), "Wendrixプログラマ  *");
  EXPECT_EQ(static_cast<QLineEdit*>(g.Control(kIdGainEnP))->text(), "2.8000");
}

TEST_F(MainDialog, EnterAndEscapeNeitherCloseNorPressAButton) {
  Gui g({"/dev/ttyUSB0"});
  QWidget* edit = g.Control(kIdGainGyP);
  edit->setFocus();
  // A QDialog by itself closes on Escape and presses its default button on Enter. Each key goes to
  // the edit and to the dialog, so both the path through a focused field and the direct one are
  // covered.
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QTest::keyClick(edit, static_cast<Qt::Key>(key));
    QTest::keyClick(&g.app.Dialog(), static_cast<Qt::Key>(key));
  }
  EXPECT_TRUE(g.app.Dialog().isVisible());
  // Zero is also the result of a rejected dialog, so this line only rules out acceptance; it is
  // the visibility check above that shows Escape did not close the window.
  EXPECT_EQ(g.app.Dialog().result(), 0);
  EXPECT_TRUE(g.opener.openedNames.empty()) << "no robot operation was started";
  EXPECT_TRUE(g.ui.messages.empty());
}

QComboBox* PortCombo(Gui& g) { return static_cast<QComboBox*>(g.Control(kIdPortCombo)); }

// Opens the list of the combo and closes it again without choosing.
void OpenAndCloseList(QComboBox* combo) {
  // Opening the list is what makes the combo box fetch the ports again, so a changed portList
  // shows up only after this.
  combo->showPopup();
  combo->hidePopup();
}

// Picks a row as a user would, so the signals of a real choice are raised. The row counts in the
// list as refreshed by the opening. visualRect() gives viewport coordinates, which is why the
// click goes to the viewport and not to the view.
void ChooseWithMouse(QComboBox* combo, int row) {
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(row, 0)).center());
}

TEST_F(MainDialog, ThePortChosenStaysChosenWhenTheListIsRefreshed) {
  Gui g({"/dev/ttyUSB0", "/dev/ttyUSB1"});
  QComboBox* combo = PortCombo(g);
  ChooseWithMouse(combo, 1);
  ASSERT_EQ(combo->currentText(), "/dev/ttyUSB1");
  OpenAndCloseList(combo);
  EXPECT_EQ(combo->currentText(), "/dev/ttyUSB1");

  // The choice is kept by name, not by row: /dev/ttyUSB1 moves from row 1 to row 2, and keeping
  // row 1 would silently select /dev/ttyACM0.
  g.portList = {"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyUSB1"};  // plugged in ahead of it
  OpenAndCloseList(combo);
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText(), "/dev/ttyUSB1");
  // A read is started to show that the name on display is also the one handed to the opener.
  QTest::mouseClick(g.Control(kIdRead), Qt::LeftButton);
  ASSERT_FALSE(g.opener.openedNames.empty());
  EXPECT_EQ(g.opener.openedNames.front(), "/dev/ttyUSB1");

  g.portList = {"/dev/ttyACM0", "/dev/ttyUSB0"};  // pulled out: the first port instead
  OpenAndCloseList(combo);
  EXPECT_EQ(combo->currentText(), "/dev/ttyACM0");
}

TEST_F(MainDialog, ATypedDevicePathIsThePortUsed) {
  // Once with a listed port, whose row is already chosen at start-up and must give way to the
  // typed text, and once with an empty list, where the typed text is all there is.
  for (const std::vector<std::string>& listed :
       {std::vector<std::string>{"/dev/ttyS0"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(listed.size());
    Gui g(listed);
    QComboBox* combo = PortCombo(g);
    // Selected first so that the typed path replaces the listed name instead of being added to it.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "/dev/pts/42");
    QTest::mouseClick(g.Control(kIdRead), Qt::LeftButton);
    ASSERT_FALSE(g.opener.openedNames.empty());
    EXPECT_EQ(g.opener.openedNames.front(), "/dev/pts/42");
    EXPECT_EQ(combo->currentText(), "/dev/pts/42");
    // The refresh must tell this case from a listed port that was pulled out: that one falls back
    // to the first entry, while a path that was never listed stays.
    OpenAndCloseList(combo);
    EXPECT_EQ(combo->currentText(), "/dev/pts/42") << "a typed path is no entry that vanished";
  }
}

TEST_F(MainDialog, GraphButtonStartsTheLiveViewAndClosingTheWindowStopsIt) {
  Gui g({"/dev/ttyUSB0"}, true);
  // Ticking the box does two things the next click depends on: it enables the graph button and
  // sets the modified mark, which brings up the question.
  QTest::mouseClick(g.Control(kIdGraphCheck), Qt::LeftButton);
  QTest::mouseClick(g.Control(kIdGraphButton), Qt::LeftButton);
  ASSERT_EQ(g.ui.questions.size(), 1u) << "the mark was set: question 111 first";
  EXPECT_EQ(g.ui.questions[0].text, "設定変更後、書き込みが行われていませんが、実行しますか？");
  ASSERT_TRUE(g.app.Live().Running());
  for (int id : kOperationControlIds) EXPECT_FALSE(g.Control(id)->isEnabled()) << id;

  // Closing the dialog has to stop the workers, release the port and enable the controls again;
  // the three checks below take these one by one.
  g.app.Dialog().close();
  EXPECT_FALSE(g.app.Live().Running());
  EXPECT_EQ(g.app.Link().Port(), nullptr);
  for (int id : kOperationControlIds) EXPECT_TRUE(g.Control(id)->isEnabled()) << id;
}

// Finds an item by the command id stored in its data, whatever its text. It returns null when no
// item has the id, and several callers use the result unchecked, so pass only ids the menu
// contains.
QAction* MenuItem(TerminalApp& app, int id) {
  for (QAction* popup : app.Dialog().MenuBar()->actions()) {
    for (QAction* item : popup->menu()->actions()) {
      if (item->data().toInt() == id) return item;
    }
  }
  return nullptr;
}

// The menu's read and write would take the port from under the poller of a running live view.
TEST_F(MainDialog, RomCommandsWaitWhileALiveViewPolls) {
  wendrix::sim::SimOptions options;
  options.replyLatencyMs = 12;  // the poller spends most of each tick inside a read
  testing::BoardTerminal terminal(options);
  ASSERT_TRUE(terminal.started) << terminal.error;
  wendrix::sim::PtyHost& host = terminal.host;
  testing::CountingOpener& opener = terminal.opener;
  testing::RecordingUi& ui = terminal.ui;
  TerminalApp& app = terminal.app;
  // True only if every operation control and both ROM items are in the given state.
  // controls(false) therefore means all are disabled, not merely that some are.
  const auto controls = [&](bool enabled) {
    for (int id : kOperationControlIds) {
      if (app.Dialog().Control(id)->isEnabled() != enabled) return false;
    }
    return MenuItem(app, kMenuReadRom)->isEnabled() == enabled &&
           MenuItem(app, kMenuWriteRom)->isEnabled() == enabled;
  };
  // The board keeps answering the poller's requests on the port the live view opened.
  const auto pollingGoesOn = [&] {
    // The count is taken afresh at each call, so replies sent earlier cannot satisfy the wait:
    // more than 200 new bytes must leave the board, with the status at "OK".
    const long sent = host.BytesSent();
    return wendrix::testing::ServeEventsUntil(
        [&] { return host.BytesSent() > sent + 200 && app.Live().Shared().Status() == "OK"; });
  };

  QTest::mouseClick(app.Dialog().Control(kIdGraphCheck), Qt::LeftButton);
  QTest::mouseClick(app.Dialog().Control(kIdGraphButton), Qt::LeftButton);
  ASSERT_TRUE(app.Live().Running());
  for (int k = 0; k < kChannelCount; ++k) {  // every group of telemetry in each tick
    QCheckBox* channel = app.Live().Window()->ChannelCheck(k);
    // click() toggles, so a channel that is already on is left alone; clicking it would drop it
    // from the polling.
    if (!channel->isChecked()) channel->click();
  }
  ASSERT_TRUE(pollingGoesOn());
  EXPECT_TRUE(controls(false));
  EXPECT_TRUE(MenuItem(app, kMenuFirmware)->isEnabled()) << "the writer reports a busy port";

  for (int id : {kMenuReadRom, kMenuWriteRom}) {
    SCOPED_TRACE(id);
    MenuItem(app, id)->trigger();
    // Command() does not pass through the disabled menu item, so the command itself has to refuse
    // while the view runs. Greying out the item alone would not pass this loop.
    app.Commands().Command(id);  // the same command by another route
    EXPECT_TRUE(controls(false));
    EXPECT_TRUE(pollingGoesOn());
  }
  // Ticking the graph check again does not give the graph button back either.
  QTest::mouseClick(app.Dialog().Control(kIdGraphCheck), Qt::LeftButton);
  // The first click unticks the box and this one ticks it again, which outside a live view would
  // enable the graph button.
  QTest::mouseClick(app.Dialog().Control(kIdGraphCheck), Qt::LeftButton);
  EXPECT_TRUE(controls(false));
  // Still the single open made by the live view: neither ROM command tried to open the port a
  // second time.
  EXPECT_EQ(opener.opens, 1);
  EXPECT_TRUE(ui.messages.empty());

  app.Live().StopLiveView();
  EXPECT_TRUE(controls(true));
}

// With "ライブ調整" checked, button 1000 stays usable during a live view and writes the form's
// gains through the port the live view polls; everything else stays as without it.
TEST_F(MainDialog, LiveTuningWritesThroughTheLiveViewsPort) {
  testing::BoardTerminal terminal;
  ASSERT_TRUE(terminal.started) << terminal.error;
  wendrix::sim::VirtualBoard& board = terminal.board;
  wendrix::sim::PtyHost& host = terminal.host;
  testing::CountingOpener& opener = terminal.opener;
  testing::RecordingUi& ui = terminal.ui;
  TerminalApp& app = terminal.app;
  QAction* liveTuning = MenuItem(app, kMenuLiveTuning);
  ASSERT_NE(liveTuning, nullptr);
  EXPECT_TRUE(liveTuning->isCheckable());
  EXPECT_FALSE(liveTuning->isChecked());
  QWidget* write = app.Dialog().Control(kIdWrite);
  // Button 1000 is left out on purpose, as it is the one control that live tuning may enable
  // during a live view.
  const auto othersOff = [&] {
    for (int id : {kIdRead, kIdDefaults, kIdPortCombo, kIdGraphButton}) {
      if (app.Dialog().Control(id)->isEnabled()) return false;
    }
    return !MenuItem(app, kMenuReadRom)->isEnabled() && !MenuItem(app, kMenuWriteRom)->isEnabled();
  };

  liveTuning->trigger();  // outside a live view it changes nothing
  EXPECT_TRUE(write->isEnabled());
  // Each trigger flips the checkable item. This second one switches it off again, so the live view
  // starts without live tuning.
  liveTuning->trigger();
  QTest::mouseClick(app.Dialog().Control(kIdGraphCheck), Qt::LeftButton);
  QTest::mouseClick(app.Dialog().Control(kIdGraphButton), Qt::LeftButton);
  ASSERT_TRUE(app.Live().Running());
  EXPECT_FALSE(write->isEnabled());  // off: as without the item
  liveTuning->trigger();
  EXPECT_TRUE(write->isEnabled());
  EXPECT_TRUE(othersOff());

  // Out of range: message 102, nothing written.
  auto* padSpeed = static_cast<QLineEdit*>(app.Dialog().Control(kIdPadSpeed));
  padSpeed->setText("300");
  // Comparing the whole parameter block before and after the click shows that the refused write
  // did not reach the board even in part.
  const auto before = board.Parameters();
  QTest::mouseClick(write, Qt::LeftButton);
  EXPECT_EQ(board.Parameters(), before);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "数値が範囲外です");
  // Back within range; with 300 still in the field the next write would be refused as well.
  padSpeed->setText("40");

  auto* rateGain = static_cast<QLineEdit*>(app.Dialog().Control(kIdGainGyP));
  // Typed over the selected text like a user's edit, since the check below expects the modified
  // mark to be set by it.
  rateGain->selectAll();
  QTest::keyClicks(rateGain, "2.0");
  EXPECT_TRUE(app.Dialog().windowTitle().endsWith("*"));
  QTest::mouseClick(write, Qt::LeftButton);
  EXPECT_FALSE(write->isEnabled());  // one write at a time
  // The write is finished when the button comes back, so the board's parameters may be read only
  // after this wait.
  ASSERT_TRUE(wendrix::testing::ServeEventsUntil([&] { return write->isEnabled(); }));
  EXPECT_EQ(DecodeParameterImage(board.Parameters()).Gain_GY_P, 2.0);
  // Values() holds what was last taken from the form, so the form is read again before its
  // encoding is compared with the board. The check on the one typed gain is followed by this one
  // on the complete image, which shows the other gains were written too.
  app.Window().TakeFormValues();
  EXPECT_EQ(board.Parameters(), *EncodeParameterImage(GainSetFromValues(app.Window().Values())));
  // Still only the range message from before: the successful write shows no box.
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_FALSE(app.Dialog().windowTitle().endsWith("*"));  // written: the mark is gone
  EXPECT_EQ(opener.opens, 1);  // the live view's port: no connect of its own
  EXPECT_TRUE(othersOff());
  // The poller goes on after the write, and the plot shows where the write happened.
  const long sent = host.BytesSent();
  EXPECT_TRUE(wendrix::testing::ServeEventsUntil(
      [&] { return host.BytesSent() > sent + 100 && app.Live().Shared().Status() == "OK"; }));
  const QColor marker(kWriteMarkerColour.red, kWriteMarkerColour.green, kWriteMarkerColour.blue);
  // Looks for a vertical line in the plot. A column counts when more than half its pixels have
  // exactly the marker colour, so in a frame 200 pixels high at least 101 must match, and stray
  // pixels of that colour are not taken for a marker.
  const auto markerShown = [&] {
    const QImage frame = app.Live().Window()->Plot()->Frame();
    for (int x = 0; x < frame.width(); ++x) {
      int drawn = 0;
      for (int y = 0; y < frame.height(); ++y) drawn += QColor(frame.pixel(x, y)) == marker;
      if (drawn > frame.height() / 2) return true;
    }
    return false;
  };
  // The marker appears only with a later redraw of the plot, so it is waited for, not checked
  // once.
  EXPECT_TRUE(wendrix::testing::ServeEventsUntil(markerShown));

  // Switching the item off in the middle of a live view takes button 1000 away at once, without
  // waiting for the view to end.
  liveTuning->trigger();
  EXPECT_FALSE(write->isEnabled());
  app.Live().StopLiveView();
  for (int id : kOperationControlIds) EXPECT_TRUE(app.Dialog().Control(id)->isEnabled()) << id;
}

// Screen readers and test drivers toggle a box through its accessible action, which ticks it
// without a click.
TEST_F(MainDialog, ControlsFollowABoxToggledByAssistiveTechnology) {
  Gui g({"/dev/ttyUSB0"});
  // The lambda returns nothing, as ASSERT requires. A failing ASSERT leaves only the lambda, and
  // the test goes on after it.
  const auto toggle = [&](int id) {
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(g.Control(id));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->actionInterface(), nullptr);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  };
  toggle(kIdGraphCheck);
  EXPECT_TRUE(static_cast<QAbstractButton*>(g.Control(kIdGraphCheck))->isChecked());
  // The graph button must follow the box's state and not the click: a handler that listened for
  // clicks alone would leave it disabled here.
  EXPECT_TRUE(g.Control(kIdGraphButton)->isEnabled());
  EXPECT_EQ(g.Title(), "Wendrixプログラマ  *");
  toggle(kIdGraphCheck);
  EXPECT_FALSE(g.Control(kIdGraphButton)->isEnabled());

  g.app.Window().SetModified(0);
  toggle(kIdModeLineTrace);
  EXPECT_EQ(g.Title(), "Wendrixプログラマ  *");
  EXPECT_EQ(g.app.Window().Gains().Mode, 1);

  // Showing a GainSet toggles boxes too, which is no user's change: the whole set is shown.
  g.app.Window().Gains().Mode = 0x80;
  g.app.Window().Gains().Log_OutMode = 2;
  ShowGainSet(g.app.Window());
  EXPECT_TRUE(static_cast<QAbstractButton*>(g.Control(kIdGraphCheck))->isChecked());
  EXPECT_TRUE(static_cast<QAbstractButton*>(g.Control(kIdRouteInfrared))->isChecked());
  EXPECT_EQ(static_cast<QComboBox*>(g.Control(kIdChannelCombo))->currentIndex(), 1);
  // Each box switched while the set is being shown raises its toggle signal. If a handler stored
  // the half-filled form at that point, Mode would no longer be 0x80.
  EXPECT_EQ(g.app.Window().Gains().Mode, 0x80);

  // The user goes back from "赤外線" to "USB" while a live view polls infrared.
  g.app.Live().RouteRadioChanged(1);
  g.app.Window().SetModified(0);
  toggle(kIdRouteUsb);
  EXPECT_EQ(g.Title(), "Wendrixプログラマ  *");
  EXPECT_EQ(g.app.Live().Shared().RouteRadio(), 0);
}

// A label whose font has no glyph for a character draws a box instead (glyph index 0). The
// glyphs must also come from the Japanese face the dialog font is mapped to, not from whatever
// fallback the system happens to find.
bool DrawsEveryGlyph(const QString& text, const QFont& font) {
  // glyphRuns() has nothing to return until a line has been laid out, and without runs the
  // function would return true for every text. An empty text also gives true, so callers skip
  // those.
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    for (quint32 index : run.glyphIndexes()) {
      if (index == 0) return false;
    }
    // Qt starts a new run wherever it changes to another font, so a single character taken from a
    // fallback face is noticed even inside an otherwise correct text.
    if (!run.rawFont().familyName().startsWith("IPA", Qt::CaseInsensitive)) return false;
  }
  return true;
}

TEST_F(MainDialog, JapaneseTextsHaveTheirGlyphs) {
  Gui g({});
  QStringList texts;
  for (QWidget* w : g.app.Dialog().findChildren<QWidget*>()) {
    // Stays empty for widgets that are not a label, button or group box, and these are then
    // skipped.
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) text = group->title();
    if (text.isEmpty()) continue;
    texts << text;
    EXPECT_TRUE(DrawsEveryGlyph(text, w->font())) << text.toStdString();
  }
  for (QAction* popup : g.app.Dialog().MenuBar()->actions()) {
    EXPECT_TRUE(DrawsEveryGlyph(popup->text(), g.app.Dialog().MenuBar()->font()));
  }
  // Shows that the loop really reached the dialog's labels; had it found no widgets, no glyph
  // check would have run and none could have failed.
  EXPECT_TRUE(texts.contains("本体角加速度（微分）"));
  // A font requested by this name, not only the dialog font, must also resolve to the expected
  // face.
  EXPECT_TRUE(DrawsEveryGlyph("角度", QFont(QStringLiteral("ＭＳ ゴシック"))));
  // U+E000 lies in Unicode's private use area, where no standard character is assigned.
  EXPECT_FALSE(DrawsEveryGlyph(QString(QChar(0xE000)), wendrix::DialogFont()))
      << "the check must be able to see a missing glyph";
}

}  // namespace
}  // namespace kolvasko
