#pragma once

#include <QIcon>
#include <QImage>
#include <QMessageBox>

#include "look/MessageIcon.h"

namespace wendrix {

// Icon 128: the terminal's window icon, a two-wheeled robot. The writer's dialog has none.
QIcon RobotIcon();

// The robot drawn at `size` × `size` pixels (the desktop menu's icons are made from it); needs
// no application object.
QImage RobotImage(int size);

// The message box icon that shows `icon`.
QMessageBox::Icon BoxIcon(MessageIcon icon);

}  // namespace wendrix
