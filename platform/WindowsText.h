#pragma once

#include <string>

namespace wendrix {

// UTF-8, the programs' own text, to and from the UTF-16 of the Windows API. Invalid sequences
// become replacement characters.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace wendrix
