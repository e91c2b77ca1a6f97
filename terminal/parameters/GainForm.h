#pragma once

#include "terminal/parameters/GainSet.h"

namespace kolvasko {

struct StoredValues;
class MainWindow;

// Form texts and controls → GainSet (the conversion part of ReadGainSetFromForm).
GainSet GainSetFromValues(const StoredValues& values);
// GainSet → stored texts and control states (steps 1 to 4 of ShowGainSet).
void GainSetToValues(const GainSet& gains, StoredValues& values);

// Takes the form into the window's GainSet (TakeFormValues first).
void ReadGainSetFromForm(MainWindow& window);
// Shows the window's GainSet in the form, marks the form modified and sets the graph button by
// the graph display check.
void ShowGainSet(MainWindow& window);
// Stores the defaults into the window's GainSet and shows them.
void SetDefaultGains(MainWindow& window);

}  // namespace kolvasko
