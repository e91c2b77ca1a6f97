/*
 * Acts on the terminal's main window through a harness and checks the title, the modified mark,
 * the port selection and which controls are enabled. A test changes t.form.shown as a user would,
 * then calls the matching handler on t.commands, because a changed form value does nothing until
 * its event is reported. The window works on values taken from the form, so what is shown and what
 * is taken can differ for a while. Each test, and each case of the event table, builds its own
 * harness, so no mark or selection carries over.
 */
#include "terminal/window/MainWindow.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "terminal/commands/TerminalCommands.h"
#include "terminal/link/SerialLink.h"
#include "terminal/window/ControlIds.h"
#include "tests/support/TerminalHarness.h"

namespace kolvasko {
namespace {

using Terminal = testing::TerminalHarness;

TEST(MainWindowStartUp, WithoutPorts) {
  Terminal t;
  EXPECT_EQ(t.form.title, "Wendrixプログラマ  ");
  EXPECT_EQ(t.window.Modified(), 0);
  EXPECT_EQ(t.form.shown.Text(kIdGainGyP), "10.0000");
  // With no ports the selection is -1, yet the write and read buttons stay enabled.
  EXPECT_EQ(t.form.shown.portIndex, -1);
  for (int id : {kIdWrite, kIdRead, kIdDefaults, kIdPortCombo})
    EXPECT_TRUE(t.form.ControlEnabled(id));
  EXPECT_FALSE(t.form.ControlEnabled(kIdGraphButton));
  EXPECT_FALSE(t.form.ControlEnabled(kIdRouteInfrared));
  EXPECT_FALSE(t.form.ControlEnabled(kIdChannelCombo));
  EXPECT_EQ(t.link.Port(), nullptr);
}

TEST(MainWindowStartUp, WithPortsSelectsTheFirst) {
  Terminal t({"/dev/ttyUSB1", "/dev/ttyS0"});
  EXPECT_EQ(t.form.shown.portIndex, 0);
  // SelectedPortName is asked only after the form's values are taken; until then a choice exists
  // just on the form.
  t.window.TakeFormValues();
  EXPECT_EQ(t.window.SelectedPortName(), "/dev/ttyUSB1");
}

// The title is a fixed text with two trailing spaces, the file name without its folder, and "*"
// for a nonzero mark. Both "/" and "\" end a folder, so "C:\tools\a.TXT" gives "a.TXT".
TEST(MainWindowTitle, NameOfTheCurrentFileAndMark) {
  EXPECT_EQ(MainWindow::Title("", 0), "Wendrixプログラマ  ");
  EXPECT_EQ(MainWindow::Title("", 1), "Wendrixプログラマ  *");
  EXPECT_EQ(MainWindow::Title("/home/u/params.txt", 1), "Wendrixプログラマ  params.txt*");
  EXPECT_EQ(MainWindow::Title("C:\\tools\\a.TXT", 0), "Wendrixプログラマ  a.TXT");
  EXPECT_EQ(MainWindow::Title("plain.txt", 0), "Wendrixプログラマ  plain.txt");
}

TEST(ModifiedMark, EventsOfTheMainWindow) {
  const struct {
    const char* event;
    // A plain function pointer: the lambdas capture nothing and reach state only through the
    // Terminal passed in.
    void (*act)(Terminal&);
    int mark;
  } cases[] = {
      {"edit", [](Terminal& t) { t.commands.UserEdited(); }, 1},
      {"mode radio", [](Terminal& t) { t.commands.ModeRadioToggled(1); }, 1},
      {"graph check", [](Terminal& t) { t.commands.GraphCheckToggled(); }, 1},
      {"defaults button", [](Terminal& t) { t.commands.Command(kIdDefaults); }, 1},
      {"defaults menu", [](Terminal& t) { t.commands.Command(kMenuDefaults); }, 1},
      {"port list drop-down", [](Terminal& t) { t.commands.PortListDropDown(); }, 0},
      {"unknown command", [](Terminal& t) { t.commands.Command(12345); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    Terminal t({"/dev/pts/7"});
    c.act(t);
    EXPECT_EQ(t.window.Modified(), c.mark);
    EXPECT_EQ(t.form.title, MainWindow::Title("", c.mark));
  }
}

// The graph button depends on two things, the check and whether an operation is running, so the
// test changes one while holding the other. The firmware menu stays enabled throughout.
TEST(ControlStates, GraphButtonFollowsTheCheckOutsideOperations) {
  Terminal t({"/dev/pts/7"});
  t.form.shown.graphDisplayCheck = 1;
  t.commands.GraphCheckToggled();
  EXPECT_TRUE(t.form.ControlEnabled(kIdGraphButton));
  t.window.EnableOperationControls(false);
  for (int id : kOperationControlIds) EXPECT_FALSE(t.form.ControlEnabled(id)) << id;
  for (int id : kPortMenuIds) EXPECT_FALSE(t.form.ControlEnabled(id)) << id;
  EXPECT_TRUE(t.form.ControlEnabled(kMenuFirmware));
  t.commands.GraphCheckToggled();  // during an operation the button waits for its end
  EXPECT_FALSE(t.form.ControlEnabled(kIdGraphButton));
  // The check is still set when the operation ends here; the last lines repeat the call with it
  // clear.
  t.window.EnableOperationControls(true);
  for (int id : kOperationControlIds) EXPECT_TRUE(t.form.ControlEnabled(id)) << id;
  for (int id : kPortMenuIds) EXPECT_TRUE(t.form.ControlEnabled(id)) << id;

  t.form.shown.graphDisplayCheck = 0;
  t.commands.GraphCheckToggled();
  EXPECT_FALSE(t.form.ControlEnabled(kIdGraphButton));
  t.window.EnableOperationControls(true);  // leaves 1019 alone while the check is clear
  EXPECT_FALSE(t.form.ControlEnabled(kIdGraphButton));
}

TEST(Defaults, RestoreTheFormAndMark) {
  Terminal t;
  t.form.shown.Text(kIdGainGyP) = "3";
  t.form.shown.modeRadio = 1;
  t.commands.Command(kIdDefaults);
  EXPECT_EQ(t.form.shown.Text(kIdGainGyP), "10.0000");
  EXPECT_EQ(t.form.shown.modeRadio, 0);
  // Restoring defaults counts as a change, so the mark is set just as for an edit.
  EXPECT_EQ(t.window.Modified(), 1);
}

// The list is rebuilt while the choice is kept by name: /dev/ttyUSB1 moves from index 1 to index
// 2, and keeping the index would silently select /dev/ttyUSB0. Other typed values must survive the
// rebuild too.
TEST(PortList, DropDownKeepsTheChosenPortByItsName) {
  Terminal t({"/dev/ttyUSB0", "/dev/ttyUSB1"});
  t.form.shown.portIndex = 1;             // chosen, not yet taken
  t.form.shown.Text(kIdGainGyP) = "7.5";  // typed, not yet taken
  t.portList = {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"};
  t.commands.PortListDropDown();
  EXPECT_EQ(t.form.PortEntry(t.form.shown.portIndex), "/dev/ttyUSB1");
  EXPECT_EQ(t.form.shown.Text(kIdGainGyP), "7.5");

  t.portList = {"/dev/ttyACM0", "/dev/ttyUSB0"};  // USB1 pulled out: the first port instead
  t.commands.PortListDropDown();
  EXPECT_EQ(t.form.shown.portIndex, 0);

  t.portList = {};
  t.commands.PortListDropDown();
  EXPECT_EQ(t.form.shown.portIndex, -1);
}

}  // namespace
}  // namespace kolvasko
