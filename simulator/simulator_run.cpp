/*
 * Makes the simulator window from the program folder and the positional arguments, lets a
 * terminate signal close it, and shows and activates it. The event loop then runs until the
 * program ends.
 */
#include "simulator/simulator_run.h"

#include "platform/places.h"
#include "simulator/simulator_window.h"
#include "simulator/terminate_close.h"

#include <QApplication>

namespace tvx::sim {

int RunSimulator(QApplication& app, const QStringList& arguments) {
  TForSimulator::Options options;
  options.programFolder = Places::programFolder();
  options.arguments = arguments;
  // The window is local to this function, so it outlives the app.exec() call below.
  TForSimulator window(std::move(options));
  CloseOnTerminate(window);
  window.show();
  window.activateWindow();
  return app.exec();
}

}  // namespace tvx::sim
