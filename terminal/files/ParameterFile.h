#pragma once

namespace kolvasko {

class MainWindow;

// Menu 57601 "ファイルを開く".
void OpenParameterFile(MainWindow& window);
// Menu 57604 "ファイルへ保存".
void SaveParameterFileAs(MainWindow& window);
// Menu 57603 "上書保存".
void SaveParameterFile(MainWindow& window);

}  // namespace kolvasko
