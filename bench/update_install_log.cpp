// update_install_log: the updater's install-log step after a package of empty files was put in
// place, the same step repeated by the next updater or uninstaller that finds the update placed
// but not yet recorded, and the removal of the updated installation. Each run works on a fresh
// product folder with an install log of a few hundred entries, with HOME and the XDG folders in
// a temporary folder. Prints, per entry count, each wall time and its time per entry: a step
// linear in the entries keeps the time per entry flat.
//   install_log_<entries>_entries_ms, install_log_<entries>_us_per_entry
//   install_log_again_<entries>_entries_ms, install_log_again_<entries>_us_per_entry
//   uninstall_<entries>_entries_ms, uninstall_<entries>_us_per_entry
// Usage: update_install_log [ENTRIES...]   (default 1000 10000 100000)
#include "maintenance/uninstall/uninstall_run.h"
#include "setup/common/install_log.h"
#include "setup/common/product_work_area.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace tvx;
using namespace tvx::setup;

constexpr int kInstalledFiles = 300;
constexpr int kFilesPerFolder = 100;
const QString kVersion = QStringLiteral("2.0.5.0");

// A product folder with its install log, and a package of `entries` empty files placed in it
// but not committed. Empty on failure.
QString PlacedUpdate(const QTemporaryDir& dir, int entries) {
  const QString folder = dir.path() + QStringLiteral("/Tarvix CAD for Palm");
  QDir().mkpath(folder);
  InstallLog log(folder + QStringLiteral("/Tarvix CAD for Palm.ini"));
  for (int i = 0; i < kInstalledFiles; ++i)
    log.addFile(folder + QStringLiteral("/Help/part%1/file%2.txt").arg(i % 7).arg(i));
  log.writeFolders(folder);
  log.writeProductData(QStringLiteral("Tarvix CAD for Palm"), QStringLiteral("2.0.4.3"));
  if (log.save() != IniStatus::Ok)
    return {};

  ProductWorkArea area(folder);
  if (!area.prepare(kVersion))
    return {};
  const QString staging = area.stagingFolder();
  for (int i = 0; i < entries; ++i) {
    const QString sub =
        QStringLiteral("/data/d%1").arg(i / kFilesPerFolder, 4, 10, QLatin1Char('0'));
    if (i % kFilesPerFolder == 0)
      QDir().mkpath(staging + sub);
    QFile f(staging + sub + QStringLiteral("/f%1.txt").arg(i, 6, 10, QLatin1Char('0')));
    if (!f.open(QIODevice::WriteOnly))
      return {};
  }
  const PlaceResult placed = area.place();
  if (placed.status != PlaceStatus::Ok || placed.addedFiles.size() != entries)
    return {};
  return folder;
}

bool Logged(const QString& folder, int entries) {
  const InstallLog log(folder + QStringLiteral("/Tarvix CAD for Palm.ini"));
  return log.ini().loadStatus() == IniStatus::Ok &&
         log.ini().keys(QStringLiteral("Files")).size() == kInstalledFiles + entries;
}

double MsSince(const QElapsedTimer& clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

struct Figures {
  double logMs = -1;      // the updater's install-log step
  double againMs = -1;    // the same step by the next program
  double removalMs = -1;  // the uninstaller's removal of the updated installation
};

Figures Measure(int entries) {
  Figures f;
  {
    QTemporaryDir dir;
    const QString folder = PlacedUpdate(dir, entries);
    if (folder.isEmpty())
      return f;
    const QString log = folder + QStringLiteral("/Tarvix CAD for Palm.ini");
    QElapsedTimer clock;
    clock.start();
    const bool logged = ProductWorkArea(folder).commit(log) == CommitStatus::Ok;
    const double ms = MsSince(clock);
    if (!logged || !Logged(folder, entries))
      return f;
    f.logMs = ms;

    const IniFile ini(log, IniEncoding::Utf8, InstallLog::kMaxSize);
    UninstallPlaces places;
    places.installFolder = folder;
    SettingsStore settings;
    UninstallRun removal(ini, places, settings, {});
    clock.restart();
    const UninstallOutcome removed = removal.run(false);
    const double removalMs = MsSince(clock);
    if (removed.complete && !QFileInfo::exists(folder))
      f.removalMs = removalMs;
  }
  QTemporaryDir dir;
  const QString folder = PlacedUpdate(dir, entries);
  if (folder.isEmpty())
    return f;
  const QString log = folder + QStringLiteral("/Tarvix CAD for Palm.ini");
  QElapsedTimer clock;
  clock.start();
  const bool kept =
      ProductWorkArea(folder).recover(kVersion, log).status == RecoveryStatus::Completed;
  const double ms = MsSince(clock);
  if (kept && Logged(folder, entries))
    f.againMs = ms;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The removal reads and writes settings: never the real ones.
  QTemporaryDir home;
  for (const char* name :
       {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS"})
    qputenv(name, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(name)));
  qputenv("XDG_CONFIG_DIRS", QFile::encodeName(home.path() + QStringLiteral("/etc/xdg")));
  QList<int> counts = {1000, 10000, 100000};
  if (argc > 1) {
    counts.clear();
    for (int i = 1; i < argc; ++i)
      counts << QByteArray(argv[i]).toInt();
  }
  for (const int entries : counts) {
    const Figures f = Measure(entries);
    const std::pair<const char*, double> figures[] = {
        {"install_log", f.logMs}, {"install_log_again", f.againMs}, {"uninstall", f.removalMs}};
    for (const auto& [name, ms] : figures) {
      if (ms < 0) {
        std::fprintf(stderr, "update_install_log: %d entries: %s failed\n", entries, name);
        return 1;
      }
      std::printf("%s_%d_entries_ms %.1f\n", name, entries, ms);
      std::printf("%s_%d_us_per_entry %.2f\n", name, entries, ms * 1000.0 / entries);
    }
    std::fflush(stdout);
  }
  return 0;
}
