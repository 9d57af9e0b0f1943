#pragma once
// Which drawing the simulator is asked to show, from its command line or from a request of
// the desktop program, and the checks that keep a request inside the user's own folder.
#include "ui/simulator_request.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tvx::sim {

// The user and folder when the simulator is started without them.
inline constexpr char kDefaultUser[] = "Emulador";
QString DefaultUserFolder();

// What the arguments (without the program name) ask for: fewer than 2 the default user and
// folder; then user and folder; a drawing only with exactly 4 (page and name).
SimulatorTarget TargetOfArguments(const QStringList& args);

// A request's pieces, or nothing when they fail the checks: a user that can be a folder
// name, an absolute folder that exists, and with a drawing a page number and a plain file
// name.
std::optional<SimulatorTarget> CheckedTarget(const SimulatorRequestText& request);
// The same checks on the drawing part of a target (true when it names none).
bool DrawingIsSafe(const SimulatorTarget& target);

QString InstallFileName(const QString& name);
// The dot fourth from the end becomes "_": plan.dwg gives plan_dwg.pdb.
QString BackupFileName(const QString& name);
// Page 0 opens from Install, any other page from Backup.
QString DrawingPath(const QString& folder, int page, const QString& name);

// Above this many bytes the table is announced as being optimized first.
inline constexpr qint64 kOptimizingNoticeBytes = 150000;
bool NeedsOptimizingNotice(const QString& path);

}  // namespace tvx::sim
