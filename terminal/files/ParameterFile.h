#pragma once

#include <cstddef>
#include <string>

namespace kolvasko {

class MainWindow;

// The filter of both parameter file dialogs.
inline constexpr const char* kParameterFileFilter = "TEXT Files (*.txt)|*.txt;||";
// The longest path the terminal's file dialogs hand out, in characters.
inline constexpr std::size_t kMaxParameterPathChars = 259;

// kMenuOpenFile "ファイルを開く": asks for a file and loads it into the GainSet and the form.
void OpenParameterFile(MainWindow& window);
// kMenuSaveFileAs "ファイルへ保存": asks for a file name and writes the form into it.
void SaveParameterFileAs(MainWindow& window);
// kMenuSaveFile "上書保存": writes into the current file, or asks for a name when there is none.
void SaveParameterFile(MainWindow& window);
// Takes the form into the GainSet and writes it to `path`. Returns false (after kStrFileOpenFailed)
// when the file could not be written; the mark and the current file path are then as they were,
// and so is the old file unless it had to be written in place and that failed part-way.
bool WriteParameterFile(MainWindow& window, const std::string& path);

// Appends ".txt" unless ".txt" or ".TXT" occurs anywhere in the path (case-sensitive search,
// folders included).
std::string CompleteTxtExtension(const std::string& path);

}  // namespace kolvasko
