#pragma once

class QDialog;

namespace romburn {

// Makes the system's requests to end the writer close `dialog` like its close box, so a write in
// progress still ends between two blocks and the user learns that it was cut short. On Linux
// those are SIGTERM and SIGINT; on Windows the console's Ctrl+C, Ctrl+Break and close (CMake
// picks the source). Call once, before the dialog runs; `dialog` must outlive the program's run.
void CloseOnTerminationRequests(QDialog& dialog);

}  // namespace romburn
