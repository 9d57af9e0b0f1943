#include "simulator/load_report.h"

#include "engine/table/load_table.h"

#include <QDir>
#include <QFileInfo>

namespace tvx::sim {

LoadOutcome MissingTable(const QString& path) {
  const QFileInfo file(path);
  if (!file.absoluteDir().exists())
    return LoadOutcome::FolderMissing;
  if (!file.exists())
    return LoadOutcome::FileMissing;
  return LoadOutcome::Shown;
}

LoadOutcome OutcomeOfLoad(const QString& path, int32_t status, bool drawn) {
  const LoadOutcome missing = MissingTable(path);
  if (missing != LoadOutcome::Shown)
    return missing;
  if (status != LoadOk)
    return LoadOutcome::NotADrawing;
  return drawn ? LoadOutcome::Shown : LoadOutcome::NothingToDraw;
}

int TextOfOutcome(LoadOutcome outcome) {
  switch (outcome) {
    case LoadOutcome::Shown:
      return 0;
    case LoadOutcome::FolderMissing:
      return kTextFolderNotFound;
    case LoadOutcome::FileMissing:
      return kTextFileNotFound;
    case LoadOutcome::NotADrawing:
      return kTextNotADrawing;
    case LoadOutcome::NothingToDraw:
      return kTextNothingToDraw;
  }
  return 0;
}

QString MissingFolderOf(const QString& path) {
  QString folder = QFileInfo(path).absolutePath();
  // Up to the first folder that is missing while its parent exists.
  while (true) {
    const QFileInfo parent(QFileInfo(folder).absolutePath());
    if (parent.absoluteFilePath() == folder || parent.isDir())
      return folder;
    folder = parent.absoluteFilePath();
  }
}

QString ErrorLine(const QString& path, LoadOutcome outcome, const QString& text) {
  QString line = QStringLiteral("tvxsim: ") + path + QStringLiteral(": ") + text;
  if (outcome == LoadOutcome::FolderMissing)
    line += QStringLiteral(": ") + MissingFolderOf(path);
  return line;
}

}  // namespace tvx::sim
