// libFuzzer target: any page read as the update server's answer gives either "not understood"
// or fields the updater may use: a version of digits and dots, a package name it may ask for,
// a whole length and digest.
#include "maintenance/update/tracker_answer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void Check(bool condition) {
  if (!condition)
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray page(reinterpret_cast<const char*>(data), qsizetype(size));
  const tvx::update::TrackerAnswer a = tvx::update::ParseTrackerAnswer(page);
  Check(a.fileName.isEmpty() || tvx::update::IsAcceptablePackageName(a.fileName));
  if (a.understood) {
    Check(page.toLower().contains("retorno="));
    Check(a.version.isEmpty() || tvx::update::IsVersionText(a.version));
  }
  Check(!(a.check && a.checkMalformed));
  if (a.check) {
    Check(a.check->bytes >= 0);
    Check(a.check->sha256.size() == 32);
  }
  // The same page read twice says the same.
  const tvx::update::TrackerAnswer again = tvx::update::ParseTrackerAnswer(page);
  Check(again.version == a.version && again.fileName == a.fileName &&
        again.sizeText == a.sizeText && again.understood == a.understood);
  return 0;
}
