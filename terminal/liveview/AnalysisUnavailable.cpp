// The live view where the build has no analysis: no "解析..." in the plot's menu.
#include "terminal/liveview/AnalysisWindow.h"

namespace kolvasko {

bool AnalysisAvailable() { return false; }

QDialog* MakeAnalysisWindow(QWidget*, const RunRecorder&, std::function<void(int, int)>) {
  return nullptr;
}

}  // namespace kolvasko
