#include "setup/common/running_product.h"

#include "platform/instance_channel.h"
#include "platform/trusted_folder.h"

#include <QDir>

#include <unistd.h>

namespace tvx::setup {

QList<RunningProgram> RunningCopies(const ProcessControl& processes, const QString& installFolder) {
  if (!QDir::isAbsolutePath(installFolder))
    return {};
  // Only looked at, never acted in: a folder the walk refuses is still looked for as named.
  const TrustedFolder opened =
      OpenTrustedFolder(QDir::cleanPath(installFolder), ::geteuid(), {.followLastLink = true});
  if (opened.verdict == FolderTrust::Missing)
    return {};
  return processes.findRunningIn(opened.ok() ? opened.folder : QDir::cleanPath(installFolder));
}

bool ProductRuns(const ProcessControl& processes, const QString& windowClass,
                 const QString& installFolder) {
  return (!windowClass.isEmpty() && InstanceChannel::exists(windowClass)) ||
         !RunningCopies(processes, installFolder).isEmpty();
}

}  // namespace tvx::setup
