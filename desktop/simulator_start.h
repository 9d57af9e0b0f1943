#pragma once
// Showing a table in the simulator: the request goes to the running simulator, or a new one
// is started with it; a simulator that does not answer as expected is ended first.
#include "platform/process_control.h"
#include "ui/simulator_request.h"

#include <QString>

#include <functional>

class QWidget;

namespace tvx {

class SimulatorStarter {
 public:
  SimulatorStarter(QString programFolder, ProcessControl& processes);

  // The simulator program of this installation.
  QString ProgramPath() const;

  // Hands the request to the simulator. `showNotice` is the notice setting; the notice may
  // clear it. A request whose pieces cannot travel does nothing.
  void RunSimulator(const SimulatorTarget& target, bool& showNotice, QWidget* owner);
  void SignalSimulator(const SimulatorTarget& target, bool& showNotice, QWidget* owner);
  void StartSimulator(const SimulatorTarget& target, bool& showNotice, QWidget* owner);
  // Ends every running simulator of this installation: -1 when one was ended, else 0.
  int EndRunningSimulators();

  // How long a running simulator may take to answer.
  int ReplyWaitMs = 5000;
  // Shows the notice; true when the user asked not to see it again. Tests replace it.
  std::function<bool(QWidget*)> ShowNotice;

 private:
  QString programFolder_;
  ProcessControl& processes_;
};

}  // namespace tvx
