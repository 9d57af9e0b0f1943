#pragma once

#include <QIcon>
#include <QPixmap>

namespace tvx {

// Pictures of our own making, drawn at run time so nothing depends on files.
QPixmap ProductPicture(int size);
QPixmap HandheldPicture(int size);  // send page
QPixmap DesktopPicture(int size);   // received page
QIcon KindPicture(int kind);        // 0 DWG, 1 DXF, 2 DWT; 3 empty

enum class ToolPicture { Insert, Remove, Transport, Simulator, Tutorial };
QIcon ToolButtonPicture(ToolPicture which);

}  // namespace tvx
