#pragma once

#include <QIcon>
#include <QMessageBox>

#include "look/MessageIcon.h"

namespace wendrix {

// Icon 128: the terminal's window icon, a two-wheeled robot. The writer's dialog has none.
QIcon RobotIcon();

// The message box icon that shows `icon`.
QMessageBox::Icon BoxIcon(MessageIcon icon);

}  // namespace wendrix
