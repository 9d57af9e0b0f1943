#pragma once

class QApplication;

namespace tvx::sim {

// Program entry after the application object exists: the window, shown, and the message
// loop; a terminate signal closes the window.
int RunSimulator(QApplication& app);

}  // namespace tvx::sim
