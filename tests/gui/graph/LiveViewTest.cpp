/*
 * Runs the live view against a scripted serial line, a fake form and recorded message boxes, while
 * its windows, its workers and the event loop are real. A test sets up the form or the line,
 * starts the view, and serves events until the workers' results reach the window, the log file or
 * the shared state. The serial line and link use a virtual clock, but the live view itself uses
 * the steady clock, so waits for frames and log rows take real time. Settings go the other way,
 * from the window's controls through the shared state to the workers.
 */
#include "terminal/liveview/GraphWindow.h"
#include "terminal/liveview/LiveView.h"

#include <gtest/gtest.h>

#include "look/DialogUnits.h"
#include "look/Language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <span>

#include "platform/Clock.h"
#include "sim/VirtualBoard.h"
#include "terminal/commands/TerminalCommands.h"
#include "terminal/link/SerialLink.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/ControlIds.h"
#include "terminal/window/MainWindow.h"
#include "tests/support/FakeForm.h"
#include "tests/support/FakeSerialPort.h"
#include "tests/support/GuiTestApp.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDir.h"

namespace kolvasko {
namespace {

using wendrix::testing::ServeEventsUntil;
using wendrix::testing::WithApplication;

// Records boxes like RecordingUi; a box can also run `duringBox` inside a nested event loop, as
// a real modal box keeps the user-interface thread serving events while it is open.
class BoxUi final : public UiServices {
 public:
  // The box is recorded before duringBox runs, so the callback can already count on it. The zero
  // timer fires only once loop.exec() is serving events, which puts the callback inside the box
  // rather than before it. Capturing by reference works because exec() returns only after the
  // lambda has quit the loop.
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    recorded.ShowMessage(text, caption, icon);
    if (!duringBox) return;
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
      duringBox();
      loop.quit();
    });
    loop.exec();
  }
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override {
    return recorded.AskYesNo(text, caption, icon);
  }
  std::optional<std::string> ChooseFile(const FileDialogRequest& request) override {
    return recorded.ChooseFile(request);
  }
  testing::RecordingUi recorded;
  std::function<void()> duringBox;
};

// The main window's state on fakes; port "com3" on a silent scripted line unless refused.
struct LiveViewFixture : WithApplication, ::testing::Test {
  // Selects the only port, ticks the graph display and passes these values to the window before
  // any test body runs. Enabling the controls here gives the tests a known state from which a
  // start must disable them and to which a stop must return.
  LiveViewFixture() {
    owner.move(100, 80);
    owner.resize(400, 300);
    form.portEntries = {"com3"};
    form.shown.portIndex = 0;
    form.shown.graphDisplayCheck = 1;
    window.TakeFormValues();
    window.EnableOperationControls(true);
  }
  // The stop comes first because the view's workers use the link, the window and the line, which
  // are members destroyed after this body. The closed graph window is only marked for deletion,
  // and no event loop runs after the test to carry that out, so the deferred deletes are sent by
  // hand.
  ~LiveViewFixture() override {
    liveView.StopLiveView();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  bool OperationControlsEnabled() const {
    for (const int id : kOperationControlIds) {
      if (!form.ControlEnabled(id)) return false;
    }
    return true;
  }
  // The form's fields show the default gains.
  void ShowDefaultGains() {
    // Converts a default GainSet to field texts, so the form shows exactly what the program itself
    // would show for it. Only the texts are replaced: the port choice and check boxes set by the
    // constructor stay.
    StoredValues defaults;
    GainSetToValues(GainSet{}, defaults);
    form.shown.texts = defaults.texts;
  }

  // This is not the negation of OperationControlsEnabled: with some controls on and others off,
  // both return false. Tests therefore ask for the one they mean, and a half-switched form fails
  // either way.
  bool OperationControlsDisabled() const {
    for (const int id : kOperationControlIds) {
      if (form.ControlEnabled(id)) return false;
    }
    return true;
  }

  // The order of these members matters, because each is built with references to earlier ones: the
  // line needs its clock, the opener the line, the link the window and opener, and the live view
  // nearly all of them. Destruction runs backwards, so the live view goes before what it refers
  // to.
  QWidget owner;
  wendrix::VirtualClock lineClock;
  wendrix::testing::FakeLine line{lineClock};
  wendrix::testing::FakePortOpener opener{line};
  testing::FakeForm form;
  BoxUi ui;
  MainWindow window{form, ui};
  SerialLink link{window, opener, lineClock};
  wendrix::SteadyClock clock;
  LiveView liveView{owner, window, link, clock};
};

TEST_F(LiveViewFixture, StartOpensTheWindowAndDisablesTheControlsUntilTheStop) {
  liveView.StartLiveView();
  GraphWindow* view = liveView.Window();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->windowTitle(), QString::fromUtf8("グラフ"));
  // The window opens 20 pixels right of and below its owner's frame: an owner moved to (100, 80)
  // gives (120, 100).
  EXPECT_EQ(view->frameGeometry(),
            QRect(owner.frameGeometry().topLeft() + QPoint(20, 20), QSize(600, 510)));
  EXPECT_EQ(view->Plot()->geometry(), QRect(0, 0, 600, 360));
  EXPECT_TRUE(OperationControlsDisabled());
  EXPECT_EQ(opener.openedNames.front(), "com3");  // the port is the poller's from now on
  EXPECT_TRUE(liveView.Running());

  // Frames arrive: the plot shows the grid's black centre line.
  EXPECT_TRUE(
      ServeEventsUntil([&] { return QColor(view->Plot()->Frame().pixel(300, 5)) == Qt::black; }));

  // The stop forgets the window at once, but the widget lives until its deferred delete is
  // handled. The QPointer turns null when the object is really destroyed, which tells a deleted
  // window from one that is merely forgotten.
  QPointer<GraphWindow> closing = view;
  liveView.StopLiveView();
  EXPECT_TRUE(OperationControlsEnabled());
  EXPECT_EQ(link.Port(), nullptr);
  EXPECT_FALSE(liveView.Running());
  EXPECT_EQ(liveView.Window(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closing.isNull());
}

TEST_F(LiveViewFixture, ControlsOfTheGraphWindow) {
  liveView.StartLiveView();
  GraphWindow* view = liveView.Window();
  ASSERT_NE(view, nullptr);
  // In channel order. The space at the end of the second label is part of the expected text, so
  // trimming it fails the comparison.
  const char* labels[] = {"角度",       "角速度 ",    "角加速度",   "左車輪位置", "右車輪位置",
                          "左車輪速度", "右車輪速度", "左車輪出力", "右車輪出力"};
  for (int k = 0; k < kChannelCount; ++k) {
    EXPECT_EQ(view->ChannelCheck(k)->text(), QString::fromUtf8(labels[k]));
    EXPECT_EQ(view->ChannelCheck(k)->isChecked(), k == 0);
    EXPECT_EQ(view->ScaleCombo(k)->count(), 10);
    EXPECT_EQ(view->ScaleCombo(k)->currentText(), "0.5");
    EXPECT_EQ(view->Swatch(k)->text(), QString::fromUtf8("■"));
    const Rgb c = kChannelColours[static_cast<std::size_t>(k)];
    EXPECT_EQ(view->Swatch(k)->palette().color(QPalette::WindowText),
              QColor(c.red, c.green, c.blue));
  }
  EXPECT_EQ(view->ScaleCombo(0)->itemText(0), "0.01");
  EXPECT_EQ(view->ScaleCombo(0)->itemText(9), "10");
  EXPECT_EQ(view->HorizontalCombo()->count(), 4);
  EXPECT_EQ(view->HorizontalCombo()->currentText(), "1");
  // The expected places are in dialog units, which DialogUnits turns into pixels. Width and height
  // are 0 because only the top left corner is compared.
  EXPECT_EQ(view->findChild<QCheckBox*>("check1033")->pos(),
            wendrix::DialogUnits().Rect(174, 284, 0, 0).topLeft());
  EXPECT_EQ(view->findChild<QComboBox*>("combo1045")->pos(),
            wendrix::DialogUnits().Rect(287, 261, 0, 0).topLeft());
}

// The link's health as the window shows it, in both languages; and its label sits where no other
// control stands and holds the figures of a long, troubled run.
TEST(GraphWindowLinkHealth, TheCountsShowBesideTheControlsInBothLanguages) {
  wendrix::testing::GuiTestApp();
  // The figures follow from the start and end times in ms. Whole replies took 4 and 5 ms, so the
  // mean is 4.5. The longest gap runs from the whole reply at 4 to the next at 2085, so 2081,
  // which is more than the 2050 ms of the failed exchange alone.
  LinkHealth health;
  for (int tick = 0; tick < 3; ++tick) health.CountTick();
  health.CountExchange(0, 4, LinkHealth::Reply::Whole);
  health.CountExchange(20, 2070, LinkHealth::Reply::None);
  health.CountExchange(2080, 2085, LinkHealth::Reply::Whole);
  LinkHealth silent;
  silent.CountTick();
  silent.CountExchange(0, 2050, LinkHealth::Reply::None);
  // A damaged reply counts as missing and does not end the gap: with the exchange before it that
  // makes 2 missing, and the gap lasts from 0 to the whole reply at 123492. The mean is 12.0 from
  // that last exchange alone; counting the damaged one's 11 ms would give 11.5.
  LinkHealth longRun;  // an hour of ticks after a long outage: the widest figures
  for (int tick = 0; tick < 180000; ++tick) longRun.CountTick();
  longRun.CountExchange(0, 123456, LinkHealth::Reply::None);
  longRun.CountExchange(123460, 123471, LinkHealth::Reply::Damaged);
  longRun.CountExchange(123480, 123492, LinkHealth::Reply::Whole);

  struct Case {
    const char* language;
    const LinkHealth& health;
    const char* text;
  };
  const Case cases[] = {
      {"ja", health, "通信 3 回\n応答なし 1\n最長の途切れ 2081 ms\n平均応答 4.5 ms"},
      {"ja", silent, "通信 1 回\n応答なし 1\n最長の途切れ 2050 ms\n平均応答 -"},
      {"ja", longRun, "通信 180000 回\n応答なし 2\n最長の途切れ 123492 ms\n平均応答 12.0 ms"},
      {"en", health, "Ticks 3\nReplies missing 1\nLongest gap 2081 ms\nMean reply 4.5 ms"},
      {"en", longRun, "Ticks 180000\nReplies missing 2\nLongest gap 123492 ms\nMean reply 12.0 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(wendrix::InstallInterfaceLanguage(c.language));
    GraphWindow window(nullptr);
    QLabel* label = window.LinkHealthLabel();
    window.ShowLinkHealth(c.health);
    EXPECT_EQ(label->text(), QString::fromUtf8(c.text));

    // The label must hold its text unclipped, so the number of lines times the line spacing is
    // held against its height and the widest line against its width. Both languages are measured,
    // since a translation can be the longer one.
    const QFontMetrics metrics(label->font());
    const QStringList lines = label->text().split('\n');
    EXPECT_LE(static_cast<int>(lines.size()) * metrics.lineSpacing(), label->height());
    for (const QString& line : lines) {
      EXPECT_LE(metrics.horizontalAdvance(line), label->width()) << line.toStdString();
    }
    for (const QWidget* other : window.findChildren<QWidget*>()) {
      // findChildren also returns nested widgets, such as the parts of a combo box. Their geometry
      // is relative to their own parent, so only direct children of the window can be compared
      // with the label.
      if (other == label || other->parentWidget() != &window) continue;
      EXPECT_FALSE(other->geometry().intersects(label->geometry()))
          << other->objectName().toStdString();
    }
  }
  // The installed language outlasts this test, and other tests here expect Japanese labels.
  wendrix::InstallInterfaceLanguage("ja");
}

// Changes one channel, its scale and the horizontal scale, and checks the shared copy straight
// away, without serving events: a click has to reach the workers' settings directly. After the
// restart a new window must show index 9 as "10" and index 2 as "5", while the first channel keeps
// its default tick.
TEST_F(LiveViewFixture, SettingsSurviveAStopAndAreSharedWithTheWorkers) {
  liveView.StartLiveView();
  liveView.Window()->ChannelCheck(kOutR)->click();
  liveView.Window()->ScaleCombo(kOutR)->setCurrentIndex(9);
  liveView.Window()->HorizontalCombo()->setCurrentIndex(2);
  EXPECT_TRUE(liveView.Shared().Settings().channelOn[kOutR]);
  EXPECT_EQ(liveView.Shared().Settings().scaleSelection[kOutR], 9);
  liveView.StopLiveView();

  liveView.StartLiveView();
  GraphWindow* view = liveView.Window();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->ChannelCheck(kOutR)->isChecked());
  EXPECT_TRUE(view->ChannelCheck(kGyI)->isChecked());
  EXPECT_EQ(view->ScaleCombo(kOutR)->currentText(), "10");
  EXPECT_EQ(view->HorizontalCombo()->currentText(), "5");
  EXPECT_EQ(liveView.Shared().Settings(), liveView.Settings());
}

TEST_F(LiveViewFixture, TheUnwrittenChangesQuestionDecidesWhetherTheViewStarts) {
  window.SetModified(1);
  // The answers are used in order: the first start is refused and must leave no window, no opened
  // port and the controls as they were. The second start asks again and goes ahead.
  ui.recorded.answers = {false, true};
  liveView.StartLiveView();
  ASSERT_EQ(ui.recorded.questions.size(), 1u);
  EXPECT_EQ(ui.recorded.questions[0].text, Text(kStrUnwrittenQuestion));
  EXPECT_EQ(ui.recorded.questions[0].caption, Text(kStrGraphCaption));
  EXPECT_EQ(ui.recorded.questions[0].icon, MessageIcon::Question);
  EXPECT_EQ(liveView.Window(), nullptr);
  EXPECT_TRUE(opener.openedNames.empty());
  EXPECT_TRUE(OperationControlsEnabled());

  liveView.StartLiveView();
  EXPECT_NE(liveView.Window(), nullptr);
}

TEST_F(LiveViewFixture, LoggingWithoutAUsableLogPathAsksForALogFile) {
  form.shown.fileOutputCheck = 1;
  liveView.StartLiveView();
  ASSERT_EQ(ui.recorded.messages.size(), 1u);
  EXPECT_EQ(ui.recorded.messages[0].text, Text(kStrChooseLogFile));
  EXPECT_EQ(ui.recorded.messages[0].caption, Text(kStrErrorCaption));
  EXPECT_EQ(liveView.Window(), nullptr);
  EXPECT_TRUE(OperationControlsEnabled());

  // A path ending in ".CSV" is accepted; the file cannot be created there, which the plot says.
  window.LogFilePath() =
      (std::filesystem::temp_directory_path() / "no-such-folder-for-wendrix" / "run.CSV").string();
  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  EXPECT_EQ(ui.recorded.messages.size(), 1u);  // no box for the log
  // The plot is a picture with no text to query, so the notice is looked for as a dark pixel in
  // row 25, from x = 60 to 139. The frame is fetched anew on each call because later frames
  // replace it.
  const auto noticeShown = [&] {
    const QImage& frame = liveView.Window()->Plot()->Frame();
    for (int x = 60; x < 140; ++x) {
      if (QColor(frame.pixel(x, 25)).lightness() < 100) return true;
    }
    return false;
  };
  EXPECT_TRUE(ServeEventsUntil(noticeShown));
}

TEST_F(LiveViewFixture, EnterDoesNothingEscapeStops) {
  liveView.StartLiveView();
  GraphWindow* view = liveView.Window();
  ASSERT_NE(view, nullptr);
  QTest::keyClick(view, Qt::Key_Return);
  QTest::keyClick(view, Qt::Key_Enter);
  // Serving the queued events gives a close or stop that Enter might have posted the chance to
  // happen before the checks. Escape needs no such step below: its stop is complete when the key
  // event returns.
  QCoreApplication::processEvents();
  EXPECT_TRUE(view->isVisible());
  EXPECT_TRUE(liveView.Running());
  EXPECT_TRUE(OperationControlsDisabled());

  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(liveView.Running());
  EXPECT_TRUE(OperationControlsEnabled());
  EXPECT_EQ(link.Port(), nullptr);
}

TEST_F(LiveViewFixture, TheCloseBoxStops) {
  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  liveView.Window()->close();
  EXPECT_FALSE(liveView.Running());
  EXPECT_TRUE(OperationControlsEnabled());
}

TEST_F(LiveViewFixture, TheStopEndsTheWorkersEvenWhenTheWindowWentWithItsOwner) {
  // Deleting the owner also deletes the graph window, its child, without a stop having run. The
  // workers belong to the LiveView and not to the window, so it still counts as running, and the
  // stop must end them and enable the controls with no window left to close.
  auto* shortLivedOwner = new QWidget;
  LiveView other(*shortLivedOwner, window, link, clock);
  other.StartLiveView();
  ASSERT_NE(other.Window(), nullptr);
  delete shortLivedOwner;
  EXPECT_TRUE(other.Running());
  other.StopLiveView();
  EXPECT_FALSE(other.Running());
  EXPECT_TRUE(OperationControlsEnabled());
}

TEST_F(LiveViewFixture, NoPortSelectedAsksForAPortAndThePlotSaysThePortIsClosed) {
  form.shown.portIndex = -1;
  liveView.StartLiveView();
  // A missing port does not prevent the start: the message is shown, and the window still opens
  // with a status that says why no data comes.
  ASSERT_EQ(ui.recorded.messages.size(), 1u);
  EXPECT_EQ(ui.recorded.messages[0].text, Text(kStrSelectPort));
  ASSERT_NE(liveView.Window(), nullptr);
  EXPECT_TRUE(ServeEventsUntil([&] { return liveView.Shared().Status() == Text(kStrPortClosed); }));
  EXPECT_TRUE(liveView.Running());  // the frames go on until the window closes
}

TEST_F(LiveViewFixture, AStopWhileThePollersReopenBoxIsOpenDoesNotDeadlock) {
  liveView.StartLiveView();
  ASSERT_EQ(opener.openedNames.size(), 1u);
  // The silent line makes the poller's first exchange fail; its reopen then finds no port
  // selected and shows 108, and the user closes the graph window behind that box.
  window.Values().portIndex = -1;
  // The port choice is cleared in the window's values, after the start has already opened com3, so
  // that only the reopen finds it missing. The stop then runs in the box's nested event loop,
  // while the reopen that raised the box has not yet returned. If the two waited for each other,
  // this flag would never be set.
  bool stoppedDuringBox = false;
  ui.duringBox = [&] {
    liveView.StopLiveView();
    stoppedDuringBox = true;
  };
  ASSERT_TRUE(ServeEventsUntil([&] { return stoppedDuringBox; }));
  EXPECT_EQ(ui.recorded.messages.size(), 1u);
  EXPECT_FALSE(liveView.Running());
  EXPECT_EQ(link.Port(), nullptr);
  EXPECT_TRUE(OperationControlsEnabled());
}

TEST_F(LiveViewFixture, RouteRadioClicksReachARunningPoller) {
  // The commands object forwards a radio click only to the live view it was given, hence
  // SetLiveView before the toggle. The click must do both jobs: change the route of the running
  // poller and mark the form as modified.
  TerminalCommands commands(
      window, link, [] { return std::vector<std::string>{"com3"}; }, "");
  commands.SetLiveView(&liveView);
  liveView.StartLiveView();
  EXPECT_EQ(liveView.Shared().RouteRadio(), 0);
  commands.RouteRadioToggled(1);
  EXPECT_EQ(liveView.Shared().RouteRadio(), 1);
  EXPECT_EQ(window.Modified(), 1);
}

// Live tuning keeps button 1000 during a live view; a write that fails shows the message the
// button's write shows, and the live view goes on.
TEST_F(LiveViewFixture, LiveTuningKeepsTheWriteButtonAndAFailedWriteShowsItsMessage) {
  ShowDefaultGains();
  liveView.SetLiveTuning(true);  // before the view: the view starts with the button on
  liveView.StartLiveView();
  EXPECT_TRUE(form.ControlEnabled(kIdWrite));
  for (int id : {kIdRead, kIdDefaults, kIdPortCombo, kIdGraphButton}) {
    EXPECT_FALSE(form.ControlEnabled(id)) << id;
  }
  window.SetModified(1);
  // True means that the live view has taken the write on, not that it has succeeded. The result
  // arrives only through served events, and until then button 1000 stays off so that no second
  // write can begin. The last call of this test returns false, which leaves the write to the
  // caller.
  EXPECT_TRUE(liveView.WriteDuringLiveView());
  EXPECT_FALSE(form.ControlEnabled(kIdWrite));  // under way
  ASSERT_TRUE(ServeEventsUntil([&] { return form.ControlEnabled(kIdWrite); }));
  ASSERT_EQ(ui.recorded.messages.size(), 1u);  // the silent line: no answer to the wake-up
  EXPECT_EQ(ui.recorded.messages[0].text, Text(kStrNoCommA));
  EXPECT_EQ(window.Modified(), 1);
  EXPECT_TRUE(liveView.Running());
  liveView.SetLiveTuning(false);
  EXPECT_FALSE(form.ControlEnabled(kIdWrite));
  liveView.StopLiveView();
  EXPECT_TRUE(OperationControlsEnabled());
  EXPECT_FALSE(liveView.WriteDuringLiveView());  // no live view: the normal write's turn
}

// The mark says whether the form holds what the robot has: a field edited while the write was
// under way stays marked.
TEST_F(LiveViewFixture, AnEditDuringTheWriteKeepsTheMark) {
  // The line answers through a simulated board here, so writes succeed, unlike on the silent line
  // of the earlier tests. What the board puts into `answer` for the received bytes is sent
  // straight back.
  wendrix::sim::VirtualBoard board({});
  line.onWrite = [&](std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> answer;
    board.Receive(115200, bytes, lineClock.NowMs(), answer);
    line.Send(answer);
  };
  ShowDefaultGains();
  liveView.SetLiveTuning(true);
  liveView.StartLiveView();
  for (const bool editDuringWrite : {true, false}) {
    SCOPED_TRACE(editDuringWrite);
    form.shown.Text(kIdGainGyP) = "2.0";
    window.SetModified(1);
    ASSERT_TRUE(liveView.WriteDuringLiveView());
    // No events are served between the write's start and this edit, so the write's end cannot have
    // been handled yet. Only the field changes, to 3.0 while 2.0 is being written; the mark is 1
    // from before and must stay. The second round puts 2.0 back, leaves it alone and expects 0.
    if (editDuringWrite) form.shown.Text(kIdGainGyP) = "3.0";
    ASSERT_TRUE(ServeEventsUntil([&] { return form.ControlEnabled(kIdWrite); }));
    EXPECT_TRUE(ui.recorded.messages.empty());
    EXPECT_EQ(window.Modified(), editDuringWrite ? 1 : 0);
  }
}

// A board whose angle swings between about +20 and -20 from one "g" to the next, logged to a CSV
// file: the plot changes every frame.
struct SwingingBoardFixture : LiveViewFixture {
  SwingingBoardFixture() {
    // Only a write that begins with 'g' is answered. The counter rises before the test, so the
    // first reply takes 0xC1 and is negative, the second takes 0x41 and is positive, and so on.
    // The two bytes differ only in their top bit, the sign. The counter is atomic because the
    // handler runs on the thread that writes to the line.
    line.onWrite = [this](std::span<const std::uint8_t> bytes) {
      if (bytes.empty() || bytes[0] != 'g') return;
      const std::uint8_t sign = (++replies % 2 == 0) ? 0x41 : 0xC1;  // ±20.13
      const std::uint8_t reply[] = {'g', ':', 'A', 'A', 'A',  'A',  ':',  'A',
                                    'A', 'A', 'A', ':', sign, 0xA1, 0x11, 0x11};
      line.Send(std::span<const std::uint8_t>(reply));
    };
    form.shown.fileOutputCheck = 1;
    window.LogFilePath() = dir.File("run.csv");
  }
  // Reads the file from disk on each call, so a growing count also shows that rows are written out
  // while the run goes on.
  std::size_t LogRows() const { return wendrix::testing::ReadLines(dir.File("run.csv")).size(); }
  // The plot without its status line.
  static QImage Traces(const QImage& frame) {
    // The status line changes when the view pauses although the traces do not, so its corner is
    // painted white before pictures are compared. Painting detaches the copy, so the plot's own
    // frame stays untouched, and the temporary painter has finished before the image is returned.
    QImage traces = frame.convertToFormat(QImage::Format_RGB32);
    QPainter(&traces).fillRect(0, 0, 300, 40, Qt::white);
    return traces;
  }
  // Chooses the item `text` of the plot's right-click menu, whose item texts it keeps.
  void ChooseFromPlotMenu(const QString& text) {
    PlotView* plot = liveView.Window()->Plot();
    // The menu keeps control inside sendEvent until it closes, so the choice has to be scheduled
    // first; the timer then fires in the menu's own event loop. Return triggers the action made
    // active just before. A separator has an empty text, which is the QString() in the expected
    // lists.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      menuTexts.clear();
      for (QAction* action : menu->actions()) menuTexts << action->text();
      for (QAction* action : menu->actions()) {
        if (action->text() == text) menu->setActiveAction(action);
      }
      QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 100),
                            plot->mapToGlobal(QPoint(100, 100)));
    QApplication::sendEvent(plot, &event);
  }

  wendrix::testing::TempDir dir;
  std::atomic<int> replies{0};
  QStringList menuTexts;
};

// The pointer moves to `at` over `widget`, no button pressed.
void MovePointer(QWidget* widget, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

// The bottom and right of a QRect are inclusive, hence the <=. QRect(60, 21, 60, 8) covers x from
// 60 to 119 and y from 21 to 28.
bool HasDarkPixel(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (QColor(image.pixel(x, y)).lightness() < 100) return true;
    }
  }
  return false;
}

TEST_F(SwingingBoardFixture, APausedPictureStaysWhileTheLogGrowsAndSpaceResumesIt) {
  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  PlotView* plot = liveView.Window()->Plot();
  ASSERT_TRUE(ServeEventsUntil([&] { return LogRows() >= 5; }));
  // The picture must first be seen to change; otherwise a plot that never moved would pass the
  // pause check below.
  const QImage moving = Traces(plot->Frame());
  ASSERT_TRUE(ServeEventsUntil([&] { return Traces(plot->Frame()) != moving; }));

  // Space on the plot freezes exactly the picture shown.
  ASSERT_EQ(liveView.Window()->focusWidget(), plot);
  // Taken right before the key press with no events served between, so no newer frame can slip in.
  // Ten more log rows then show that polling goes on while the picture stays equal to this one.
  const QImage atPause = Traces(plot->Frame());
  QTest::keyClick(plot, Qt::Key_Space);
  EXPECT_TRUE(liveView.Paused());
  EXPECT_TRUE(plot->Paused());
  const std::size_t rowsAtPause = LogRows();
  ASSERT_TRUE(ServeEventsUntil([&] { return LogRows() >= rowsAtPause + 10; }));
  EXPECT_EQ(Traces(plot->Frame()), atPause);
  EXPECT_TRUE(HasDarkPixel(plot->Frame(), QRect(60, 21, 60, 8)));  // "[OK]  一時停止中"

  ChooseFromPlotMenu(QString::fromUtf8("再開"));
  EXPECT_EQ(menuTexts, QStringList({QString::fromUtf8("再開"), QString::fromUtf8("画像を保存..."),
                                    QString::fromUtf8("解析..."), QString(),
                                    QString::fromUtf8("ログを開く...")}));
  EXPECT_FALSE(liveView.Paused());
  ASSERT_TRUE(ServeEventsUntil([&] { return Traces(plot->Frame()) != atPause; }));
  EXPECT_FALSE(HasDarkPixel(plot->Frame(), QRect(60, 21, 60, 8)));

  // The menu pauses too; a click on a check box below the plot leaves the keyboard focus on the
  // plot, so Space then resumes rather than unticking the box.
  ChooseFromPlotMenu(QString::fromUtf8("一時停止"));
  EXPECT_EQ(menuTexts.value(0), QString::fromUtf8("一時停止"));
  EXPECT_TRUE(liveView.Paused());
  QTest::mouseClick(liveView.Window()->ChannelCheck(kOutR), Qt::LeftButton);
  EXPECT_TRUE(liveView.Window()->ChannelCheck(kOutR)->isChecked());
  ASSERT_EQ(liveView.Window()->focusWidget(), plot);
  QTest::keyClick(plot, Qt::Key_Space);
  EXPECT_FALSE(liveView.Paused());
  EXPECT_TRUE(liveView.Window()->ChannelCheck(kOutR)->isChecked());
}

// The label below the plot follows the run once a second: the ticks grow, every reply came.
TEST_F(SwingingBoardFixture, TheLinkHealthFollowsTheRun) {
  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  const QLabel* label = liveView.Window()->LinkHealthLabel();
  EXPECT_EQ(label->text(),
            QString::fromUtf8("通信 0 回\n応答なし 0\n最長の途切れ 0 ms\n平均応答 -"));
  // The pattern insists on 0 missing replies and on a mean with one decimal, which appears only
  // once a reply has been timed. The label's initial text, with "-" for the mean, therefore does
  // not match and counts as 0 ticks.
  static const QRegularExpression shown(QString::fromUtf8(
      "^通信 (\\d+) 回\n応答なし 0\n最長の途切れ \\d+ ms\n平均応答 \\d+\\.\\d ms$"));
  const auto ticksShown = [&] {
    const QRegularExpressionMatch match = shown.match(label->text());
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
  };
  ASSERT_TRUE(ServeEventsUntil([&] { return ticksShown() > 0; }));
  const long long first = ticksShown();
  // The label shows a count taken earlier while the poller goes on counting, so it may lag behind
  // the shared figure but not exceed it.
  EXPECT_LE(first, liveView.Shared().Health().Ticks());
  EXPECT_TRUE(ServeEventsUntil([&] { return ticksShown() > first; }));
}

TEST_F(SwingingBoardFixture, TheReadOutShowsBesideThePointerOnlyWhilePaused) {
  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  PlotView* plot = liveView.Window()->Plot();
  ASSERT_TRUE(ServeEventsUntil([&] { return LogRows() >= 3; }));
  // The read-out box's grey border, just below and right of the pointer.
  const QPoint pointer(62, 100);
  // Grabs the widget rather than its frame, because the read-out is drawn over the picture. With
  // the pointer at (62, 100) the pixel checked is (76, 114), which must have exactly the border's
  // grey.
  const auto readOutShown = [&] {
    return plot->grab().toImage().pixelColor(pointer + QPoint(14, 14)) == QColor(128, 128, 128);
  };
  MovePointer(plot, pointer);
  EXPECT_FALSE(readOutShown());
  liveView.TogglePause();
  ASSERT_TRUE(liveView.Paused());
  MovePointer(plot, pointer);
  EXPECT_TRUE(readOutShown());
  // The pointer does not move after this, so resuming alone has to take the read-out away.
  liveView.TogglePause();
  EXPECT_FALSE(readOutShown());
}

TEST_F(SwingingBoardFixture, SavingThePlotWritesTheFrameShownAsPng) {
  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  ASSERT_TRUE(ServeEventsUntil([&] { return LogRows() >= 3; }));
  ui.recorded.fileChoices = {dir.File("plot")};
  // A deep copy, taken with no events served before the save, so that it equals the frame being
  // saved even though the view is running.
  const QImage shown = liveView.Window()->Plot()->Frame().copy();
  liveView.SavePlotImage();
  ASSERT_EQ(ui.recorded.fileRequests.size(), 1u);
  const FileDialogRequest& request = ui.recorded.fileRequests[0];
  EXPECT_TRUE(request.save);
  EXPECT_TRUE(request.confirmOverwrite);
  EXPECT_NE(request.filter.find("*.png"), std::string::npos);
  ASSERT_TRUE(request.completeName);
  EXPECT_EQ(request.completeName("plot"), "plot.png");
  const QImage saved(QString::fromStdString(dir.File("plot.png")), "PNG");
  ASSERT_FALSE(saved.isNull());
  // The PNG reader chooses its own pixel format, and images in different formats compare as
  // unequal, so the loaded one is converted first.
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), shown);
  EXPECT_TRUE(ui.recorded.messages.empty());

  // A folder that cannot take the file: the error box, and nothing else is touched.
  ui.recorded.fileChoices = {dir.File("missing/plot.png")};
  liveView.SavePlotImage();
  ASSERT_EQ(ui.recorded.messages.size(), 1u);
  EXPECT_EQ(ui.recorded.messages[0].text, Text(kStrFileOpenFailed));
}

}  // namespace
}  // namespace kolvasko
