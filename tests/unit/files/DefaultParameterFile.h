#pragma once

#include <string>

namespace kolvasko {

// The parameter file of the default GainSet, byte for byte.
inline const std::string kDefaultFile =
    "Gain_GY_P=10.000000\r\nGain_GY_D=5.000000\r\nGain_GY_I=2.200000\r\n"
    "Gain_EN_P=2.800000\r\nGain_EN_D=0.400000\r\nLine_Gain_P1=0.500000\r\n"
    "Line_Gain_P2=1.000000\r\nLine_Gain_P3=1.500000\r\nLine_Gain_D1=0.500000\r\n"
    "Line_Gain_D2=1.000000\r\nLine_Gain_D3=1.500000\r\nLine_Speed=25\r\n"
    "Log_OutMode=0\r\nMode=0\r\nPad_Spd=40\r\n";

}  // namespace kolvasko
