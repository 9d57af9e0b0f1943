// mkpayload: zips the staged program folder for the installer.
//   mkpayload [--stub PROGRAM] [--if-changed] FOLDER OUTPUT
// With --stub, OUTPUT is PROGRAM followed by the ZIP, executable. --if-changed leaves an
// OUTPUT made from the same files as it is.
#include "tools/mkpayload/mkpayload.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
  QString stub;
  bool ifChanged = false;
  QStringList rest;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == QLatin1String("--stub") && i + 1 < argc)
      stub = QString::fromLocal8Bit(argv[++i]);
    else if (arg == QLatin1String("--if-changed"))
      ifChanged = true;
    else
      rest << arg;
  }
  if (rest.size() != 2) {
    std::fprintf(stderr, "usage: mkpayload [--stub PROGRAM] [--if-changed] FOLDER OUTPUT\n");
    return 2;
  }
  const tvx::tools::PayloadResult r = tvx::tools::MakePayload(rest[0], rest[1], stub, ifChanged);
  if (!r.ok) {
    std::fprintf(stderr, "mkpayload: %s\n", qPrintable(r.error));
    return 1;
  }
  if (!r.unchanged)
    std::printf("mkpayload: %s: %d entries, %lld bytes\n", qPrintable(rest[1]), r.entries,
                static_cast<long long>(r.bytes));
  return 0;
}
