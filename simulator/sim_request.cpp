/*
 * Turns command-line arguments or a desktop request into a SimulatorTarget (user, folder, optional
 * page and name), and that into the path of the table to load. Requests go through CheckedTarget:
 * a path-safe user, an existing absolute folder and, for a drawing, a numeric page and a plain
 * file name. The command line's drawing passes DrawingIsSafe before it is opened.
 */
#include "simulator/sim_request.h"

#include "platform/handheld_sync.h"
#include "platform/places.h"

#include <QDir>
#include <QFileInfo>

namespace tvx::sim {
namespace {

std::optional<int> PageNumber(const QString& text) {
  bool ok = false;
  // Blanks around the number are accepted: " 2 " gives 2, while "2a" or an empty text gives
  // nothing.
  const int page = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(page) : std::nullopt;
}

bool PlainFileName(const QString& name) {
  // Refuses names that would not stay one entry inside Install or Backup: empty, ".", "..", any
  // slash, or an embedded zero character.
  return !name.isEmpty() && name != u'.' && name != QStringLiteral("..") && !name.contains(u'/') &&
         !name.contains(QChar(0));
}

}  // namespace

QString DefaultUserFolder() {
  // Never created: without a desktop request there is nothing to show.
  return Places::userDataFolder() + QStringLiteral("/palmOne/Emulad/");
}

SimulatorTarget TargetOfArguments(const QStringList& args) {
  SimulatorTarget t;
  if (args.size() < 2) {
    t.user = QString::fromLatin1(kDefaultUser);
    t.folder = DefaultUserFolder();
    return t;
  }
  t.user = args[0];
  t.folder = args[1];
  // Three arguments, or more than four, ask for no drawing, and a page that is not a number also
  // drops the name.
  if (args.size() == 4) {
    t.page = PageNumber(args[2]);
    if (t.page)
      t.name = args[3];
  }
  return t;
}

bool DrawingIsSafe(const SimulatorTarget& target) {
  // A target without a page opens no file, so there is nothing more to check.
  if (!target.page)
    return true;
  return HandheldSync::isSafePathComponent(target.user) && QDir::isAbsolutePath(target.folder) &&
         QFileInfo(target.folder).isDir() && PlainFileName(target.name);
}

std::optional<SimulatorTarget> CheckedTarget(const SimulatorRequestText& request) {
  if (!request.wellFormed || !HandheldSync::isSafePathComponent(request.user) ||
      !QDir::isAbsolutePath(request.folder) || !QFileInfo(request.folder).isDir())
    return std::nullopt;
  SimulatorTarget t{request.user, request.folder, std::nullopt, QString()};
  // Both parts empty means only a change of user and folder. One without the other fails below: an
  // empty page is no number, and an empty name is no plain file name.
  if (request.page.isEmpty() && request.name.isEmpty())
    return t;
  t.page = PageNumber(request.page);
  t.name = request.name;
  if (!t.page || !DrawingIsSafe(t))
    return std::nullopt;
  return t;
}

QString InstallFileName(const QString& name) {
  return name + QStringLiteral(".pdb");
}

QString BackupFileName(const QString& name) {
  QString n = name;
  // plan.dwg has size 8 and a dot at index 4, so it gives plan_dwg.pdb. A name of four characters
  // or fewer, or one without a dot there, only gains ".pdb".
  if (n.size() > 4 && n[n.size() - 4] == u'.')
    n[n.size() - 4] = u'_';
  return n + QStringLiteral(".pdb");
}

QString DrawingPath(const QString& folder, int page, const QString& name) {
  const QDir dir(folder);
  // Only page 0 goes to Install; every other number, negatives included, goes to Backup.
  return page == 0 ? dir.filePath(QStringLiteral("Install/") + InstallFileName(name))
                   : dir.filePath(QStringLiteral("Backup/") + BackupFileName(name));
}

// Strictly greater: a table of exactly 150000 bytes gets no notice.
bool NeedsOptimizingNotice(const QString& path) {
  // A missing file counts as empty.
  return QFileInfo(path).size() > kOptimizingNoticeBytes;
}

}  // namespace tvx::sim
