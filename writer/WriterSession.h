#pragma once

#include <functional>

namespace romburn {

class DialogProgress;
class ProgressDialog;

// Runs the progress dialog modally and `work` on a worker thread started once the dialog runs.
// Returns when both have ended: after the dialog has gone, a worker still running finishes (it
// completes the block in progress and may show boxes, so the event loop keeps running for it).
void RunProgressDialog(ProgressDialog& dialog, DialogProgress& progress,
                       const std::function<void()>& work);

}  // namespace romburn
