/*
 * Carries out service requests by running programs through the given ProcessControl and turning
 * their exit codes into a ServiceStatus. installProgram and uninstallProgram run the service
 * program itself with a verb and "/silent". start and stop go through control, which checks the
 * name, looks up systemctl once, issues the verb, then polls is-active until the wanted state or
 * the end of stateWaitMs_. FakeServices overrides all four requests to record them and answer a
 * fixed status, so its static FakeProcessControl is never used.
 */
#include "platform/services.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace tvx {
namespace {

ServiceStatus fromExitCode(std::uint32_t code) {
  // kStillActive means the wait ran out while the program still ran.
  if (code == ProcessControl::kStillActive)
    return ServiceStatus::TimedOut;
  return code == 0 ? ServiceStatus::Ok : ServiceStatus::Failed;
}

}  // namespace

bool Services::isValidName(const QString& name) {
  // A name beginning with "-" would read as an option. The length cap is 255.
  if (name.isEmpty() || name.size() > 255 || name.startsWith(QLatin1Char('-')))
    return false;
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    // Only ASCII letters and digits pass; any other letter fails the check.
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                    u == '_' || u == '.' || u == '@' || u == '-';
    if (!ok)
      return false;
  }
  return true;
}

ServiceStatus Services::runProgram(const QString& program, const QString& verb) {
  // runAndWait answers 0 both for "not started" and for success: look first.
  const QFileInfo info(program);
  if (!info.isAbsolute() || !info.isFile() || !info.isExecutable())
    return ServiceStatus::NotStarted;
  return fromExitCode(
      processes_.runAndWait(program, {verb, QStringLiteral("/silent")}, programWaitMs_));
}

ServiceStatus Services::installProgram(const QString& program) {
  return runProgram(program, QStringLiteral("/install"));
}

ServiceStatus Services::uninstallProgram(const QString& program) {
  return runProgram(program, QStringLiteral("/uninstall"));
}

QStringList Services::managerArgs() const {
  // Root talks to the system manager; any other user gets "--user".
  return ::geteuid() == 0 ? QStringList() : QStringList{QStringLiteral("--user")};
}

bool Services::isActive(const QString& name) {
  const QStringList args =
      managerArgs() + QStringList{QStringLiteral("is-active"), QStringLiteral("--quiet"), name};
  // Exit code 0 is "active"; a systemctl that could not start also answers 0, but it was found.
  return processes_.runAndWait(systemctl_, args, pollMs_ * 4) == 0;
}

ServiceStatus Services::control(const QString& machine, const QString& name, const QString& verb,
                                bool wantActive) {
  if (!isValidName(name))
    return ServiceStatus::InvalidName;
  // The lookup runs once. setSystemctl marks it done, so an empty path set there answers
  // NotStarted.
  if (!systemctlSet_) {
    systemctl_ = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    systemctlSet_ = true;
  }
  if (!machine.isEmpty() || systemctl_.isEmpty())
    return ServiceStatus::NotStarted;
  // Starting a service that is already active answers Failed without running the verb.
  if (wantActive && isActive(name))
    return ServiceStatus::Failed;  // already running: the start request fails
  const std::uint32_t code = processes_.runAndWait(
      systemctl_, managerArgs() + QStringList{verb, QStringLiteral("--"), name}, stateWaitMs_);
  // A nonzero code maps to TimedOut when the command still ran at the end of its wait, else
  // Failed.
  if (code != 0)
    return fromExitCode(code);
  QElapsedTimer waited;
  waited.start();
  // The state is checked at least once even with a zero wait. With defaults, polling lasts up to
  // 30 s in 250 ms steps, and each check can take up to 1 s more.
  for (;;) {
    if (isActive(name) == wantActive)
      return ServiceStatus::Ok;
    if (waited.elapsed() >= stateWaitMs_)
      return ServiceStatus::TimedOut;
    QThread::msleep(static_cast<unsigned long>(pollMs_));
  }
}

ServiceStatus Services::start(const QString& machine, const QString& name) {
  return control(machine, name, QStringLiteral("start"), true);
}

ServiceStatus Services::stop(const QString& machine, const QString& name) {
  return control(machine, name, QStringLiteral("stop"), false);
}

FakeProcessControl& FakeServices::idle() {
  static FakeProcessControl processes;  // never asked: the fake runs nothing
  return processes;
}

ServiceStatus FakeServices::record(const QString& verb, const QString& what) {
  calls.append({verb, what});
  return answer;
}

ServiceStatus FakeServices::installProgram(const QString& program) {
  return record(QStringLiteral("install"), program);
}

ServiceStatus FakeServices::uninstallProgram(const QString& program) {
  return record(QStringLiteral("uninstall"), program);
}

ServiceStatus FakeServices::start(const QString& machine, const QString& name) {
  // The name is still checked so tests see InvalidName as with the real class. A non-empty machine
  // answers NotStarted without a record.
  if (!isValidName(name))
    return ServiceStatus::InvalidName;
  return machine.isEmpty() ? record(QStringLiteral("start"), name) : ServiceStatus::NotStarted;
}

ServiceStatus FakeServices::stop(const QString& machine, const QString& name) {
  if (!isValidName(name))
    return ServiceStatus::InvalidName;
  return machine.isEmpty() ? record(QStringLiteral("stop"), name) : ServiceStatus::NotStarted;
}

}  // namespace tvx
