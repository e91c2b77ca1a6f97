// The live view and the review where the build has no analysis: no "解析..." in the plots' menus.
#include "terminal/liveview/AnalysisWindow.h"

namespace kolvasko {

bool AnalysisAvailable() { return false; }

QDialog* MakeAnalysisWindow(QWidget*, const RunRecorder&, std::function<void(int, int)>) {
  return nullptr;
}

QDialog* MakeRunAnalysisWindow(QWidget*, const std::vector<NamedRun>&,
                               std::function<void(int, int, int)>) {
  return nullptr;
}

}  // namespace kolvasko
