#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/parameters/GainSet.h"
#include "terminal/parameters/ParameterFields.h"

namespace kolvasko {

// Applies one line "key=value" to `gains` when its key is one of the fields'; other lines are
// ignored. Every "=" and blank is removed from the value; tabs stay.
void ApplyParameterLine(std::string_view line, GainSet& gains);
// Applies every line of a file's content (lines end at LF; a CR before the LF is dropped; a last
// line without a line end counts) on top of `gains`.
GainSet ParseParameterText(std::string_view content, GainSet gains);
// The field's value in `gains` as a file writes it.
std::string FormatFieldValue(const ParameterField& field, const GainSet& gains);
// The keys in the order a file lists them, and the values of `gains` as a file writes them, in
// the same order.
std::array<std::string_view, kParameterFieldCount> ParameterKeys();
std::array<std::string, kParameterFieldCount> FormatParameterValues(const GainSet& gains);
// One key whose value differs between two sets, as the parameter file writes the values.
struct KeyChange {
  std::string key;
  std::string before;
  std::string after;
  bool operator==(const KeyChange&) const = default;
};

// The keys whose values differ in the parameter file's format, in the file's order.
std::vector<KeyChange> ChangedKeys(const GainSet& before, const GainSet& after);

// The lines of a parameter file, one per field, each ended by CR LF.
std::string FormatParameterText(const GainSet& gains);

// Why the strict reading refuses a file.
enum class StrictProblem {
  NotText,      // a byte that is not ASCII or UTF-8 text (a NUL or another control character)
  NoEquals,     // a line that is not blank and holds no "="
  UnknownKey,   // a key no field has (case and blanks count)
  RepeatedKey,  // a key given on an earlier line
  NotAValue,    // a value that is no number of the field's kind, or one the terminal never writes
  NoKnownKey,   // not one field given
};

struct StrictFileProblem {
  StrictProblem problem;
  int line = 0;                           // from 1; 0 for the whole file
  std::string key;                        // as the line has it
  std::string value;                      // NotAValue: as the line has it
  int firstLine = 0;                      // RepeatedKey: where the key came first
  const ParameterField* field = nullptr;  // NotAValue: its field; UnknownKey: a key that differs
                                          // from it only in case or blanks, if any
};

// A file read for writing straight to the robot: only what the terminal would write itself, so
// nothing is guessed. A UTF-8 byte-order mark and blank lines are passed over.
struct StrictParameterText {
  std::array<std::optional<double>, kParameterFieldCount> values;  // by field: those given
  std::vector<StrictFileProblem> problems;                         // empty: the file is usable

  // `base` with the values the file gives.
  GainSet Over(GainSet base) const;
};
StrictParameterText ReadParameterTextStrictly(std::string_view content);

}  // namespace kolvasko
