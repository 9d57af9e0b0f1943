#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tvx {

// One record of a catalogue: a category (name, number) or a project (name,
// category number). Numbers are kept as their decimal text, as stored.
struct CatalogueRow {
  QString Name;
  QString Number;
};
using CatalogueTable = QList<CatalogueRow>;

inline constexpr char kCategoriesFile[] = "DbCategorias.pdb";
inline constexpr char kProjectsFile[] = "DbProjCat.pdb";
inline constexpr char kCategoriesDb[] = "DbCategorias";
inline constexpr char kProjectsDb[] = "DbProjCat";

// Install/<name> when it exists, else Backup/<name> when that exists, else
// the Install path.
QString FindCatalogueFile(const QString& userFolder, const QString& name);

// The table file of a project: Install/<PdbBaseName>.pdb when it exists,
// else the received one in Backup ("_" for the extension's dot). Empty for a
// blank name or one of 3 characters or fewer.
QString ProjectPdbPath(const QString& userFolder, const QString& projectName);

// Position of the project (letter case ignored), -1 when absent.
int ProjectIndex(const CatalogueTable& projects, const QString& name);

// Files the project under category position `index` of categoryNumbers: a
// negative index, the index one past the last and anything beyond count as
// position 0; "0" when there are no categories.
void SetProjectCategory(CatalogueTable& projects, const QString& name, int index,
                        const QList<int>& categoryNumbers);

// Sorts ascending by the key's Windows-1252 bytes (column 0: the name;
// column 1: three blanks + number + name, so "10" sorts before "9"), equal
// keys keeping their order. Returns, for each new position, the old one.
std::vector<int> SortTableByColumn(CatalogueTable& table, int column);

// Appends every caption that is not yet a row (exact comparison), category "0".
void AddListedProjects(CatalogueTable& projects, const QStringList& captions);

// Keeps, in order, the rows whose table exists and is not the table of the
// row kept just before.
void PruneProjects(CatalogueTable& projects, const QString& userFolder);

// Reads a catalogue (fields C and F). False, with `rows` empty, when the
// file is missing or damaged.
bool ReadCatalogue(const QString& path, CatalogueTable& rows);

// Writes a catalogue database named `dbName`, dated today; the file is
// replaced only when the whole database was written.
bool WriteCatalogue(const QString& path, const char* dbName, const CatalogueTable& rows);

// One row of the categories editor: its name and the category number it had
// when the editor opened ("0" for a new row).
struct CategoryGridRow {
  QString Name;
  QString OldNumber;
};

// Applies the editor's rows (grid rows 1 and up; `rows` holds them without
// the header): blank names take their row number, projects of deleted
// categories become uncategorised, numbers close up, rows are sorted by name
// after the uncategorised record, and projects follow their category.
// Returns the new category table, record 0 named `uncategorised`.
CatalogueTable ApplyCategoryGrid(QList<CategoryGridRow> rows, CatalogueTable& projects,
                                 const QString& uncategorised);

}  // namespace tvx
