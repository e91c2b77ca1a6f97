#pragma once

#include <string>
#include <vector>

#include "terminal/commands/FirmwareLaunch.h"
#include "terminal/files/GainBackup.h"
#include "terminal/link/PortDiscovery.h"
#include "terminal/liveview/LiveViewControl.h"

namespace kolvasko {

class MainWindow;
class SerialLink;

// The main window's dispatch: what each control notification and menu command does, and which
// of them set the modified mark.
class TerminalCommands {
 public:
  TerminalCommands(MainWindow& window, SerialLink& link, PortListSource listPorts,
                   std::string programDir, VirtualBoardPort virtualBoard = {},
                   std::string backupFolder = GainBackupFolder())
      : window_(window),
        link_(link),
        listPorts_(std::move(listPorts)),
        programDir_(std::move(programDir)),
        virtualBoard_(std::move(virtualBoard)),
        backupFolder_(std::move(backupFolder)) {}

  void SetLiveView(LiveViewControl* liveView) { liveView_ = liveView; }

  // Start-up once the controls exist: port list, defaults, clean mark.
  void Initialize();
  // A button click or menu command, by id; nothing while its control is disabled.
  void Command(int id);
  // The port combo's list is about to drop down: the list is read again, and the port the
  // combo shows stays shown.
  void PortListDropDown();
  // The ヘルプ menu is about to open: the update that keeps the gains is offered when a port is
  // chosen and no operation runs.
  void HelpMenuAboutToShow();
  // The user changed an edit's text or the channel combo's selection.
  void UserEdited();
  // The user checked kIdRouteUsb (index 0) or kIdRouteInfrared (index 1), by any means (pointer,
  // key, accessibility action): an edit that also reaches a running live view.
  void RouteRadioToggled(int index);
  // The user checked kIdModeNormal (index 0) or kIdModeLineTrace (index 1), by any means.
  void ModeRadioToggled(int index);
  // The user ticked or cleared kIdGraphCheck "グラフ表示", by any means.
  void GraphCheckToggled();
  // The user checked or cleared "ライブ調整" in the 設定 menu.
  void LiveTuningToggled(bool on);
  // The main window is closing: a running live view stops first.
  void Closing();

 private:
  // Replaces the entries of the port combo by the current list, which it returns; nothing is
  // selected afterwards.
  std::vector<std::string> RefreshPortList();

  MainWindow& window_;
  SerialLink& link_;
  PortListSource listPorts_;
  std::string programDir_;
  VirtualBoardPort virtualBoard_;
  std::string backupFolder_;  // where the update that keeps the gains saves them
  LiveViewControl* liveView_ = nullptr;
};

}  // namespace kolvasko
