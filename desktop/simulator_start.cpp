#include "desktop/simulator_start.h"

#include "desktop/simulator_notice.h"
#include "platform/instance_channel.h"

#include <QDir>

#include <optional>

namespace tvx {

SimulatorStarter::SimulatorStarter(QString programFolder, ProcessControl& processes)
    : ShowNotice(ShowSimulatorNoticeDialog),
      programFolder_(std::move(programFolder)),
      processes_(processes) {}

QString SimulatorStarter::ProgramPath() const {
  return QDir(programFolder_).filePath(QStringLiteral("tvxsim"));
}

void SimulatorStarter::RunSimulator(const SimulatorTarget& target, bool& showNotice,
                                    QWidget* owner) {
  // The text is not escaped, so a quote in a piece would move the pieces after it.
  if (!CanTravel(target))
    return;
  SignalSimulator(target, showNotice, owner);
}

void SimulatorStarter::SignalSimulator(const SimulatorTarget& target, bool& showNotice,
                                       QWidget* owner) {
  const QString windowClass = QString::fromLatin1(kSimulatorClass);
  if (!InstanceChannel::exists(windowClass)) {
    StartSimulator(target, showNotice, owner);
    return;
  }
  const std::optional<std::uint32_t> reply =
      InstanceChannel::send(windowClass, SimulatorMessage(SimulatorArgs(target)), ReplyWaitMs);
  if (reply == SimulatorAck)
    return;
  EndRunningSimulators();
  StartSimulator(target, showNotice, owner);
}

void SimulatorStarter::StartSimulator(const SimulatorTarget& target, bool& showNotice,
                                      QWidget* owner) {
  if (showNotice && ShowNotice)
    showNotice = !ShowNotice(owner);
  // A missing simulator is not reported.
  processes_.startDetached(ProgramPath(), SimulatorArgumentList(target));
}

int SimulatorStarter::EndRunningSimulators() {
  // Only this screen's simulators: one the user runs on another display is not ours to end.
  return processes_.endAllOnThisDisplay(ProgramPath()) > 0 ? -1 : 0;
}

}  // namespace tvx
