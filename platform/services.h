#pragma once
// Services in place of the service control manager: a service program registers itself when
// run with "/install /silent" (and leaves with "/uninstall /silent"); services are started and
// stopped through systemctl, the user's manager unless we run as root. Every step answers
// whether it worked, and every wait is bounded.
#include "platform/process_control.h"

#include <QList>
#include <QString>

namespace tvx {

enum class ServiceStatus {
  Ok,
  NotStarted,   // the program or systemctl could not be started
  Failed,       // it ended with an exit code other than 0
  TimedOut,     // still running, or not in the state asked for, at the end of the wait
  InvalidName,  // a service name systemctl must not see
};

class Services {
 public:
  static constexpr int kProgramWaitMs = 60000;
  static constexpr int kStateWaitMs = 30000;

  explicit Services(ProcessControl& processes) : processes_(processes) {}
  virtual ~Services() = default;

  // Runs the service program with "/install /silent" or "/uninstall /silent".
  virtual ServiceStatus installProgram(const QString& program);
  virtual ServiceStatus uninstallProgram(const QString& program);

  // Starts or stops the service and waits until it runs or has stopped. A machine name other
  // than empty (this computer) is not reachable. Starting a service that already runs fails.
  virtual ServiceStatus start(const QString& machine, const QString& name);
  virtual ServiceStatus stop(const QString& machine, const QString& name);

  // Letters, digits and "_.@-", not beginning with "-".
  static bool isValidName(const QString& name);

  void setWaits(int programMs, int stateMs, int pollMs) {
    programWaitMs_ = programMs;
    stateWaitMs_ = stateMs;
    pollMs_ = pollMs;
  }
  // Where systemctl is; empty when it is not installed.
  void setSystemctl(const QString& path) {
    systemctl_ = path;
    systemctlSet_ = true;
  }

 private:
  ServiceStatus runProgram(const QString& program, const QString& verb);
  ServiceStatus control(const QString& machine, const QString& name, const QString& verb,
                        bool wantActive);
  bool isActive(const QString& name);
  QStringList managerArgs() const;

  ProcessControl& processes_;
  QString systemctl_;
  bool systemctlSet_ = false;
  int programWaitMs_ = kProgramWaitMs;
  int stateWaitMs_ = kStateWaitMs;
  int pollMs_ = 250;
};

// Records what was asked and answers `answer` (names still checked), for the programs' tests.
class FakeServices : public Services {
 public:
  struct Call {
    QString verb;  // "install", "uninstall", "start" or "stop"
    QString what;  // the program or the service name
  };
  FakeServices() : Services(idle()) {}
  ServiceStatus installProgram(const QString& program) override;
  ServiceStatus uninstallProgram(const QString& program) override;
  ServiceStatus start(const QString& machine, const QString& name) override;
  ServiceStatus stop(const QString& machine, const QString& name) override;

  QList<Call> calls;
  ServiceStatus answer = ServiceStatus::Ok;

 private:
  ServiceStatus record(const QString& verb, const QString& what);
  static FakeProcessControl& idle();
};

}  // namespace tvx
