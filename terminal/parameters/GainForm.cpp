#include "terminal/parameters/GainForm.h"

#include <string>

#include "terminal/text/NumberText.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {

GainSet GainSetFromValues(const StoredValues& v) {
  GainSet g;
  g.Gain_GY_P = CAtof(v.Text(kIdGainGyP));
  g.Gain_GY_D = CAtof(v.Text(kIdGainGyD));
  g.Gain_GY_I = CAtof(v.Text(kIdGainGyI));
  g.Gain_EN_P = CAtof(v.Text(kIdGainEnP));
  g.Gain_EN_D = CAtof(v.Text(kIdGainEnD));
  g.Line_Gain_P1 = CAtof(v.Text(kIdLineP1));
  g.Line_Gain_P2 = CAtof(v.Text(kIdLineP2));
  g.Line_Gain_P3 = CAtof(v.Text(kIdLineP3));
  g.Line_Gain_D1 = CAtof(v.Text(kIdLineD1));
  g.Line_Gain_D2 = CAtof(v.Text(kIdLineD2));
  g.Line_Gain_D3 = CAtof(v.Text(kIdLineD3));
  g.Pad_Spd = CAtoi(v.Text(kIdPadSpeed));
  g.Line_Speed = CAtoi(v.Text(kIdLineSpeed));
  g.Mode =
      static_cast<std::uint8_t>((v.graphDisplayCheck == 1 ? 0x80 : 0) + (v.modeRadio == 1 ? 2 : 0));
  g.Log_OutMode = v.routeRadio == 0 ? 0 : v.channelIndex + 1;
  return g;
}

void GainSetToValues(const GainSet& g, StoredValues& v) {
  v.Text(kIdGainEnD) = FormatFixed(g.Gain_EN_D, 4);
  v.Text(kIdGainEnP) = FormatFixed(g.Gain_EN_P, 4);
  v.Text(kIdGainGyI) = FormatFixed(g.Gain_GY_I, 4);
  v.Text(kIdGainGyP) = FormatFixed(g.Gain_GY_P, 4);
  v.Text(kIdGainGyD) = FormatFixed(g.Gain_GY_D, 4);
  v.modeRadio = (g.Mode & 0x7F) != 0 ? 1 : 0;
  v.graphDisplayCheck = (g.Mode & 0x80) != 0 ? 1 : 0;
  v.Text(kIdPadSpeed) = std::to_string(g.Pad_Spd);
  v.Text(kIdLineP1) = FormatFixed(g.Line_Gain_P1, 1);
  v.Text(kIdLineP2) = FormatFixed(g.Line_Gain_P2, 1);
  v.Text(kIdLineP3) = FormatFixed(g.Line_Gain_P3, 1);
  v.Text(kIdLineD1) = FormatFixed(g.Line_Gain_D1, 1);
  v.Text(kIdLineD2) = FormatFixed(g.Line_Gain_D2, 1);
  v.Text(kIdLineD3) = FormatFixed(g.Line_Gain_D3, 1);
  v.Text(kIdLineSpeed) = std::to_string(g.Line_Speed);
  if (g.Log_OutMode > 0) {
    v.routeRadio = 1;
    v.channelIndex = g.Log_OutMode - 1;
  } else {
    v.routeRadio = 0;
  }
}

void ReadGainSetFromForm(MainWindow& window) {
  window.TakeFormValues();
  window.Gains() = GainSetFromValues(window.Values());
}

void ShowGainSet(MainWindow& window) {
  GainSetToValues(window.Gains(), window.Values());
  window.ShowFormValues();
  window.SetModified(1);
  window.TakeFormValues();
  window.ApplyGraphButtonRule();
}

void SetDefaultGains(MainWindow& window) {
  window.Gains() = GainSet{};
  ShowGainSet(window);
}

}  // namespace kolvasko
