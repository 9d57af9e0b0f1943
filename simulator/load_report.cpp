/*
 * Classifies a table load into one of five outcomes and turns an outcome into what the user is
 * told. MissingTable and OutcomeOfLoad classify from the file system first and from the load
 * status second. TextOfOutcome maps an outcome to a message number for the screen, and ErrorLine,
 * with MissingFolderOf, builds the line for standard error.
 */
#include "simulator/load_report.h"

#include "engine/message_numbers.h"
#include "engine/table/load_table.h"

#include <QDir>
#include <QFileInfo>

namespace tvx::sim {

LoadOutcome MissingTable(const QString& path) {
  // The folder is tested before the file: without its folder the file cannot exist either, and the
  // more specific FolderMissing is the answer.
  const QFileInfo file(path);
  if (!file.absoluteDir().exists())
    return LoadOutcome::FolderMissing;
  if (!file.exists())
    return LoadOutcome::FileMissing;
  return LoadOutcome::Shown;
}

LoadOutcome OutcomeOfLoad(const QString& path, LoadStatus status, bool drawn) {
  // The file system outranks the load status, so a Failed load of a file that is absent is
  // reported as missing, not as NotADrawing.
  const LoadOutcome missing = MissingTable(path);
  if (missing != LoadOutcome::Shown)
    return missing;
  if (status != LoadStatus::Ok)
    return LoadOutcome::NotADrawing;
  return drawn ? LoadOutcome::Shown : LoadOutcome::NothingToDraw;
}

std::optional<int> TextOfOutcome(LoadOutcome outcome) {
  switch (outcome) {
    case LoadOutcome::Shown:
      return std::nullopt;
    case LoadOutcome::FolderMissing:
      return message::kFolderNotFound;
    case LoadOutcome::FileMissing:
      return message::kFileNotFound;
    case LoadOutcome::NotADrawing:
      return message::kNotADrawing;
    case LoadOutcome::NothingToDraw:
      return message::kNothingToDraw;
  }
  // Reached only with a value outside the listed enumerators, which is treated like Shown.
  return std::nullopt;
}

QString MissingFolderOf(const QString& path) {
  // Climbs from the file's folder. Example: with /a existing and /a/b not, /a/b/c/f.pdb gives
  // /a/b/c, then /a/b, whose parent /a is a folder, so /a/b is returned.
  QString folder = QFileInfo(path).absolutePath();
  // Up to the first folder that is missing while its parent exists.
  while (true) {
    const QFileInfo parent(QFileInfo(folder).absolutePath());
    // At the root a folder's parent is itself, which ends the climb even when nothing above
    // exists.
    if (parent.absoluteFilePath() == folder || parent.isDir())
      return folder;
    folder = parent.absoluteFilePath();
  }
}

QString ErrorLine(const QString& path, LoadOutcome outcome, const QString& text) {
  QString line = QStringLiteral("tvxsim: ") + path + QStringLiteral(": ") + text;
  // Only FolderMissing names the folder, since for the other outcomes the file path already says
  // enough.
  if (outcome == LoadOutcome::FolderMissing)
    line += QStringLiteral(": ") + MissingFolderOf(path);
  return line;
}

}  // namespace tvx::sim
