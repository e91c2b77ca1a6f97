#pragma once

namespace kolvasko {

class MainWindow;
class SerialLink;

// Button 1001 "読み込み": reads the 32-byte parameter block from the robot into the form.
void ReadParameters(MainWindow& window, SerialLink& link);
// Button 1000 "書込み": writes the form's values into the robot's parameter block.
void WriteParameters(MainWindow& window, SerialLink& link);

}  // namespace kolvasko
