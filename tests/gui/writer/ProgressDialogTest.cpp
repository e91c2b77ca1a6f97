/*
 * Checks the progress dialog first alone, then driven by the real write worker against a simulated
 * board. Each packet the worker writes reaches the line's onWrite hook, which feeds the board and
 * returns its answer, so a test can act in the middle of a transfer. Closing the dialog raises an
 * abort flag shared with the worker. The tests then compare the outcome, the blocks the board
 * received and the recorded messages, all read after the run has returned.
 */
#include "writer/ProgressDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextLayout>
#include <functional>
#include <vector>

#include "look/Fonts.h"
#include "sim/SRecords.h"
#include "sim/SimTransferProgram.h"
#include "sim/VirtualBoard.h"
#include "tests/support/FakeSerialPort.h"
#include "tests/support/TempDir.h"
#include "writer/DialogProgress.h"
#include "writer/WriteWorker.h"
#include "writer/WriterSession.h"
#include "writer/WriterStrings.h"

namespace romburn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores each message and returns at once, so a run never waits for somebody to dismiss a box.
class RecordingPresenter final : public MessagePresenter {
 public:
  struct Shown {
    // Only whether an owner was given is kept, so no widget pointer outlives its dialog here.
    bool owned;
    std::string text;
    MessageIcon icon;
    std::string detail;
  };
  void Show(QWidget* owner, const std::string& text, MessageIcon icon,
            const std::string& detail) override {
    shown.push_back({owner != nullptr, text, icon, detail});
  }
  std::vector<Shown> shown;
};

// True when every character of `text` has a glyph in the widget's font (or its fallback).
bool HasAllGlyphs(const QWidget& widget, const QString& text) {
  // Glyph runs exist only once a line has been laid out between beginLayout and endLayout. Empty
  // text yields no runs and passes.
  QTextLayout layout(text, widget.font());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    for (const quint32 glyph : run.glyphIndexes()) {
      // Index 0 is the font's missing-glyph entry.
      if (glyph == 0) return false;
    }
  }
  return true;
}

TEST(ProgressDialog, ControlsAndTexts) {
  std::atomic<bool> abort{false};
  ProgressDialog dialog(abort);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "ファームウェアの書き換え");
  auto* status = dialog.findChild<QLabel*>("1039");
  auto* bar = dialog.findChild<QProgressBar*>("1040");
  auto* button = dialog.findChild<QPushButton*>("1141");
  ASSERT_NE(status, nullptr);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(status->text().toStdString(), "CPUボードにプログラムデータの書き込み中...");
  EXPECT_EQ(button->text().toStdString(), "中断");
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->value(), 0);
  // Laid out like the template: status above the bar, the button at the right below, all inside.
  for (QWidget* w : std::vector<QWidget*>{status, bar, button}) {
    EXPECT_TRUE(dialog.rect().contains(w->geometry())) << w->objectName().toStdString();
  }
  // QRect::bottom() is the last row inside the rectangle, so a strict comparison means the two
  // widgets share no row.
  EXPECT_LT(status->geometry().bottom(), bar->geometry().top());
  EXPECT_LT(bar->geometry().bottom(), button->geometry().top());
  EXPECT_EQ(status->geometry().left(), bar->geometry().left());
  EXPECT_EQ(button->geometry().right(), bar->geometry().right());
  EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
  for (const QString& text : {status->text(), button->text(), dialog.windowTitle(),
                              QString::fromStdString(LoadResString(kStrStatusWriting))}) {
    EXPECT_TRUE(HasAllGlyphs(dialog, text)) << text.toStdString();
  }
  EXPECT_FALSE(abort);
}

// The whole dialog with the real worker on a fake line to the virtual board. `closeDialog` is
// called on the dialog's thread while the board receives the second block of the write phase.
struct Session {
  explicit Session(std::function<void(ProgressDialog&)> closeDialog)
      : line(clock), opener(line), board({}), dialog(abort), progress(dialog, presenter, abort) {
    // The hook captures this, so a Session must stay where it was constructed.
    line.onWrite = [this, closeDialog](std::span<const std::uint8_t> bytes) {
      Bytes answer;
      board.Receive(opener.lastSettings.baudRate, bytes, clock.NowMs(), answer);
      // The size and speed tests come before ++blocks, so only 128-byte writes at 115200 are
      // counted, and the equality holds once per session. The board already has the second block
      // here, but its answer is sent only after the close.
      if (opener.lastSettings.baudRate == 115200 && bytes.size() == 128 && ++blocks == 2) {
        RunOnThreadOf(dialog, [this, closeDialog] { closeDialog(dialog); });
        // Read straight after the call: the tests need the close handler to have finished by now,
        // not merely to be queued.
        abortSeenAtClose = abort;
      }
      line.Send(answer);
    };
    // 0x800 bytes make sixteen blocks of 128, so a close at the second leaves most of the image
    // unsent.
    Bytes firmware(0x800);
    for (std::size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<std::uint8_t>(i);
    job = {"/dev/ttyS0", dir.Write("fw.mot", wendrix::sim::MakeSRecords(0, firmware, 1, 32, "")),
           dir.Write("write.mot", wendrix::sim::SimTransferProgramMot())};
  }

  void Run() {
    RunProgressDialog(dialog, progress,
                      [this] { outcome = WriteWorker(job, opener, clock, progress); });
  }

  // Declaration order is construction order: the line needs the clock, the opener the line, the
  // dialog the abort flag, and progress needs dialog, presenter and flag. Destruction runs in
  // reverse, so each user goes before what it refers to.
  wendrix::VirtualClock clock;
  wendrix::testing::FakeLine line;
  wendrix::testing::FakePortOpener opener;
  wendrix::sim::VirtualBoard board;
  wendrix::testing::TempDir dir;
  WriteJob job;
  std::atomic<bool> abort{false};
  RecordingPresenter presenter;
  ProgressDialog dialog;
  DialogProgress progress;
  int blocks = 0;
  bool abortSeenAtClose = false;
  // Starts as Failed, so Finished or Aborted can only come from the worker's return value.
  WriteOutcome outcome = WriteOutcome::Failed;
};

TEST(ProgressDialog, ClosingDuringTheWriteAbortsAfterTheBlock) {
  const std::vector<std::pair<const char*, std::function<void(ProgressDialog&)>>> means = {
      {"Esc",
       [](ProgressDialog& d) {
         // Sent directly to the dialog, so the result does not depend on which widget has keyboard
         // focus.
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &escape);
       }},
      {"button 中断", [](ProgressDialog& d) { d.findChild<QPushButton*>("1141")->click(); }},
      {"close box", [](ProgressDialog& d) { d.close(); }},
  };
  for (const auto& [name, closeDialog] : means) {
    SCOPED_TRACE(name);
    // A fresh session for each way of closing, because the abort flag, block count and board
    // contents carry over.
    Session s(closeDialog);
    s.Run();
    EXPECT_TRUE(s.abortSeenAtClose);
    EXPECT_FALSE(s.dialog.isVisible());
    EXPECT_EQ(s.outcome, WriteOutcome::Aborted);
    // Blocks start at 0 and 0x80 (128): the one in progress at the close is completed, and a third
    // at 0x100 is never started.
    EXPECT_EQ(s.board.BlockWrites(), (std::vector<std::uint32_t>{0, 0x80}));
    ASSERT_EQ(s.presenter.shown.size(), 2u);
    EXPECT_EQ(s.presenter.shown[0].text, LoadResString(kStrEnterBootMode));
    EXPECT_TRUE(s.presenter.shown[0].owned);
    EXPECT_EQ(s.presenter.shown[1].text, LoadResString(kStrWriteAborted));
    EXPECT_EQ(s.presenter.shown[1].icon, MessageIcon::Warning);
    EXPECT_FALSE(s.presenter.shown[1].owned);
    // An aborted run must still close the port as often as it opened it.
    EXPECT_EQ(s.line.opens, s.line.closes);
  }
}

TEST(ProgressDialog, FollowsTheWorkerToTheEnd) {
  // The empty handler is still called at the second block but leaves the flag false, so the
  // transfer continues.
  Session s([](ProgressDialog&) {});
  std::vector<int> seen;
  // Connected before Run, since values emitted earlier would be missed.
  QObject::connect(s.dialog.Progress(), &QProgressBar::valueChanged,
                   [&seen](int v) { seen.push_back(v); });
  s.Run();
  EXPECT_EQ(s.outcome, WriteOutcome::Finished);
  EXPECT_FALSE(s.dialog.isVisible());
  EXPECT_EQ(s.dialog.Status()->text().toStdString(), LoadResString(kStrStatusWriting));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(s.presenter.shown.back().text, LoadResString(kStrWriteFinished));
  EXPECT_FALSE(s.presenter.shown.back().owned);
}

// The message keeps its text; the next step for the user comes below it.
TEST(ProgressDialog, AFailureShowsItsHintBelowItsMessage) {
  Session s([](ProgressDialog&) {});
  // A copy, not a reference: the hook is replaced next, and a reference would make the new one
  // call itself.
  const auto answer = s.line.onWrite;
  s.line.onWrite = [&](std::span<const std::uint8_t> bytes) {
    // The first firmware block is answered with 0xFF and never reaches the board or the block
    // counter. Earlier traffic still goes through the original hook, so the run gets as far as the
    // write phase.
    if (s.opener.lastSettings.baudRate == 115200 && bytes.size() == 128) {
      const std::uint8_t refused = 0xFF;
      s.line.Send(std::span(&refused, 1));
      return;
    }
    answer(bytes);
  };
  s.Run();
  EXPECT_EQ(s.outcome, WriteOutcome::Failed);
  ASSERT_EQ(s.presenter.shown.size(), 2u);
  EXPECT_EQ(s.presenter.shown[0].detail, "");
  EXPECT_EQ(s.presenter.shown[1].text, StepErrorText(kStrKindReceive, 0, 5, 0, 0));
  EXPECT_EQ(s.presenter.shown[1].detail, LoadResString(kStrHintRewriteInBootMode));
}

}  // namespace
}  // namespace romburn

int main(int argc, char** argv) {
  // Widgets need a QApplication, so it is created before the tests run and lives until they have
  // all returned.
  QApplication app(argc, argv);
  // Installed before any dialog exists, so the glyph check sees the substituted fonts.
  wendrix::InstallJapaneseFontSubstitutions();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
