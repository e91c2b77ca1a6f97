/*
 * Builds the fixed-size main dialog from tables in dialog units and moves values between its
 * controls and StoredValues. The constructor only creates the widgets and files them by id in two
 * maps, one for controls and one for menu items; Bind must follow before a user's action reaches
 * TerminalCommands. ReadControls and WriteControls are the two directions of the value exchange
 * and share its conventions, such as -1 for no choice. While values are being written,
 * showingValues_ is set, so that the toggles this causes are not reported as the user's.
 */
#include "terminal/app/MainDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "look/DialogUnits.h"
#include "look/Fonts.h"
#include "look/Icons.h"
#include "platform/Translation.h"
#include "terminal/commands/TerminalCommands.h"
#include "terminal/parameters/ParameterFields.h"
#include "terminal/telemetry/TelemetryChannel.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/ControlIds.h"

namespace kolvasko {
namespace {

using wendrix::DialogFont;
using wendrix::FitButtonText;

// The layout of the main dialog, in dialog units at the scale of its font.
constexpr wendrix::DialogUnits kUnits;

// Client size of the main dialog in dialog units.
constexpr int kClientWidthDu = 331;
constexpr int kClientHeightDu = 282;
// The visible height of a drop-down combo box; the template's height is its list's.
constexpr int kComboHeightDu = 14;

// A text of the dialog (a static text or a group box's title) and its rectangle in dialog units.
struct PlacedText {
  // The Japanese source text, which also serves as the lookup key: Tr fetches the shown language
  // when the control is built, so the tables can stay constexpr.
  const char* text;
  int x, y, w, h;
};

// Static texts of the main dialog besides the parameter fields' labels. Their widths are what
// fits before the next control.
constexpr PlacedText kLabels[] = {
    {WENDRIX_TEXT("Kolvasko", "COMポート"), 25, 19, 50, 8},
    {WENDRIX_TEXT("Kolvasko", "モード"), 26, 51, 30, 8},
    {WENDRIX_TEXT("Kolvasko", "比例（P)"), 184, 180, 37, 14},
    {WENDRIX_TEXT("Kolvasko", "微分（D）"), 184, 197, 37, 14},
    {WENDRIX_TEXT("Kolvasko", "ライントレースセンサ感度"), 184, 157, 130, 8},
    {WENDRIX_TEXT("Kolvasko", "内側"), 222, 170, 24, 8},
    {WENDRIX_TEXT("Kolvasko", "外側"), 277, 170, 24, 8},
};

constexpr PlacedText kGroups[] = {
    {WENDRIX_TEXT("Kolvasko", "モード"), 7, 35, 315, 31},
    {WENDRIX_TEXT("Kolvasko", "ジャイロゲイン"), 7, 71, 163, 73},
    {WENDRIX_TEXT("Kolvasko", "エンコーダゲイン"), 176, 71, 146, 53},
    {WENDRIX_TEXT("Kolvasko", "設定"), 7, 148, 315, 70},
    {WENDRIX_TEXT("Kolvasko", "グラフ設定"), 7, 222, 315, 53},
};

// The parameter fields shown in edits, in the keyboard order.
std::vector<const ParameterField*> EditFieldsInTabOrder() {
  std::vector<const ParameterField*> fields;
  for (const ParameterField& field : kParameterFields) {
    if (field.control == FormControl::Edit) fields.push_back(&field);
  }
  // Sorts pointers and not the fields, so kParameterFields keeps its own order for whoever else
  // walks it.
  std::sort(fields.begin(), fields.end(), [](const ParameterField* a, const ParameterField* b) {
    return a->place.tab < b->place.tab;
  });
  return fields;
}

// A push button. Its id is both its key in controls_ and the command number that Bind sends on a
// click. Bind has its own list of button ids, so a button added to the table needs an entry there
// too.
struct ButtonSpec {
  int id;
  const char* text;
  int x, y, w, h;
};

constexpr ButtonSpec kButtons[] = {
    {kIdRead, WENDRIX_TEXT("Kolvasko", "読み込み"), 168, 7, 50, 14},
    {kIdWrite, WENDRIX_TEXT("Kolvasko", "書込み"), 220, 7, 50, 14},
    {kIdDefaults, WENDRIX_TEXT("Kolvasko", "初期値"), 272, 7, 50, 14},
    {kIdGraphButton, WENDRIX_TEXT("Kolvasko", "グラフ表示"), 10, 235, 49, 15},
    {kIdBrowse, WENDRIX_TEXT("Kolvasko", "参照..."), 291, 257, 28, 15},
};

// A text of the window in the language shown.
QString Tr(const char* japanese) {
  return QString::fromStdString(wendrix::Translated("Kolvasko", japanese));
}

// Hands the widget back with its own type, so that creating, placing and storing it fit in one
// expression.
template <typename Widget>
Widget* Place(Widget* widget, QRect rect) {
  widget->setGeometry(rect);
  return widget;
}

void SetGroupIndex(QButtonGroup* group, int index) {
  // An exclusive group cannot uncheck its last button: index -1 checks none.
  group->setExclusive(false);
  // With the ids 0 and 1, index 1 unchecks the first button and checks the second, and -1 matches
  // neither. Each change emits idToggled, so WriteControls calls this with showingValues_ set.
  for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == index);
  group->setExclusive(true);
}

}  // namespace

// The callback runs before the list opens, so entries it replaces are already the ones shown. It
// is empty until Bind sets it, and calling an empty std::function would throw.
void PortComboBox::showPopup() {
  if (aboutToDropDown) aboutToDropDown();
  QComboBox::showPopup();
}

MainDialog::MainDialog(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(Tr(WENDRIX_TEXT("Kolvasko", "Wendrixプログラマ")));
  setWindowIcon(wendrix::RobotIcon());
  setFont(DialogFont());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  menuBar_ = new QMenuBar(this);
  menuBar_->setFont(DialogFont());
  layout->setMenuBar(menuBar_);
  auto* area = new QWidget(this);
  const QRect client = kUnits.Rect(0, 0, kClientWidthDu, kClientHeightDu);
  area->setFixedSize(client.size());
  layout->addWidget(area);
  // The dialog takes the size its layout asks for, the menu bar plus the fixed area, and the user
  // cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  BuildControls(area);
  BuildMenu();
}

// Every widget here is a child of the area, which deletes it; controls_ and the named members only
// point to them. Creation order matters twice: later siblings are stacked above earlier ones, and
// Qt's default Tab order follows it.
void MainDialog::BuildControls(QWidget* area) {
  // Group boxes first, so the controls inside them are stacked above.
  for (const PlacedText& g : kGroups) {
    Place(new QGroupBox(Tr(g.text), area), kUnits.Rect(g.x, g.y, g.w, g.h));
  }
  for (const PlacedText& l : kLabels) {
    auto* label = Place(new QLabel(Tr(l.text), area), kUnits.Rect(l.x, l.y, l.w, l.h));
    // Labels taller than one 8-unit line are centred in their rectangle: the 14-unit 比例 label is
    // centred, the 8-unit モード label stays at the top.
    label->setAlignment(Qt::AlignLeft | (l.h > 8 ? Qt::AlignVCenter : Qt::AlignTop));
  }

  // Wider than a "com3" list needs: Linux device paths such as /dev/ttyUSB0 are longer. It
  // still ends well before the read button.
  portCombo_ = Place(new PortComboBox(area), kUnits.Rect(78, 16, 86, kComboHeightDu));
  portCombo_->setEditable(true);
  // Without this, Enter in the edit would add the typed text to the list. ReadControls would then
  // find it as an entry and no longer report it as a typed path.
  portCombo_->setInsertPolicy(QComboBox::NoInsert);
  controls_[kIdPortCombo] = portCombo_;

  for (const ButtonSpec& b : kButtons) {
    auto* button = Place(new QPushButton(Tr(b.text), area), kUnits.Rect(b.x, b.y, b.w, b.h));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press one
    // of them.
    button->setAutoDefault(false);
    button->setDefault(false);
    controls_[b.id] = button;
  }

  progress_ = Place(new QProgressBar(area), kUnits.Rect(168, 23, 153, 13));
  progress_->setTextVisible(false);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  controls_[kIdProgress] = progress_;

  modeGroup_ = new QButtonGroup(this);
  auto* normal = Place(new QRadioButton(Tr(WENDRIX_TEXT("Kolvasko", "通常")), area),
                       kUnits.Rect(58, 49, 30, 10));
  auto* lineTrace = Place(new QRadioButton(Tr(WENDRIX_TEXT("Kolvasko", "ライントレース")), area),
                          kUnits.Rect(90, 49, 51, 10));
  // The ids 0 and 1 are the values kept in StoredValues::modeRadio and passed to ModeRadioToggled,
  // so they must not be swapped.
  modeGroup_->addButton(normal, 0);
  modeGroup_->addButton(lineTrace, 1);
  controls_[kIdModeNormal] = normal;
  controls_[kIdModeLineTrace] = lineTrace;

  FitButtonText(lineTrace);

  graphCheck_ = Place(new QCheckBox(Tr(WENDRIX_TEXT("Kolvasko", "グラフ表示")), area),
                      kUnits.Rect(147, 49, 44, 10));
  FitButtonText(graphCheck_);
  controls_[kIdGraphCheck] = graphCheck_;

  // Creating the edits in sorted order is what gives them their keyboard order; no explicit tab
  // order is set.
  for (const ParameterField* field : EditFieldsInTabOrder()) {
    const FormPlace& p = field->place;
    if (field->label != nullptr) {
      auto* label =
          Place(new QLabel(Tr(field->label), area), kUnits.Rect(p.labelX, p.y, p.labelW, p.h));
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    auto* edit = Place(new QLineEdit(area), kUnits.Rect(p.x, p.y, p.w, p.h));
    edit->setAlignment(p.rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                                      : Qt::AlignLeft | Qt::AlignVCenter);
    // Bind, ReadControls and WriteControls fetch these through kEditIds and cast them to QLineEdit
    // unchecked. Every id in kEditIds therefore needs an Edit field in the table; a missing one
    // would give a null pointer.
    controls_[field->controlId] = edit;
  }

  routeGroup_ = new QButtonGroup(this);
  auto* usb = Place(new QRadioButton("USB", area), kUnits.Rect(70, 235, 29, 10));
  auto* infrared = Place(new QRadioButton(Tr(WENDRIX_TEXT("Kolvasko", "赤外線")), area),
                         kUnits.Rect(122, 234, 37, 10));
  infrared->setEnabled(false);  // changed only by showing a GainSet
  routeGroup_->addButton(usb, 0);
  routeGroup_->addButton(infrared, 1);
  controls_[kIdRouteUsb] = usb;
  controls_[kIdRouteInfrared] = infrared;

  channelCombo_ = Place(new QComboBox(area), kUnits.Rect(163, 233, 59, kComboHeightDu));
  // The combo's index is the position within kComboChannels, not the channel number, and that
  // position is what StoredValues::channelIndex holds.
  for (const int channel : kComboChannels) {
    channelCombo_->addItem(Tr(kChannels[static_cast<std::size_t>(channel)].comboLabel));
  }
  channelCombo_->setEnabled(false);
  controls_[kIdChannelCombo] = channelCombo_;

  fileOutputCheck_ = Place(new QCheckBox(Tr(WENDRIX_TEXT("Kolvasko", "ファイル出力")), area),
                           kUnits.Rect(66, 257, 45, 15));
  FitButtonText(fileOutputCheck_);
  controls_[kIdFileOutput] = fileOutputCheck_;

  logPath_ = Place(new QLineEdit(area), kUnits.Rect(115, 257, 174, 15));
  logPath_->setReadOnly(true);
  logPath_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  controls_[kIdLogPath] = logPath_;
}

// Fills the menu bar from a table of popups, then adds the two extra items to the settings menu.
// Each action carries its id as data, which lets Bind serve the whole bar with one connection, and
// is also filed in menuItems_ for enabling and disabling.
void MainDialog::BuildMenu() {
  struct Item {
    int id;
    QString text;
  };
  struct Popup {
    const char* title;
    std::vector<Item> items;
  };
  const Popup popups[] = {
      {WENDRIX_TEXT("Kolvasko", "ファイル"),
       {{kMenuOpenFile, Tr(WENDRIX_TEXT("Kolvasko", "ファイルを開く"))},
        {kMenuSaveFileAs, Tr(WENDRIX_TEXT("Kolvasko", "ファイルへ保存"))},
        {kMenuSaveFile, Tr(WENDRIX_TEXT("Kolvasko", "上書保存"))}}},
      {WENDRIX_TEXT("Kolvasko", "設定"),
       {{kMenuReadRom, Tr(WENDRIX_TEXT("Kolvasko", "ROMから読込み"))},
        {kMenuWriteRom, Tr(WENDRIX_TEXT("Kolvasko", "ROMへ書込み"))},
        {kMenuDefaults, Tr(WENDRIX_TEXT("Kolvasko", "初期値へ戻す"))}}},
      {WENDRIX_TEXT("Kolvasko", "ヘルプ"),
       {{kMenuFirmware, Tr(WENDRIX_TEXT("Kolvasko", "ファームウェアの書き換え"))},
        // An addition beside "ファームウェアの書き換え", which stays as it is.
        {kMenuFirmwareKeepGains, QString::fromStdString(Text(kStrFirmwareKeepGains))},
        // The about item that the window's system menu carries on other desktops.
        {kMenuAbout, QString::fromStdString(Text(kStrAbout))}}},
  };
  QMenu* settingsMenu = nullptr;
  for (const Popup& popup : popups) {
    QMenu* menu = menuBar_->addMenu(Tr(popup.title));
    // Popups are recognised by the id of their first item, since titles change with the language.
    // kMenuReadRom and kMenuFirmware must stay first in theirs: otherwise settingsMenu or
    // helpMenu_ stays null, and the code that uses it fails.
    if (popup.items.front().id == kMenuReadRom) settingsMenu = menu;
    if (popup.items.front().id == kMenuFirmware) helpMenu_ = menu;
    menu->setFont(DialogFont());  // a popup is a window of its own and inherits no font
    for (const Item& item : popup.items) {
      QAction* action = menu->addAction(item.text);
      action->setData(item.id);
      menuItems_[item.id] = action;
    }
  }
  // An addition after the 設定 menu's own items; unchecked at every start.
  liveTuning_ = settingsMenu->addAction(QString::fromStdString(Text(kStrLiveTuning)));
  liveTuning_->setCheckable(true);
  liveTuning_->setChecked(false);
  liveTuning_->setData(kMenuLiveTuning);
  menuItems_[kMenuLiveTuning] = liveTuning_;
  QAction* history = settingsMenu->addAction(QString::fromStdString(Text(kStrHistory)));
  history->setData(kMenuHistory);
  menuItems_[kMenuHistory] = history;
}

// Call this once: a second call would connect everything again and deliver each event twice. The
// lambdas and closeEvent keep a plain pointer, so the commands must live as long as the dialog can
// still send events.
void MainDialog::Bind(TerminalCommands& commands) {
  commands_ = &commands;
  TerminalCommands* c = &commands;
  for (const int id : {kIdWrite, kIdRead, kIdDefaults, kIdGraphButton, kIdBrowse}) {
    connect(static_cast<QPushButton*>(controls_[id]), &QPushButton::clicked, this,
            [c, id] { c->Command(id); });
  }
  connect(menuBar_, &QMenuBar::triggered, this,
          [c](QAction* action) { c->Command(action->data().toInt()); });
  // A click on this item arrives twice: first here as a toggle, then through the menu bar's
  // triggered signal with kMenuLiveTuning.
  connect(liveTuning_, &QAction::toggled, this, [c](bool on) { c->LiveTuningToggled(on); });
  connect(helpMenu_, &QMenu::aboutToShow, this, [c] { c->HelpMenuAboutToShow(); });
  portCombo_->aboutToDropDown = [c] { c->PortListDropDown(); };
  for (const int id : kEditIds) {
    // textEdited is emitted for the user's typing but not for setText, so this needs no check of
    // showingValues_.
    connect(static_cast<QLineEdit*>(controls_[id]), &QLineEdit::textEdited, this,
            [c] { c->UserEdited(); });
  }
  // activated likewise reports only the user's choice, not setCurrentIndex, though it also comes
  // when the same entry is picked again.
  connect(channelCombo_, &QComboBox::activated, this, [c] { c->UserEdited(); });
  // What follows a box or radio follows its state, which a click, a key or an accessibility
  // client's toggle action changes alike (the last one emits no clicked()).
  connect(modeGroup_, &QButtonGroup::idToggled, this, [this, c](int index, bool checked) {
    // Going from button 0 to button 1 emits one signal for the button switched off and one for the
    // button switched on. Only the second is passed on, so the command runs once, with index 1.
    if (checked && !showingValues_) c->ModeRadioToggled(index);
  });
  connect(routeGroup_, &QButtonGroup::idToggled, this, [this, c](int index, bool checked) {
    if (checked && !showingValues_) c->RouteRadioToggled(index);
  });
  connect(graphCheck_, &QCheckBox::toggled, this, [this, c] {
    if (!showingValues_) c->GraphCheckToggled();
  });
}

// Copies what the controls show without parsing or checking it. The position of an id in kEditIds
// is also the position of its text in v.texts.
void MainDialog::ReadControls(StoredValues& v) {
  for (std::size_t i = 0; i < kEditIds.size(); ++i) {
    v.texts[i] = static_cast<QLineEdit*>(controls_[kEditIds[i]])->text().toStdString();
  }
  // The port is what the combo shows: one of its entries, or a device path typed into it.
  const QString port = portCombo_->currentText();
  // With the entries ttyS0 and ttyS1, showing ttyS1 gives index 1 and an empty typedPort. A typed
  // /dev/ttyACM0 that is not listed gives -1 and the path itself. The comparison is exact and
  // respects case.
  v.portIndex = portCombo_->findText(port);
  v.typedPort = v.portIndex < 0 ? port.toStdString() : std::string();
  // checkedId is -1 when no button is checked, which SetGroupIndex turns back into the same state.
  v.modeRadio = modeGroup_->checkedId();
  v.graphDisplayCheck = graphCheck_->isChecked() ? 1 : 0;
  v.fileOutputCheck = fileOutputCheck_->isChecked() ? 1 : 0;
  v.channelIndex = channelCombo_->currentIndex();
  v.routeRadio = routeGroup_->checkedId();
  v.logPathText = logPath_->text().toStdString();
}

void MainDialog::WriteControls(const StoredValues& v) {
  // The former value comes back on every way out of the function, so the flag cannot stay set and
  // silence the user's later changes.
  const QScopedValueRollback showing(showingValues_, true);
  auto setText = [](QLineEdit* edit, const std::string& text) {
    const QString qtext = QString::fromStdString(text);
    // setText moves the cursor to the end and drops the selection and undo history, so an edit
    // that already shows the text is left alone.
    if (edit->text() != qtext) edit->setText(qtext);
  };
  for (std::size_t i = 0; i < kEditIds.size(); ++i) {
    setText(static_cast<QLineEdit*>(controls_[kEditIds[i]]), v.texts[i]);
  }
  // A typed path wins over the index; portIndex counts only when typedPort is empty.
  if (v.typedPort.empty()) {
    SelectPort(v.portIndex);
  } else {
    ShowTypedPort(v.typedPort);
  }
  SetGroupIndex(modeGroup_, v.modeRadio);
  graphCheck_->setChecked(v.graphDisplayCheck == 1);
  fileOutputCheck_->setChecked(v.fileOutputCheck == 1);
  // An index past the end shows no channel: with three entries, 3 becomes -1. SelectPort treats
  // the port index the same way.
  channelCombo_->setCurrentIndex(v.channelIndex < channelCombo_->count() ? v.channelIndex : -1);
  SetGroupIndex(routeGroup_, v.routeRadio);
  setText(logPath_, v.logPathText);
}

void MainDialog::SetControlEnabled(int id, bool enabled) {
  // value() returns null for an unknown id and adds nothing to the map, so such an id is ignored
  // here.
  if (QWidget* w = controls_.value(id)) w->setEnabled(enabled);
  if (QAction* item = menuItems_.value(id)) item->setEnabled(enabled);
}

// Looks among the controls first and then among the menu items; an id found in neither counts as
// disabled.
bool MainDialog::ControlEnabled(int id) const {
  if (const QWidget* w = controls_.value(id)) return w->isEnabled();
  if (const QAction* item = menuItems_.value(id)) return item->isEnabled();
  return false;
}

void MainDialog::SetTitle(const std::string& title) {
  setWindowTitle(QString::fromStdString(title));
}

void MainDialog::SetPortEntries(const std::vector<std::string>& names) {
  portCombo_->clear();
  for (const std::string& name : names) portCombo_->addItem(QString::fromStdString(name));
  // Adding the first item to an empty combo selects it, so the selection is cleared again. Until
  // SelectPort or ShowTypedPort follows, no port is shown.
  portCombo_->setCurrentIndex(-1);
}

std::string MainDialog::PortEntry(int index) const {
  // Index -1, meaning no selection, is a valid question here and gets an empty name.
  if (index < 0 || index >= portCombo_->count()) return {};
  return portCombo_->itemText(index).toStdString();
}

void MainDialog::SelectPort(int index) {
  portCombo_->setCurrentIndex(index < portCombo_->count() ? index : -1);
}

void MainDialog::ShowTypedPort(const std::string& path) {
  // Clearing the selection also empties the edit, so it has to come before the path is put in.
  portCombo_->setCurrentIndex(-1);
  portCombo_->setEditText(QString::fromStdString(path));
}

void MainDialog::SetProgressRange(int low, int high) { progress_->setRange(low, high); }

void MainDialog::SetProgress(int position) {
  // QProgressBar ignores a value outside its range, so SetProgressRange has to come before
  // positions that need the new range.
  progress_->setValue(position);
  // The operations run on this thread and block it; let the bar show each step.
  progress_->repaint();
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void MainDialog::closeEvent(QCloseEvent* event) {
  // Runs while the controls still exist and can be read. TerminalApp's destructor calls Closing as
  // well, so it must tolerate a second call. The pointer is null if Bind was never called.
  if (commands_ != nullptr) commands_->Closing();
  QDialog::closeEvent(event);
}

}  // namespace kolvasko
