// The handheld-install library: the sync software's users, and queueing files for their next
// sync, over the sync layer. C entry points only; nothing thrown crosses them.
#include "platform/handheldqueue/tvxqueue.h"
#include "platform/handheld_sync.h"

#include <QString>
#include <QStringList>

#define TVX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The texts of an array given with the index of its last element; a null text stays null.
std::vector<const char*> ArrayItems(const char* const* items, int last) {
  std::vector<const char*> out;
  for (int i = 0; i <= last; ++i)
    out.push_back(items ? items[i] : nullptr);
  return out;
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
  } catch (...) {
    return -1;
  }
}

TVX_EXPORT void PalmFilesInstallDLL(const char* const* users, int lastUser,
                                    const char* const* files, int lastFile, int* result) {
  const std::vector<const char*> names = ArrayItems(users, lastUser);
  const std::vector<const char*> paths = ArrayItems(files, lastFile);
  int failed = 0;
  try {
    const tvx::HandheldSync sync;
    for (const char* user : names) {
      for (const char* file : paths) {
        if (!user || !file ||
            sync.queueFile(QString::fromUtf8(user), QString::fromUtf8(file)) != tvx::SyncStatus::Ok)
          ++failed;
      }
    }
  } catch (...) {
    failed = static_cast<int>(names.size() * paths.size());
  }
  if (result)
    *result = failed;
}
