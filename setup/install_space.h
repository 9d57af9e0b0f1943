#pragma once
// The room an install needs on the file system of its folder, counted as the file system
// counts it: each file in whole blocks. Extraction writes every payload file into the install
// folder first, under a temporary name beside the copy it replaces, whatever step later moves
// it; the log is saved the same way while each file is renamed into place.
#include "platform/zip.h"

#include <QString>

namespace tvx::setup {

struct FreeSpace {
  qint64 bytes = -1;        // free for this user; -1 when unknown
  qint64 blockSize = 4096;  // the unit a file takes room in
};

// The file system holding `folder`, or the nearest folder above it that exists.
FreeSpace FreeSpaceFor(const QString& folder);

// The bytes the payload needs beyond what `installFolder` already holds: each file's growth
// over the copy at its place, one replaced copy beside its successor, a block for each folder
// still to be made, and the log at `logPath` (the earlier one's size, a line per entry, room
// for the lines the rules add) with its temporary copy.
qint64 BytesNeeded(const ZipListing& listing, const QString& installFolder, const QString& logPath,
                   qint64 blockSize);

}  // namespace tvx::setup
