/*
 * Refuses an installer payload by its names before anything is written. PayloadNameProblem rejects
 * any entry IsPlaceablePath refuses, with the log name reserved, then any two names differing only
 * in case. KeptNameProblem joins the entries to the install folder, adds the kept files the
 * payload does not overwrite, and looks for such a pair among all of them.
 */
#include "setup/install_payload.h"

#include "setup/common/install_log.h"
#include "setup/common/path_checks.h"
#include "setup/common/product_work_area.h"

#include <QSet>
#include <QStringList>

namespace tvx::setup {

QString PayloadNameProblem(const ZipListing& listing, const QString& logName) {
  QStringList names;
  names.reserve(static_cast<qsizetype>(listing.entries.size()));
  for (const ZipListEntry& entry : listing.entries) {
    // The first refused name is reported.
    if (!ProductWorkArea::IsPlaceablePath(entry.name, {logName}))
      return QStringLiteral("a name the installer keeps for itself: ") + entry.name;
    names << entry.name;
  }
  if (const auto pair = InstallLog::FindSameKeyPair(names))
    return QStringLiteral("names that differ only in letter case: %1, %2")
        .arg(pair->first, pair->second);
  return {};
}

QString KeptNameProblem(const ZipListing& listing, const QString& installFolder,
                        const QStringList& kept) {
  const QString base = WithTrailingSlash(installFolder);
  QSet<QString> written;
  QStringList names;
  for (const ZipListEntry& entry : listing.entries) {
    written.insert(base + entry.name);
    names << base + entry.name;
  }
  // The same name again is the same file, written over.
  for (const QString& file : kept) {
    if (!written.contains(file))
      names << file;
  }
  if (const auto pair = InstallLog::FindSameKeyPair(names))
    return QStringLiteral("names that differ only in letter case: %1, %2")
        .arg(pair->first, pair->second);
  return {};
}

}  // namespace tvx::setup
