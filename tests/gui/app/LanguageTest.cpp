// Both programs' windows in each interface language: every text in that language, drawn with
// its glyphs, within the rectangle the dialog-unit layout gives its control.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <atomic>

#include "look/Language.h"
#include "platform/Translation.h"
#include "terminal/app/TerminalApp.h"
#include "terminal/liveview/GraphWindow.h"
#include "terminal/parameters/ParameterFields.h"
#include "terminal/text/TerminalStrings.h"
#include "tests/support/FakeForm.h"
#include "tests/support/FakeSerialPort.h"
#include "tests/support/GuiTestApp.h"
#include "writer/ProgressDialog.h"
#include "writer/WriterStrings.h"

namespace {

// One text the user reads, the font it is drawn in and the width it has (0: no limit).
struct ShownText {
  QString text;
  QFont font;
  int room = 0;
  QString where;
};

// The width a button's text is drawn in: beside a check box's or radio button's indicator up to
// the control's right edge, or inside a push button's frame, as the style lays them out.
int ButtonRoom(QAbstractButton* button) {
  if (qobject_cast<QPushButton*>(button) != nullptr) return button->width() - 4;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  const QStyle::SubElement contents = qobject_cast<QRadioButton*>(button) != nullptr
                                          ? QStyle::SE_RadioButtonContents
                                          : QStyle::SE_CheckBoxContents;
  return button->style()->subElementRect(contents, &option, button).width();
}

void Collect(QWidget& window, std::vector<ShownText>& out) {
  const QString name = window.metaObject()->className();
  out.push_back({window.windowTitle(), window.font(), 0, name + " title"});
  for (QWidget* w : window.findChildren<QWidget*>()) {
    const QString where = name + "/" + w->metaObject()->className() + " " + w->objectName();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      out.push_back({button->text(), button->font(), ButtonRoom(button), where});
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      for (const QString& line : label->text().split('\n')) {
        out.push_back({line, label->font(), label->width(), where});
      }
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      // The title sits on the frame, one character in from either end.
      out.push_back({group->title(), group->font(),
                     group->width() - 2 * group->fontMetrics().averageCharWidth(), where});
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // Less the drop-down arrow, about as wide as the box is high.
      for (int i = 0; i < combo->count(); ++i) {
        out.push_back({combo->itemText(i), combo->font(), combo->width() - combo->height(), where});
      }
    } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
      for (QAction* popup : bar->actions()) {
        out.push_back({popup->text(), bar->font(), 0, where});
        for (QAction* item : popup->menu()->actions()) {
          out.push_back({item->text(), popup->menu()->font(), 0, where});
        }
      }
    }
  }
}

bool DrawsEveryGlyph(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    for (const quint32 index : run.glyphIndexes()) {
      if (index == 0) return false;
    }
  }
  return true;
}

bool HasJapanese(const QString& text) {
  static const QRegularExpression japanese(
      "[\\x{3000}-\\x{30FF}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]");
  return japanese.match(text).hasMatch();
}

class Language : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    wendrix::testing::GuiTestApp();
    ASSERT_TRUE(wendrix::InstallInterfaceLanguage(GetParam()));
  }
  void TearDown() override { wendrix::InstallInterfaceLanguage("ja"); }
};

TEST_P(Language, EveryTextOfTheWindowsIsInItAndFitsItsControl) {
  wendrix::VirtualClock clock;
  wendrix::testing::FakeLine line(clock);
  wendrix::testing::FakePortOpener opener(line);
  kolvasko::testing::RecordingUi ui;
  kolvasko::TerminalApp terminal({.listPorts = [] { return std::vector<std::string>{}; },
                                  .programDir = "/opt/wendrix/",
                                  .ui = &ui,
                                  .opener = &opener,
                                  .clock = &clock});
  terminal.Initialize();
  terminal.Dialog().show();
  kolvasko::GraphWindow graphWindow(&terminal.Dialog());
  graphWindow.show();
  std::atomic<bool> abort{false};
  romburn::ProgressDialog writer(abort);
  writer.show();

  std::vector<ShownText> texts;
  Collect(terminal.Dialog(), texts);
  Collect(graphWindow, texts);
  Collect(writer, texts);
  // The writer's status line shows each status text in turn.
  for (const int id :
       {romburn::kStrStatusPreparing, romburn::kStrStatusSendingProgram,
        romburn::kStrStatusBurstFailed, romburn::kStrStatusNoAnswer, romburn::kStrStatusWrongAnswer,
        romburn::kStrStatusHandshakeDone, romburn::kStrStatusProgramRunning,
        romburn::kStrStatusProgramFailed, romburn::kStrStatusWriting}) {
    texts.push_back({QString::fromStdString(romburn::LoadResString(id)), writer.Status()->font(),
                     writer.Status()->width(), "writer status " + QString::number(id)});
  }
  ASSERT_GT(texts.size(), 100u);

  const bool english = GetParam() == "en";
  for (const ShownText& t : texts) {
    SCOPED_TRACE((t.where + ": " + t.text).toStdString());
    if (t.room > 0) {
      EXPECT_LE(QFontMetrics(t.font).horizontalAdvance(t.text), t.room);
    }
    EXPECT_TRUE(DrawsEveryGlyph(t.text, t.font));
    if (english) {
      EXPECT_FALSE(HasJapanese(t.text));
    }
  }
}

// The message boxes' texts and captions: every text of both string tables.
TEST_P(Language, EveryMessageIsInIt) {
  std::vector<std::string> texts;
  for (int id = 0; id < 300; ++id) {
    if (!kolvasko::Text(id).empty()) texts.push_back(kolvasko::Text(id));
    if (!romburn::LoadResString(id).empty()) texts.push_back(romburn::LoadResString(id));
  }
  texts.push_back(romburn::Text(romburn::kNoPortText));
  texts.push_back(romburn::ReadFailedText("/dev/ttyUSB0"));
  texts.push_back(romburn::StepErrorText(romburn::kStrKindVerify, 0x105, 10, 0x3c, 0x3d));
  ASSERT_GT(texts.size(), 40u);
  const bool english = GetParam() == "en";
  for (const std::string& text : texts) {
    EXPECT_EQ(HasJapanese(QString::fromStdString(text)), !english && text != "Flashmoth") << text;
  }
  if (english) {
    EXPECT_EQ(romburn::StepErrorText(romburn::kStrKindVerify, 0x105, 10, 0x3c, 0x3d),
              "The firmware update failed.\r\nVerify error Addr:0x000105 step:10 (3c:3d)");
  }
}

// Qt's own dialogs and buttons speak the same language: Japanese from Qt's translations, English
// without them.
TEST_P(Language, QtsOwnButtonsAreInIt) {
  QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::Cancel);
  const QString yes = box.button(QDialogButtonBox::Yes)->text();
  if (GetParam() == "en") {
    EXPECT_EQ(yes, "&Yes");
  } else {
    EXPECT_TRUE(HasJapanese(yes)) << yes.toStdString();
  }
  EXPECT_EQ(wendrix::InterfaceLanguage(), GetParam());
}

std::string LanguageName(const ::testing::TestParamInfo<std::string>& param) { return param.param; }

INSTANTIATE_TEST_SUITE_P(Both, Language, ::testing::Values("ja", "en"), LanguageName);

TEST(InterfaceLanguage, OnlyJapaneseAndEnglishAreKnown) {
  wendrix::testing::GuiTestApp();
  EXPECT_FALSE(wendrix::InstallInterfaceLanguage("de"));
  EXPECT_FALSE(wendrix::InstallInterfaceLanguage(""));
  EXPECT_EQ(wendrix::InterfaceLanguage(), "ja");
}

// The English text each parameter field's row gives is the translation the English interface
// shows beside its edit: the translation source agrees with the field table.
TEST(ParameterFields, EachLabelsEnglishTextIsItsTranslation) {
  wendrix::testing::GuiTestApp();
  ASSERT_TRUE(wendrix::InstallInterfaceLanguage("en"));
  int labels = 0;
  for (const kolvasko::ParameterField& field : kolvasko::kParameterFields) {
    if (field.label == nullptr) continue;
    ++labels;
    EXPECT_EQ(wendrix::Translated("Kolvasko", field.label), field.englishText) << field.key;
  }
  EXPECT_GT(labels, 0);
  wendrix::InstallInterfaceLanguage("ja");
}

}  // namespace
