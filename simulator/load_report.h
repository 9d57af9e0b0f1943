#pragma once
// What the user is told after a drawing was asked for: the table shown, or why the screen
// stays empty (no folder, no file, not a drawing table, nothing to draw), as a numbered text
// on the screen and a line on standard error that names the file.
#include <QString>

#include <cstdint>
#include <optional>

#include "engine/table/load_table.h"

namespace tvx::sim {

enum class LoadOutcome {
  Shown,          // something was drawn
  FolderMissing,  // the table's folder does not exist
  FileMissing,    // the folder exists, the table does not
  NotADrawing,    // empty, cut short or not a drawing table
  NothingToDraw,  // read, but no entity of it is drawn
};

// Where a table cannot even be read: its folder or itself missing, else Shown.
LoadOutcome MissingTable(const QString& path);
// The outcome of a load of `path` that gave `status` (LoadStatus::Ok or Failed) and left
// something to draw or not.
LoadOutcome OutcomeOfLoad(const QString& path, LoadStatus status, bool drawn);

// The text number of an outcome; none for Shown.
std::optional<int> TextOfOutcome(LoadOutcome outcome);
// The folder a FolderMissing outcome is about: the deepest missing folder above the file.
QString MissingFolderOf(const QString& path);
// "tvxsim: FILE: TEXT" (with ": FOLDER" for a missing folder), `text` in the user's language.
QString ErrorLine(const QString& path, LoadOutcome outcome, const QString& text);

}  // namespace tvx::sim
