#include "terminal/commands/TerminalCommands.h"

#include <algorithm>

#include "terminal/commands/FirmwareLaunch.h"
#include "terminal/commands/KeepGainsUpdate.h"
#include "terminal/files/ParameterFile.h"
#include "terminal/link/SerialLink.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/parameters/ParameterTransfer.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/ControlIds.h"
#include "terminal/window/MainWindow.h"
#include "version/Version.h"

namespace kolvasko {

void TerminalCommands::Initialize() {
  link_.ClosePort();
  RefreshPortList();
  SetDefaultGains(window_);
  window_.SetModified(0);
}

void TerminalCommands::Command(int id) {
  // A command whose button or menu item is disabled does nothing, however it arrives (a queued
  // event, a shortcut): this keeps the robot operations off the port a live view polls.
  if (!window_.Form().ControlEnabled(id)) return;
  switch (id) {
    case kIdWrite:
    case kMenuWriteRom:
      // During a live view (enabled only with live tuning on) the write goes through its port.
      if (liveView_ == nullptr || !liveView_->WriteDuringLiveView()) {
        WriteParameters(window_, link_);
      }
      break;
    case kIdRead:
    case kMenuReadRom:
      ReadParameters(window_, link_);
      break;
    case kIdDefaults:
    case kMenuDefaults:
      SetDefaultGains(window_);
      break;
    case kIdGraphButton:
      if (liveView_ != nullptr) liveView_->StartLiveView();
      break;
    case kIdBrowse:
      if (liveView_ != nullptr) liveView_->BrowseLogFile();
      break;
    case kMenuOpenFile:
      OpenParameterFile(window_);
      break;
    case kMenuSaveFileAs:
      SaveParameterFileAs(window_);
      break;
    case kMenuSaveFile:
      SaveParameterFile(window_);
      break;
    case kMenuFirmware:
      LaunchFirmwareWriter(window_, programDir_, virtualBoard_);
      break;
    case kMenuFirmwareKeepGains:
      UpdateFirmwareKeepingGains(window_, link_, backupFolder_, [this](const std::string& port) {
        return RunFirmwareWriter(programDir_, port, virtualBoard_);
      });
      break;
    case kMenuHistory:
      ChooseFromGainHistory(window_);
      break;
    case kMenuAbout:
      window_.Ui().ShowMessage(wendrix::VersionLine("Kolvasko"), Text(kStrAboutCaption),
                               MessageIcon::Information);
      break;
    default:
      break;  // every other command is taken and does nothing
  }
}

void TerminalCommands::PortListDropDown() {
  // The port the combo shows now, which the stored values learn only at the next
  // TakeFormValues. Only the port is put back: text typed into the other fields stays as it is.
  FormControls& form = window_.Form();
  StoredValues shown;
  form.ReadControls(shown);
  const std::string chosen = form.PortEntry(shown.portIndex);
  const std::vector<std::string> ports = RefreshPortList();
  if (!shown.typedPort.empty()) {
    form.ShowTypedPort(shown.typedPort);
    return;
  }
  if (chosen.empty()) return;  // the combo showed no port and shows none now
  // The same port wherever it now stands; the first one when it was pulled out.
  const auto at = std::find(ports.begin(), ports.end(), chosen);
  form.SelectPort(at == ports.end() ? 0 : static_cast<int>(at - ports.begin()));
}

std::vector<std::string> TerminalCommands::RefreshPortList() {
  std::vector<std::string> names = listPorts_();
  window_.Form().SetPortEntries(names);
  return names;
}

void TerminalCommands::HelpMenuAboutToShow() {
  // The port the combo shows now, as the stored values would take it.
  StoredValues shown;
  window_.Form().ReadControls(shown);
  const bool portShown = shown.portIndex >= 0 || !shown.typedPort.empty();
  window_.Form().SetControlEnabled(kMenuFirmwareKeepGains,
                                   portShown && window_.OperationControlsOn());
}

void TerminalCommands::UserEdited() { window_.SetModified(1); }

void TerminalCommands::RouteRadioToggled(int index) {
  window_.SetModified(1);
  if (liveView_ != nullptr) liveView_->RouteRadioChanged(index);
}

void TerminalCommands::ModeRadioToggled(int index) {
  window_.SetModified(1);
  // Provisional: ReadGainSetFromForm recomputes Mode from the form before any write or save.
  window_.Gains().Mode = static_cast<std::uint8_t>(index);
}

void TerminalCommands::GraphCheckToggled() {
  window_.SetModified(1);
  window_.TakeFormValues();
  window_.ApplyGraphButtonRule();
}

void TerminalCommands::LiveTuningToggled(bool on) {
  if (liveView_ != nullptr) liveView_->SetLiveTuning(on);
}

void TerminalCommands::Closing() {
  if (liveView_ != nullptr) liveView_->StopLiveView();
}

}  // namespace kolvasko
