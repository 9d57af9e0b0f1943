#pragma once
// A terminate signal asks the window to close, as the desktop's ending of the simulator is
// meant to: the window closes the way the user would close it.
class QWidget;

namespace tvx::sim {

// From now on SIGTERM closes `window` (on its thread, through the event loop).
bool CloseOnTerminate(QWidget& window);

}  // namespace tvx::sim
