#pragma once
// What an interrupted installer, desktop-entry writer or log save leaves half-written inside an
// install folder: files under the temporary names they write before the rename into place.
// Those names are never content of an installation, so the removal may delete them without a
// log line; an interrupted update's work folder is only named, since its journal is the
// updater's to finish.
#include <QString>
#include <QStringList>

namespace tvx {

struct Leftovers {
  QStringList files;        // half-written files, full paths
  QStringList workFolders;  // an interrupted update's work folder, full paths
};

// Whether a file name is one of our temporary names; `logName` is the install log's file name,
// whose save writes "<logName>.XXXXXX" first.
bool IsHalfWrittenName(const QString& name, const QString& logName);

// Walks `installFolder` without following links and lists what it finds.
Leftovers FindLeftovers(const QString& installFolder, const QString& logName);

}  // namespace tvx
