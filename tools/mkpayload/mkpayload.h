#pragma once
// The installer's payload: a folder zipped with its entries sorted by name, their times and
// modes stored, links followed, and only names the installer would extract. Optionally written
// after a program file (the installer stub), which then carries the ZIP at its end.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace tvx::tools {

struct PayloadFile {
  QByteArray name;  // stored path, UTF-8, "/" separators
  QString source;   // the file read, links followed
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  unsigned mode = 0;  // permission bits
};

struct PayloadListing {
  std::vector<PayloadFile> files;  // sorted by name
  QString error;                   // empty when the whole folder was listed
};

// Every regular file below `folder`, links to files and folders followed; a refused name,
// a broken link, a link loop or a special file is an error.
PayloadListing ListPayload(const QString& folder);

struct PayloadResult {
  bool ok = false;
  bool unchanged = false;  // skipped: the output already held this listing and stub
  QString error;
  int entries = 0;
  std::int64_t bytes = 0;  // of the files stored
};

// Writes the ZIP of `folder` to `output` (after the bytes of `stub` when given, made
// executable then) through a temporary file renamed into place: a failure leaves the old
// output untouched. With `skipWhenUnchanged`, a listing equal to the one recorded beside
// the output at its last writing keeps the output as it is.
PayloadResult MakePayload(const QString& folder, const QString& output, const QString& stub = {},
                          bool skipWhenUnchanged = false);

}  // namespace tvx::tools
