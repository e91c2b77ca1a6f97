/*
 * Converts between the form's stored values and a GainSet by walking kParameterFields in both
 * directions, so the two conversions must stay inverse for each kind of control. Reading takes the
 * form into the stored values before converting them; showing fills the stored values before the
 * form is drawn from them.
 */
#include "terminal/parameters/GainForm.h"

#include <string>

#include "terminal/parameters/ParameterFields.h"
#include "terminal/text/NumberText.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {

GainSet GainSetFromValues(const StoredValues& v) {
  GainSet g;
  for (const ParameterField& field : kParameterFields) {
    switch (field.control) {
      case FormControl::Edit: {
        const std::string& text = v.Text(field.controlId);
        // A whole-number field keeps what the user typed whole, so the range check sees it.
        SetFieldValue(field, g, field.kind == FieldKind::Real ? CAtof(text) : CAtoi(text));
        break;
      }
      case FormControl::ModeBits:
        // Bit 7 holds the graph check and the low bits the mode: both set give 0x82.
        SetFieldValue(field, g, (v.graphDisplayCheck == 1 ? 0x80 : 0) + (v.modeRadio == 1 ? 2 : 0));
        break;
      case FormControl::Route:
        // Route 0 is USB, so channels are stored one up: channelIndex 2 becomes 3, and
        // GainSetToValues takes the one off again.
        SetFieldValue(field, g, v.routeRadio == 0 ? 0 : v.channelIndex + 1);
        break;
    }
  }
  return g;
}

void GainSetToValues(const GainSet& g, StoredValues& v) {
  for (const ParameterField& field : kParameterFields) {
    const double value = FieldValue(field, g);
    switch (field.control) {
      case FormControl::Edit:
        v.Text(field.controlId) = field.kind == FieldKind::Real
                                      ? FormatFixed(value, field.decimals)
                                      : std::to_string(static_cast<std::int32_t>(value));
        break;
      case FormControl::ModeBits: {
        const int mode = static_cast<int>(value);
        // Any low bit selects the radio button, so a mode of 0x01 comes back from the form as 2.
        v.modeRadio = (mode & 0x7F) != 0 ? 1 : 0;
        v.graphDisplayCheck = (mode & 0x80) != 0 ? 1 : 0;
        break;
      }
      case FormControl::Route:
        // USB leaves the channel selection as it was.
        if (value > 0) {
          v.routeRadio = 1;
          v.channelIndex = static_cast<int>(value) - 1;
        } else {
          v.routeRadio = 0;
        }
        break;
    }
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
  // The defaults are GainSet's own member initialisers, such as 10.0 for Gain_GY_P.
  window.Gains() = GainSet{};
  ShowGainSet(window);
}

}  // namespace kolvasko
