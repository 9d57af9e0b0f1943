#pragma once
// A downloaded package unpacked into a staging folder, and refused whole when any entry is
// unsafe, damaged or beyond the bounds, when two entries name one path, when a name could not
// be recorded in the install log, when it names the updater's private names (its work folder,
// `reserved`), or when it holds no file.
#include <QString>
#include <QStringList>

namespace tvx::update {

enum class ExtractStatus {
  Ok,
  CannotWrite,  // a file or folder of the staging could not be written
  Refused,      // not a ZIP, or an entry or the whole package refused
};

// Entry count and unpacked size a package may reach.
inline constexpr int kMaxPackageEntries = 100000;
inline constexpr qint64 kMaxUnpackedBytes = qint64(4) << 30;

ExtractStatus ExtractPackage(const QString& zipPath, const QString& stagingFolder,
                             const QStringList& reserved = {});

}  // namespace tvx::update
