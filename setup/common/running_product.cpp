#include "setup/common/running_product.h"

#include "platform/instance_channel.h"
#include "platform/trusted_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace tvx::setup {

QList<RunningProgram> RunningCopies(const ProcessControl& processes, const QString& installFolder) {
  if (!QDir::isAbsolutePath(installFolder))
    return {};
  // Only looked at, never acted in: a folder the walk refuses is still looked for as named.
  const TrustedFolder opened = OpenTrustedFolder(QDir::cleanPath(installFolder), ::geteuid());
  if (opened.verdict == FolderTrust::Missing)
    return {};
  QList<RunningProgram> running =
      processes.findRunningIn(opened.ok() ? opened.folder : QDir::cleanPath(installFolder));
  // The installer, the updater and the uninstaller meet one another through the folder lock,
  // which names the folder; they are not the product.
  static const QStringList kMaintenance{QStringLiteral("tvxsetup"), QStringLiteral("tvxupdate"),
                                        QStringLiteral("tvxremove")};
  running.removeIf([](const RunningProgram& p) {
    QString name = QFileInfo(p.program).fileName();
    name.remove(QStringLiteral(" (deleted)"));
    return kMaintenance.contains(name);
  });
  return running;
}

bool ProductRuns(const ProcessControl& processes, const QString& windowClass,
                 const QString& installFolder) {
  return (!windowClass.isEmpty() && InstanceChannel::exists(windowClass)) ||
         !RunningCopies(processes, installFolder).isEmpty();
}

}  // namespace tvx::setup
