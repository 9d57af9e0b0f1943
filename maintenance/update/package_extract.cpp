/*
 * Unpacks a package ZIP into the staging folder within entry and size limits, then checks every
 * entry name before accepting the result. The first entry whose name cannot be logged or placed,
 * or whose status is neither extracted nor a write failure, refuses the whole package. Write
 * failures are reported only after all names pass.
 */
#include "maintenance/update/package_extract.h"

#include "platform/zip.h"
#include "setup/common/install_log.h"
#include "setup/common/product_work_area.h"

namespace tvx::update {
namespace {

// The install log keeps each file as "path=1" on a line of its own.
bool LogCanHold(const QString& name) {
  return !name.contains(QLatin1Char('=')) && !name.contains(QLatin1Char('\n')) &&
         !name.contains(QLatin1Char('\r'));
}

}  // namespace

ExtractStatus ExtractPackage(const QString& zipPath, const QString& stagingFolder,
                             const QStringList& reserved) {
  ZipLimits limits;
  limits.maxEntries = kMaxPackageEntries;
  limits.maxTotalSize = kMaxUnpackedBytes;
  const ZipResult result = ExtractZip(zipPath, stagingFolder, {QStringLiteral("*")}, {}, limits);
  if (result.status == ZipStatus::OpenFailed)
    return ExtractStatus::Refused;
  if (result.status == ZipStatus::TargetFailed)
    return ExtractStatus::CannotWrite;

  bool writeFailed = false;
  int files = 0;
  QStringList names;
  for (const ZipEntryResult& e : result.entries) {
    // Trailing slashes of folder entries are dropped, so "docs/" and "docs" are checked and
    // compared as one name.
    QString name = e.name;
    while (name.endsWith(QLatin1Char('/')))
      name.chop(1);
    if (!LogCanHold(name) || !setup::ProductWorkArea::IsPlaceablePath(name, reserved))
      return ExtractStatus::Refused;
    names << name;
    switch (e.status) {
      case ZipEntryStatus::Extracted:
        // Folders are not counted, so a package that holds only folders is refused at the end.
        files += e.isFolder ? 0 : 1;
        break;
      case ZipEntryStatus::WriteFailed:
        writeFailed = true;
        break;
      default:
        return ExtractStatus::Refused;
    }
  }
  // Two names the install log cannot tell apart would leave one file out of it.
  if (setup::InstallLog::FindSameKeyPair(names))
    return ExtractStatus::Refused;
  // Name and duplicate refusals are decided before write failures, so a package that is both
  // unwritable and unsafe reports Refused.
  if (writeFailed)
    return ExtractStatus::CannotWrite;
  return files > 0 ? ExtractStatus::Ok : ExtractStatus::Refused;
}

}  // namespace tvx::update
