#pragma once

class QWidget;

namespace tvx {

// Puts a window in the middle of the screen it is on.
void CentreOnScreen(QWidget& w);

}  // namespace tvx
