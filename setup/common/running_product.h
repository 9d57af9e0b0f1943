#pragma once
// Whether the product runs, for the installer, the updater and the uninstaller alike: a copy of
// any user counts, not only the caller's own.
#include "platform/process_control.h"

#include <QList>
#include <QString>

namespace tvx::setup {

// The processes of any user running a program of the installation in `installFolder` (as the
// caller names it; the folder is walked to its real path, which the system shows), the
// installer, the updater and the uninstaller aside.
QList<RunningProgram> RunningCopies(const ProcessControl& processes, const QString& installFolder);

// A copy runs from `installFolder`, or a window of `windowClass` answers for this user (a copy
// started from elsewhere).
bool ProductRuns(const ProcessControl& processes, const QString& windowClass,
                 const QString& installFolder);

}  // namespace tvx::setup
