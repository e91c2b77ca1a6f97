/*
 * Turns the argument list into a WriterCommandLine in two steps: options that carry a value are
 * taken out while the rest is joined into one text, then that text is searched for the port.
 */
#include "writer/CommandLine.h"

#include <algorithm>
#include <cctype>

#include "boot/BootContract.h"
#include "platform/PortNames.h"

namespace romburn {
namespace {

constexpr std::size_t kMaxCommandText = 4095;

}  // namespace

WriterCommandLine ParseWriterCommandLine(const std::vector<std::string>& args) {
  WriterCommandLine parsed;
  std::string text;
  std::vector<std::size_t> argumentEnds;  // where each argument ends in `text`
  for (std::size_t i = 0; i < args.size(); ++i) {
    // An option in last place has no value to take, so it falls through and joins the text.
    if (args[i] == "--file" && i + 1 < args.size()) {
      parsed.firmwarePath = args[++i];
      continue;
    }
    if (args[i] == "--lang" && i + 1 < args.size()) {
      parsed.language = args[++i];
      continue;
    }
    if (args[i] == wendrix::boot::kTransferProgramOption && i + 1 < args.size()) {
      parsed.transferProgramPath = args[++i];
      continue;
    }
    if (!text.empty()) text += ' ';
    text += args[i];
    argumentEnds.push_back(text.size());
  }
  if (text.size() > kMaxCommandText) text.resize(kMaxCommandText);

  // The search runs on a copy of equal length, so its index also fits text, where a path keeps its
  // case.
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::size_t com = lower.find("-com");
  if (com == std::string::npos) return parsed;
  parsed.hasCom = true;

  const std::size_t at = com + 5;  // "-com" and one separator
  if (at >= text.size()) return parsed;
  if (wendrix::StartsPortName(std::string_view(text).substr(at))) {
    std::size_t end = text.size();
    // An end can lie past the cut at kMaxCommandText, hence the min. For "-com" "/dev/ttyS0" the
    // ends are 4 and 15 and at is 5, so the path runs from 5 to 15.
    for (const std::size_t e : argumentEnds) {
      if (e > at) {
        end = std::min(e, end);
        break;
      }
    }
    parsed.portPath = text.substr(at, end - at);
    return parsed;
  }
  if (std::isdigit(static_cast<unsigned char>(text[at]))) parsed.portNumber = text[at] - '0';
  parsed.portPath = wendrix::NumberedPortDevice(parsed.portNumber);
  return parsed;
}

}  // namespace romburn
