#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tvx {

// One table file as the lists show it.
struct FileRow {
  int kind = 3;        // icon index, FileKindOfExtension of the caption
  QString caption;     // display name, e.g. plan.dwg
  QString fileName;    // the table file, e.g. plan.dwg.pdb
  QDateTime modified;  // last write, local time
  qint64 size = 0;
};

// Table files ("*.pdb", letter case ignored) of a folder in name order,
// folders skipped. The Install side keeps DWG, DXF and DWT tables, the
// Backup side DWG and DXF only. A missing folder gives no rows.
std::vector<FileRow> ListTableFiles(const QString& folder, bool installSide);

// Category text of a project, nothing when the project has no row.
using ProjectCategoryLookup = std::function<std::optional<QString>(const QString& name)>;

// Filter position k: below 1 everything passes; 1 passes projects without a
// row; otherwise projects whose category text is k - 1.
bool PassesCategoryFilter(const QString& name, int k, const ProjectCategoryLookup& lookup);

}  // namespace tvx
