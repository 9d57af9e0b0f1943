/*
 * Keeps the two catalogue tables that file each project under a category: it finds their files,
 * reads and writes them as Palm databases of two fields, and edits them in memory. Both tables use
 * CatalogueRow, a name plus a number held as decimal text. A project's number refers to a category
 * row's number, and record 0 of the category table is the uncategorised one. ApplyCategoryGrid
 * turns the editor's rows into a new category table and renumbers the projects to match, using
 * SortTableByColumn for the name order. PruneProjects uses ProjectPdbPath to drop rows whose table
 * file is gone.
 */
#include "desktop/categories.h"

#include "desktop/hotsync_users.h"
#include "engine/palmdb/palmdb.h"
#include "engine/table/table_names.h"
#include "ui/codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace tvx {

namespace {

// QFile::encodeName gives the path in the local 8-bit file-name encoding, so the std::filesystem
// path names the same file the Qt calls see.
std::filesystem::path NativePath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

PdbFieldList CatalogueFields() {
  return MakeFieldList({"C", "F"}, {ftString, ftUInt8});
}

// Text that is not an integer after trimming, an empty string included, counts as 0, the
// uncategorised number.
int NumberOf(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok ? n : 0;
}

}  // namespace

// The Install path is returned even when neither file exists, so a later write creates the
// catalogue there.
QString FindCatalogueFile(const QString& userFolder, const QString& name) {
  const QString install = InstallFolderOf(userFolder) + name;
  if (QFileInfo(install).isFile())
    return install;
  const QString backup = BackupFolderOf(userFolder) + name;
  if (QFileInfo(backup).isFile())
    return backup;
  return install;
}

QString ProjectPdbPath(const QString& userFolder, const QString& projectName) {
  // The length test counts the untrimmed name, and an empty userFolder also gives an empty path.
  if (projectName.trimmed().isEmpty() || projectName.size() <= 3 || userFolder.isEmpty())
    return {};
  const QString base = QString::fromStdString(PdbBaseName(projectName.toStdString()));
  const QString install = InstallFolderOf(userFolder) + base + QStringLiteral(".pdb");
  if (QFileInfo::exists(install))
    return install;
  // The Backup path is returned without checking that it exists; PruneProjects tests it. For a
  // base such as a.b, the last dot becomes an underscore, giving a_b.pdb.
  QString received = base;
  const qsizetype dot = received.lastIndexOf(u'.');
  if (dot >= 0)
    received[dot] = u'_';
  return BackupFolderOf(userFolder) + received + QStringLiteral(".pdb");
}

int ProjectIndex(const CatalogueTable& projects, const QString& name) {
  for (int i = 0; i < projects.size(); ++i) {
    if (projects[i].Name.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

void SetProjectCategory(CatalogueTable& projects, const QString& name, int index,
                        const QList<int>& categoryNumbers) {
  // With categoryNumbers empty, the number written below is "0", so categoryNumbers[index] is
  // never read from an empty list.
  if (index < 0 || index >= categoryNumbers.size())
    index = 0;
  // The match ignores letter case, so an existing row written in another case is renamed to `name`
  // rather than duplicated.
  int row = ProjectIndex(projects, name);
  if (row < 0) {
    projects.append(CatalogueRow{});
    row = projects.size() - 1;
  }
  projects[row].Name = name;
  projects[row].Number =
      categoryNumbers.isEmpty() ? QStringLiteral("0") : QString::number(categoryNumbers[index]);
}

std::vector<int> SortTableByColumn(CatalogueTable& table, int column) {
  std::vector<std::string> keys;
  keys.reserve(table.size());
  for (const CatalogueRow& row : table) {
    const QString key = column == 0 ? row.Name : QStringLiteral("   ") + row.Number + row.Name;
    keys.push_back(ui::ToWindows1252(key));
  }
  std::vector<int> order(table.size());
  std::iota(order.begin(), order.end(), 0);
  // std::string compares as unsigned bytes.
  std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
  CatalogueTable sorted;
  sorted.reserve(table.size());
  // order[k] holds the old position of the row now at k. For example, rows B, A, C sort to A, B, C
  // and return {1, 0, 2}.
  for (int old : order)
    sorted.append(table[old]);
  table = std::move(sorted);
  return order;
}

void AddListedProjects(CatalogueTable& projects, const QStringList& captions) {
  for (const QString& caption : captions) {
    // The comparison is exact, unlike ProjectIndex, so a caption that differs only in letter case
    // is appended as a new row.
    const bool known = std::any_of(projects.cbegin(), projects.cend(),
                                   [&](const CatalogueRow& r) { return r.Name == caption; });
    if (!known)
      projects.append({caption, QStringLiteral("0")});
  }
}

void PruneProjects(CatalogueTable& projects, const QString& userFolder) {
  CatalogueTable kept;
  QString previous;
  for (const CatalogueRow& row : projects) {
    const QString path = ProjectPdbPath(userFolder, row.Name);
    // Only the row kept just before is compared, so two rows naming the same table collapse only
    // when they are adjacent; a skipped row does not reset `previous`.
    if (path.isEmpty() || !QFileInfo::exists(path) || path == previous)
      continue;
    kept.append(row);
    previous = path;
  }
  projects = std::move(kept);
}

bool ReadCatalogue(const QString& path, CatalogueTable& rows) {
  rows.clear();
  TextRows cells;
  BoolList flags;
  PdbFieldList fields = CatalogueFields();
  // rows was cleared above, so any failure returns with it empty.
  if (ReadPalmDatabase(false, NativePath(path), cells, flags, fields) != PdbStatus::Ok)
    return false;
  for (const auto& record : cells) {
    // Records with fewer than two cells are dropped rather than failing the read.
    if (record.size() < 2)
      continue;
    rows.append({ui::FromWindows1252(record[0]), ui::FromWindows1252(record[1])});
  }
  return true;
}

bool WriteCatalogue(const QString& path, const char* dbName, const CatalogueTable& rows) {
  TextRows cells;
  cells.reserve(rows.size());
  for (const CatalogueRow& row : rows)
    cells.push_back({ui::ToWindows1252(row.Name), ui::ToWindows1252(row.Number)});
  PdbFieldList fields = CatalogueFields();
  const std::string today = TodayText();
  // The parent folder is created first so a catalogue in a new user folder can be written; the
  // same day text fills all three date arguments.
  QDir().mkpath(QFileInfo(path).path());
  return WritePalmDatabase(NativePath(path), dbName, false, 0, "1", today, today, today, "DATA",
                           "CADv", fields, cells);
}

CatalogueTable ApplyCategoryGrid(QList<CategoryGridRow> rows, CatalogueTable& projects,
                                 const QString& uncategorised) {
  // A single blank row means no category besides the uncategorised one.
  if (rows.size() == 1 && rows[0].Name.trimmed().isEmpty())
    rows.clear();
  // Each remaining blank name takes its 1-based row position, so a blank third row is named "3".
  for (int i = 0; i < rows.size(); ++i) {
    if (rows[i].Name.trimmed().isEmpty())
      rows[i].Name = QString::number(i + 1);
  }

  // Projects of deleted categories become uncategorised.
  for (CatalogueRow& project : projects) {
    // A project keeps its number only when some row still carries it as OldNumber. New rows carry
    // "0", so projects that are already uncategorised stay "0".
    const bool kept = std::any_of(rows.cbegin(), rows.cend(), [&](const CategoryGridRow& r) {
      return r.OldNumber == project.Number;
    });
    if (!kept)
      project.Number = QStringLiteral("0");
  }

  // Close the gaps: row r must carry number r.
  for (int r = 1; r <= rows.size();) {
    const QString wanted = QString::number(r);
    // r advances only when row r already carries r. Otherwise every project above r moves down
    // one, the row takes r, and the same r is checked again. Example: with old numbers 1 and 3
    // after category 2 was deleted, at r = 2 projects in 3 become 2 and the second row becomes 2.
    if (rows[r - 1].OldNumber == wanted) {
      ++r;
      continue;
    }
    for (CatalogueRow& project : projects) {
      if (NumberOf(project.Number) > r)
        project.Number = QString::number(NumberOf(project.Number) - 1);
    }
    rows[r - 1].OldNumber = wanted;
  }

  // Sorted by name after the uncategorised record, which stays first.
  CatalogueTable named;
  for (const CategoryGridRow& r : rows)
    named.append({r.Name, r.OldNumber});
  // Sorting by name keeps each row's closed-up number in Number, so the loop below can map old
  // numbers to new positions.
  const std::vector<int> order = SortTableByColumn(named, 0);

  CatalogueTable table;
  table.append({uncategorised, QStringLiteral("0")});
  for (int k = 0; k < named.size(); ++k)
    table.append({named[k].Name, QString::number(k + 1)});

  // Each project follows its category to the category's new position.
  for (CatalogueRow& project : projects) {
    // Each project moves to its category's sorted position plus one. For example, Walls (1) and
    // Doors (2) sort to Doors, Walls, so a project in 1 becomes 2. Projects in "0" match no row
    // and stay uncategorised.
    for (int k = 0; k < named.size(); ++k) {
      if (named[k].Number == project.Number) {
        project.Number = QString::number(k + 1);
        break;
      }
    }
  }
  (void)order;
  return table;
}

}  // namespace tvx
