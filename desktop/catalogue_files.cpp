/*
 * Reads and writes one user's projects and categories catalogues, found through the user's folder.
 * A failed load leaves no rows from an earlier read: categories come back empty, and projects come
 * back holding only the first caption. RebuildCatalogues creates a categories file when there is
 * none, merges the listed captions into the projects, prunes and re-sorts them, writes them, then
 * deletes the side files of projects no longer present. With an empty userFolder, loads give their
 * fallback and writes return false or an empty path.
 */
#include "desktop/catalogue_files.h"

#include "desktop/hotsync_users.h"

#include <QDir>
#include <QFileInfo>

namespace tvx {

CatalogueTable LoadProjectCatalogue(const QString& userFolder, const QString& firstCaption,
                                    const QList<int>& categoryNumbers) {
  CatalogueTable rows;
  if (!userFolder.isEmpty() &&
      ReadCatalogue(FindCatalogueFile(userFolder, QString::fromLatin1(kProjectsFile)), rows))
    return rows;
  // Nothing of an earlier user or catalogue survives a failed read.
  rows.clear();
  if (!firstCaption.isEmpty())
    SetProjectCategory(rows, firstCaption, 0, categoryNumbers);
  return rows;
}

bool LoadCategoryCatalogue(const QString& userFolder, CatalogueTable& records) {
  records.clear();
  const QString path = userFolder.isEmpty()
                           ? QString()
                           : FindCatalogueFile(userFolder, QString::fromLatin1(kCategoriesFile));
  // A missing file is caught before reading. A failed read may have left part of the rows behind,
  // so the records are cleared again.
  if (path.isEmpty() || !QFileInfo::exists(path) || !ReadCatalogue(path, records)) {
    records.clear();
    return false;
  }
  return true;
}

bool SaveCategoryCatalogue(const QString& userFolder, const CatalogueTable& categories) {
  if (userFolder.isEmpty())
    return false;
  return WriteCatalogue(InstallFolderOf(userFolder) + QString::fromLatin1(kCategoriesFile),
                        kCategoriesDb, categories);
}

QString RebuildCatalogues(const QString& userFolder, CatalogueTable& projects,
                          const QStringList& listedCaptions, const QString& uncategorised,
                          const QString& sideFileFolder) {
  if (userFolder.isEmpty())
    return {};
  const QString install = InstallFolderOf(userFolder);
  QDir().mkpath(install);
  const QString categories = install + QString::fromLatin1(kCategoriesFile);
  // The categories file is only created here, never overwritten, so an existing one keeps its
  // rows. The result of this write is not checked.
  if (!QFileInfo::exists(categories))
    WriteCatalogue(categories, kCategoriesDb, {{uncategorised, QStringLiteral("0")}});

  AddListedProjects(projects, listedCaptions);
  // Sorted by column 0 before pruning and by column 1 after it, so the file is written in column
  // 1's order.
  SortTableByColumn(projects, 0);
  PruneProjects(projects, userFolder);
  SortTableByColumn(projects, 1);
  const QString projectsFile = install + QString::fromLatin1(kProjectsFile);
  const bool written = WriteCatalogue(projectsFile, kProjectsDb, projects);
  // Runs after the write whether or not the write succeeded, and keeps only the side files whose
  // name is a project left after pruning.
  DeleteOrphanSideFiles(sideFileFolder, [&projects](const QString& name) {
    return ProjectIndex(projects, name) >= 0;
  });
  return written ? projectsFile : QString();
}

}  // namespace tvx
