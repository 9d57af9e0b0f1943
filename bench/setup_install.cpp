// setup_install: the installer package's size, its start-up and an unattended install of the
// real payload, each in a fresh temporary home (per-user install). Prints:
//   payload bytes and entries (files), from the package's ZIP listing
//   start-up: the unattended start (payload check, rules, single instance, HotSync) until the
//     folder page refuses "/" (exit 3, nothing written), best of 5
//   install: the unattended install into a new folder, best of 5, and the payload's MB/s
#include "setup/tests/package_sandbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

using tvx::test::Sandbox;

// Best wall time of `runs` runs of the package, each in a fresh sandbox; -1 when one failed.
double BestMs(int runs, int expectedCode, const QStringList& args) {
  double best = std::numeric_limits<double>::max();
  for (int k = 0; k < runs; ++k) {
    Sandbox box(false);
    QStringList a = args;
    a.replaceInStrings(QStringLiteral("@ROOT@"), box.root());
    QElapsedTimer clock;
    clock.start();
    const tvx::test::ProcessResult r = Sandbox::Run(tvx::test::kPackage, a, 120000);
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (r.code != expectedCode) {
      std::fprintf(stderr, "setup_install: exit %d: %s\n", r.code, qPrintable(r.err));
      return -1;
    }
    best = std::min(best, ms);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const tvx::ZipListing payload = tvx::ListZip(tvx::test::kPackage);
  if (payload.status != tvx::ZipStatus::Ok) {
    std::fprintf(stderr, "setup_install: %s: %s\n", qPrintable(tvx::test::kPackage),
                 qPrintable(payload.problem));
    return 1;
  }
  const long long files =
      std::count_if(payload.entries.begin(), payload.entries.end(),
                    [](const tvx::ZipListEntry& e) { return e.type == tvx::ZipEntryType::File; });
  std::printf("payload_bytes %lld\n", static_cast<long long>(payload.totalSize));
  std::printf("payload_entries %lld\n", files);
  std::printf("package_bytes %lld\n",
              static_cast<long long>(QFileInfo(tvx::test::kPackage).size()));

  const double startMs = BestMs(5, 3, {"--unattended", "--folder", "/"});
  const double installMs =
      BestMs(5, 0, {"--unattended", "--users", "none", "--folder", "@ROOT@/prefix/Tarvix"});
  if (startMs < 0 || installMs < 0)
    return 1;
  std::printf("startup_unattended_to_folder_page_ms %.1f\n", startMs);
  std::printf("install_unattended_best_of_5_ms %.1f\n", installMs);
  std::printf("install_mb_per_s %.1f\n",
              static_cast<double>(payload.totalSize) / 1e6 / (installMs / 1000.0));
  return 0;
}
