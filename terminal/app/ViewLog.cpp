/*
 * Appends a plain-text account of the terminal's boxes and main window to a file, so that a script
 * can follow the window from outside. LoggedUiServices writes a line for each box, question or
 * file dialog and returns a ready answer without waiting. ReportToViewLog ties Report to the event
 * loop, the push buttons and the menu bar, and Report describes the visible controls and the menu
 * titles. The two share only the file, opened for appending at each write.
 */
#include "terminal/app/ViewLog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <fstream>

#include "terminal/app/MainDialog.h"
#include "terminal/window/ControlIds.h"

namespace kolvasko {
namespace {

// The file is opened and closed for each line, so a reader can see the line once the call returns.
// Binary mode keeps the line end a bare LF on Windows too.
void Append(const std::string& path, const std::string& line) {
  std::ofstream(path, std::ios::app | std::ios::binary) << line << "\n";
}

// Characters of `text` that no font can draw in `font` (Qt's fallback included): glyph 0.
int MissingGlyphs(const QString& text, const QFont& font) {
  if (text.isEmpty()) return 0;
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  int missing = 0;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    for (const quint32 glyph : run.glyphIndexes()) {
      if (glyph == 0) ++missing;
    }
  }
  return missing;
}

QString ShownText(const QWidget* widget) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
  return {};
}

// A button at 10,20 of 80 by 24 pixels, centred on the screen at 350,212, gives
// "control|QPushButton|10,20,80,24|350,212|0|OK". The text comes last, so a "|" inside it leaves
// the earlier fields in place.
std::string ControlLine(const char* className, const QRect& rect, const QPoint& centre,
                        const QString& text, const QFont& font) {
  return std::string("control|") + className + "|" + std::to_string(rect.x()) + "," +
         std::to_string(rect.y()) + "," + std::to_string(rect.width()) + "," +
         std::to_string(rect.height()) + "|" + std::to_string(centre.x()) + "," +
         std::to_string(centre.y()) + "|" + std::to_string(MissingGlyphs(text, font)) + "|" +
         ViewLogField(text.toStdString());
}

void Report(const MainDialog& dialog, const std::string& path) {
  std::string report = "window|" + ViewLogField(dialog.windowTitle().toStdString()) + "\n";
  // The parent of one known control is the area whose direct children are listed; geometry() below
  // is relative to it.
  const QWidget* area = dialog.Control(kIdRead)->parentWidget();
  // In the order the window made them, which is the same on every platform.
  for (const QWidget* w : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->isVisible()) continue;
    const QPoint centre = w->mapToGlobal(w->rect().center());
    report +=
        ControlLine(w->metaObject()->className(), w->geometry(), centre, ShownText(w), w->font()) +
        "\n";
  }
  const QMenuBar* bar = dialog.MenuBar();
  for (QAction* action : bar->actions()) {
    const QRect rect = bar->actionGeometry(action);
    report +=
        ControlLine("menu", rect, bar->mapToGlobal(rect.center()), action->text(), bar->font()) +
        "\n";
  }
  // The report already ends with a line end, so it does not go through Append, which would add an
  // empty line.
  std::ofstream(path, std::ios::app | std::ios::binary) << report;
}

}  // namespace

std::string ViewLogField(const std::string& text) {
  std::string field;
  for (const char c : text) {
    if (c == '\r') {
      field += "\\r";
    } else if (c == '\n') {
      field += "\\n";
    } else {
      field += c;
    }
  }
  return field;
}

void LoggedUiServices::ShowMessage(const std::string& text, const std::string& caption,
                                   MessageIcon) {
  Append(path_, "message|" + ViewLogField(caption) + "|" + ViewLogField(text));
}

bool LoggedUiServices::AskYesNo(const std::string& text, const std::string& caption, MessageIcon) {
  Append(path_, "question|" + ViewLogField(caption) + "|" + ViewLogField(text));
  // With this answer UpdateFirmwareKeepingGains goes on to the restore at once.
  return true;
}

std::optional<std::string> LoggedUiServices::ChooseFile(const FileDialogRequest& request) {
  std::string chosen = fileChoice_;
  // An empty choice means cancel and must stay empty, so it is not completed to a file name.
  if (!chosen.empty() && request.completeName) chosen = request.completeName(chosen);
  Append(path_, "file|" + ViewLogField(request.title) + "|" + ViewLogField(chosen));
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

void ReportToViewLog(MainDialog& dialog, const std::string& path) {
  // main calls this before it shows the dialog, while isVisible() is still false for the controls;
  // the zero timer holds the first report back until the event loop runs.
  QTimer::singleShot(0, &dialog, [&dialog, path] { Report(dialog, path); });
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    QObject::connect(button, &QPushButton::clicked, &dialog,
                     [&dialog, path] { Report(dialog, path); });
  }
  QObject::connect(dialog.MenuBar(), &QMenuBar::triggered, &dialog,
                   [&dialog, path] { Report(dialog, path); });
}

}  // namespace kolvasko
