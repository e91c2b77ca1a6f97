#pragma once

#include <optional>
#include <string>
#include <vector>

namespace romburn {

// What the writer's command line names.
struct WriterCommandLine {
  bool hasCom = false;   // "-com" was found (in any letter case)
  int portNumber = 0;    // the digit after "-com" and one separator; 0 when there is none
  std::string portPath;  // the device to open: the path given, or the device of COM portNumber
  std::optional<std::string> firmwarePath;  // "--file PATH": no open dialog
  // "--transfer-program PATH": the transfer program to load instead of the "write.mot" beside
  // the writer (the virtual board's, given by the terminal only for that board's port).
  std::optional<std::string> transferProgramPath;
  std::string language = "ja";  // "--lang LANG": the interface language
};

// Parses the arguments after the program's name. "--file PATH", "--transfer-program PATH" and
// "--lang LANG" are taken out first; the rest is
// read as one text (arguments joined by blanks, at most 4095 characters): the first "-com" in
// any letter case, one separator character, then either a port's name as the system writes it
// (wendrix::StartsPortName: a path on Linux, "COMn" or "\\.\COMn" on Windows; up to the end
// of its argument) or one character read as a digit, whose port is the system's numbered one
// (wendrix::NumberedPortDevice). Everything else is passed over.
WriterCommandLine ParseWriterCommandLine(const std::vector<std::string>& args);

}  // namespace romburn
