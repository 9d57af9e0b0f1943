#pragma once
// The skins' folder listing. Linux lists a folder in no fixed order, so subfolders come in
// name order (without regard to case, then by case) to give every machine the same menu.
#include <QString>
#include <QStringList>

namespace tvx {

// The names of a folder's subfolders, hidden and read-only ones included, "." and ".."
// left out by name.
QStringList SubfolderNames(const QString& folder);

// The n-th subfolder (n = 1 the first; 0 counts as 1); false with an empty name when the
// folder has fewer subfolders.
bool NthSubfolder(int n, const QString& folder, QString& name);

}  // namespace tvx
