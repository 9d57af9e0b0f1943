// The handheld-install library: the sync software's users, and queueing files for their next
// sync, over the sync layer. C entry points only; nothing thrown crosses them.
#include "platform/handheldqueue/tvxqueue.h"
#include "platform/handheld_sync.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>

#define TVX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The texts of an array given with the index of its last element; a null text stays null.
std::vector<const char*> ArrayItems(const char* const* items, int last) {
  std::vector<const char*> out;
  for (int i = 0; i <= last; ++i)
    out.push_back(items ? items[i] : nullptr);
  return out;
}

// Nothing may unwind into the caller: an entry point that fails on an exception returns its
// failure value and says why on standard error.
void ReportFailure(const char* entryPoint, const char* what) {
  std::fprintf(stderr, "tvxqueue: %s: %s\n", entryPoint, what);
}

// Every (user, file) pair, for a call that failed as a whole.
int PairCount(int lastUser, int lastFile) {
  const long long pairs =
      static_cast<long long>(std::max(lastUser + 1LL, 0LL)) * std::max(lastFile + 1LL, 0LL);
  return static_cast<int>(std::min<long long>(pairs, INT_MAX));
}

}  // namespace

TVX_EXPORT int GetPalmUserListDLL(void* list, TvxAddUserName add) {
  if (!add)
    return -1;
  try {
    const QStringList users = tvx::HandheldSync().users();
    for (const QString& user : users)
      add(list, user.toUtf8().constData());
    return static_cast<int>(users.size());
  } catch (const std::exception& e) {
    ReportFailure("GetPalmUserListDLL", e.what());
  } catch (...) {
    ReportFailure("GetPalmUserListDLL", "an exception of unknown type");
  }
  return -1;
}

TVX_EXPORT void PalmFilesInstallDLL(const char* const* users, int lastUser,
                                    const char* const* files, int lastFile, int* result) {
  int failed = 0;
  try {
    // Inside the guard: copying the arrays may fail too.
    const std::vector<const char*> names = ArrayItems(users, lastUser);
    const std::vector<const char*> paths = ArrayItems(files, lastFile);
    const tvx::HandheldSync sync;
    for (const char* user : names) {
      for (const char* file : paths) {
        if (!user || !file ||
            sync.queueFile(QString::fromUtf8(user), QString::fromUtf8(file)) != tvx::SyncStatus::Ok)
          ++failed;
      }
    }
  } catch (const std::exception& e) {
    ReportFailure("PalmFilesInstallDLL", e.what());
    failed = PairCount(lastUser, lastFile);
  } catch (...) {
    ReportFailure("PalmFilesInstallDLL", "an exception of unknown type");
    failed = PairCount(lastUser, lastFile);
  }
  if (result)
    *result = failed;
}
