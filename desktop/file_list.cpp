/*
 * Builds the rows of the two file lists from a folder's table files and decides whether a project
 * passes the category filter; each row's kind comes from the display caption's extension, not from
 * the stored file name.
 */
#include "desktop/file_list.h"

#include "engine/table/table_names.h"

#include <QDir>
#include <QFileInfo>

namespace tvx {

std::vector<FileRow> ListTableFiles(const QString& folder, bool installSide) {
  std::vector<FileRow> rows;
  QDir dir(folder);
  if (folder.isEmpty() || !dir.exists())
    return rows;
  dir.setNameFilters({QStringLiteral("*.pdb")});
  dir.setFilter(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  dir.setSorting(QDir::Name | QDir::IgnoreCase);
  const QFileInfoList entries = dir.entryInfoList();
  for (const QFileInfo& info : entries) {
    if (!info.isFile())
      continue;
    FileRow row;
    row.fileName = info.fileName();
    row.caption = QString::fromStdString(TableDisplayName(row.fileName.toStdString()));
    row.kind = FileKindOfExtension(row.caption.toStdString());
    // Kinds 0 to 2 stay on the Install side and only 0 and 1 on the Backup side; any higher kind
    // is dropped.
    const bool kept = installSide ? row.kind <= 2 : row.kind <= 1;
    if (!kept)
      continue;
    row.modified = info.lastModified().toLocalTime();
    row.size = info.size();
    rows.push_back(std::move(row));
  }
  return rows;
}

bool PassesCategoryFilter(const QString& name, int k, const ProjectCategoryLookup& lookup) {
  if (k < 1)
    return true;
  const std::optional<QString> category = lookup ? lookup(name) : std::nullopt;
  if (!category)
    return k == 1;
  // Position k selects category text k - 1: position 3 matches a project whose category is "2".
  return *category == QString::number(k - 1);
}

}  // namespace tvx
