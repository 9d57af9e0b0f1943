#pragma once
// Names an installer payload may not hold, so the payload is refused whole before anything is
// written: the names the updater keeps for itself in the install folder (its work folder and
// its lock file) and the install log's own name, which a payload file would replace, and two
// names the install log could not tell apart, so it would lose one of them.
#include "platform/zip.h"

#include <QString>
#include <QStringList>

namespace tvx::setup {

// Why the listed payload cannot be installed beside the install log named `logName`; empty
// when it can.
QString PayloadNameProblem(const ZipListing& listing, const QString& logName);

// Why the payload cannot be installed into `installFolder` beside `kept`, the files an earlier
// install log names that the new one keeps: a name the log could not tell from one of them;
// empty when there is none.
QString KeptNameProblem(const ZipListing& listing, const QString& installFolder,
                        const QStringList& kept);

}  // namespace tvx::setup
