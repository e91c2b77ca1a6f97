// Writes the robot icon as the desktop's hicolor PNGs: FOLDER/SIZExSIZE/apps/NAME.png.
#include <QDir>
#include <cstdio>
#include <string>

#include "look/Icons.h"

// Draws the robot afresh for each size and creates missing folders on the way. The first failure
// ends the run with 1 and leaves the files already saved; a wrong argument count gives 2.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write-icons FOLDER NAME\n");
    return 2;
  }
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // The size fills both %2 places: 16 gives 16x16/apps.
    const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    const QString file = folder + "/" + QString::fromLocal8Bit(argv[2]) + ".png";
    if (!QDir().mkpath(folder) || !wendrix::RobotImage(size).save(file, "PNG")) {
      std::fprintf(stderr, "write-icons: cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
