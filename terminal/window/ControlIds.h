#pragma once

#include <array>

#include "terminal/parameters/ParameterFields.h"

namespace kolvasko {

// Control and command ids of the main window (the main dialog, its menu).
enum ControlId : int {
  kIdWrite = 1000,
  kIdRead = 1001,
  kIdDefaults = 1002,
  kIdPortCombo = 1004,
  kIdGainEnP = FieldControlId("Gain_EN_P"),
  kIdGainEnD = FieldControlId("Gain_EN_D"),
  kIdGainGyI = FieldControlId("Gain_GY_I"),
  kIdGainGyP = FieldControlId("Gain_GY_P"),
  kIdModeNormal = 1010,
  kIdModeLineTrace = 1011,
  kIdGainGyD = FieldControlId("Gain_GY_D"),
  kIdProgress = 1015,
  kIdLogPath = 1016,
  kIdGraphButton = 1019,
  kIdGraphCheck = 1024,
  kIdLineP1 = FieldControlId("Line_Gain_P1"),
  kIdLineP2 = FieldControlId("Line_Gain_P2"),
  kIdLineP3 = FieldControlId("Line_Gain_P3"),
  kIdLineD1 = FieldControlId("Line_Gain_D1"),
  kIdLineD2 = FieldControlId("Line_Gain_D2"),
  kIdLineD3 = FieldControlId("Line_Gain_D3"),
  kIdLineSpeed = FieldControlId("Line_Speed"),
  kIdPadSpeed = FieldControlId("Pad_Spd"),
  kIdFileOutput = 1033,
  kIdChannelCombo = 1036,
  kIdBrowse = 1050,
  kIdRouteUsb = 1051,
  kIdRouteInfrared = 1052,
};

// The controls that are no parameter field's edit; a new field's edit takes an id of its own.
inline constexpr int kOtherControlIds[] = {
    kIdWrite,         kIdRead,         kIdDefaults, kIdPortCombo,   kIdModeNormal,
    kIdModeLineTrace, kIdProgress,     kIdLogPath,  kIdGraphButton, kIdGraphCheck,
    kIdFileOutput,    kIdChannelCombo, kIdBrowse,   kIdRouteUsb,    kIdRouteInfrared,
};
constexpr bool EditIdsAreTheirOwn() {
  for (const int edit : EditFieldIds()) {
    for (const int other : kOtherControlIds) {
      if (edit == other) return false;
    }
  }
  return true;
}
static_assert(EditIdsAreTheirOwn(), "a parameter field's edit shares an id with another control");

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
  // After the ヘルプ menu's "ファームウェアの書き換え": the update that keeps the gains.
  kMenuFirmwareKeepGains = 32791,
  // After "ライブ調整" in the 設定 menu: the gain sets of this session ("書込み履歴...").
  kMenuHistory = 32792,
};

// The edit fields bound to stored texts, in the order of StoredValues::texts: the parameter
// fields' edits, in the order of their table.
inline constexpr std::array<int, kEditFieldCount> kEditIds = EditFieldIds();

// The operation controls: disabled while a robot operation or a live view runs.
inline constexpr std::array<int, 5> kOperationControlIds = {kIdWrite, kIdRead, kIdDefaults,
                                                            kIdPortCombo, kIdGraphButton};

// The menu commands that use the port: disabled together with the operation controls, since
// the port is the robot operation's or the live view's while those are off.
inline constexpr std::array<int, 3> kPortMenuIds = {kMenuReadRom, kMenuWriteRom,
                                                    kMenuFirmwareKeepGains};

}  // namespace kolvasko
