#pragma once

namespace wendrix {

// The icon of a message box, as the programs' logic asks for it; the Qt views map it to the box's
// icon. A plain header, so the logic names it without depending on Qt Widgets.
enum class MessageIcon { None, Error, Warning, Question, Information };

}  // namespace wendrix
