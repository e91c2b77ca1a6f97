#pragma once

#include <array>
#include <string>

#include "terminal/window/ControlIds.h"

namespace kolvasko {

// The stored value of every bound control of the main window. TakeFormValues copies the
// controls in, ShowFormValues copies these out to the controls.
struct StoredValues {
  std::array<std::string, kEditIds.size()> texts;  // by position in kEditIds
  int portIndex = 0;          // selection of kIdPortCombo, -1 = nothing selected
  int modeRadio = 0;          // 0 = "通常", 1 = "ライントレース"
  int graphDisplayCheck = 0;  // kIdGraphCheck
  int fileOutputCheck = 0;    // kIdFileOutput
  int channelIndex = 0;       // selection of kIdChannelCombo
  int routeRadio = 0;         // 0 = "USB", 1 = "赤外線"
  std::string logPathText;    // kIdLogPath
  // A device path typed into kIdPortCombo that is no entry of its list; the port index is then -1.
  std::string typedPort;

  std::string& Text(int editId);
  const std::string& Text(int editId) const;
};

}  // namespace kolvasko
