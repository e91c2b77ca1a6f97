#pragma once

#include <array>

namespace kolvasko {

// Control and command ids of the main window (the main dialog, its menu).
enum ControlId : int {
  kIdWrite = 1000,
  kIdRead = 1001,
  kIdDefaults = 1002,
  kIdPortCombo = 1004,
  kIdGainEnP = 1006,
  kIdGainEnD = 1007,
  kIdGainGyI = 1008,
  kIdGainGyP = 1009,
  kIdModeNormal = 1010,
  kIdModeLineTrace = 1011,
  kIdGainGyD = 1012,
  kIdProgress = 1015,
  kIdLogPath = 1016,
  kIdGraphButton = 1019,
  kIdGraphCheck = 1024,
  kIdLineP1 = 1025,
  kIdLineP2 = 1026,
  kIdLineP3 = 1027,
  kIdLineD1 = 1028,
  kIdLineD2 = 1029,
  kIdLineD3 = 1030,
  kIdLineSpeed = 1031,
  kIdPadSpeed = 1032,
  kIdFileOutput = 1033,
  kIdChannelCombo = 1036,
  kIdBrowse = 1050,
  kIdRouteUsb = 1051,
  kIdRouteInfrared = 1052,
};

enum MenuId : int {
  kMenuOpenFile = 57601,
  kMenuSaveFileAs = 57604,
  kMenuSaveFile = 57603,
  kMenuReadRom = 32779,
  kMenuWriteRom = 32780,
  kMenuDefaults = 32785,
  kMenuFirmware = 32788,
  kMenuAbout = 16,  // the id of the about item the system menu carries on other desktops
  // Checkable, after the 設定 menu's items: writes during a live view ("ライブ調整").
  kMenuLiveTuning = 32790,
};

// The thirteen edit fields bound to stored texts, in the order of StoredValues::texts.
inline constexpr std::array<int, 13> kEditIds = {
    kIdGainEnP, kIdGainEnD, kIdGainGyI, kIdGainGyP, kIdGainGyD,   kIdLineP1,   kIdLineP2,
    kIdLineP3,  kIdLineD1,  kIdLineD2,  kIdLineD3,  kIdLineSpeed, kIdPadSpeed,
};

// The operation controls: disabled while a robot operation or a live view runs.
inline constexpr std::array<int, 5> kOperationControlIds = {kIdWrite, kIdRead, kIdDefaults,
                                                            kIdPortCombo, kIdGraphButton};

// The menu commands that use the port: disabled together with the operation controls, since
// the port is the robot operation's or the live view's while those are off.
inline constexpr std::array<int, 2> kPortMenuIds = {kMenuReadRom, kMenuWriteRom};

}  // namespace kolvasko
