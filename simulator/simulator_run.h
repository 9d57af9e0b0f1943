#pragma once

#include <QStringList>

class QApplication;

namespace tvx::sim {

// Program entry after the application object exists: the window, shown, and the message
// loop; a terminate signal closes the window. `arguments` are the positional ones: user,
// folder, page, name.
int RunSimulator(QApplication& app, const QStringList& arguments);

}  // namespace tvx::sim
