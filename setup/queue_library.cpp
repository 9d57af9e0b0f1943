/*
 * Loads the handheld-install library with dlopen and calls its two exports through plain C
 * function pointers. The returned shared pointer owns the library handle, and the destructor
 * closes it. Each export is looked up once in load, so userList and installFiles only cast the
 * stored pointers and call them.
 */
#include "setup/queue_library.h"

#include "platform/handheldqueue/tvxqueue.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

#include <vector>

namespace tvx::setup {

std::shared_ptr<QueueLibrary> QueueLibrary::load(const QString& absolutePath) {
  // A bare name would be searched for along the library path.
  if (!QDir::isAbsolutePath(absolutePath))
    return nullptr;
  void* handle = ::dlopen(QFile::encodeName(absolutePath).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    return nullptr;
  std::shared_ptr<QueueLibrary> lib(new QueueLibrary);
  lib->handle_ = handle;
  lib->getUsers_ = ::dlsym(handle, "GetPalmUserListDLL");
  lib->install_ = ::dlsym(handle, "PalmFilesInstallDLL");
  // Returning null here drops the only owner, so the destructor closes the handle that was just
  // opened.
  if (!lib->getUsers_ || !lib->install_)
    return nullptr;
  return lib;
}

QueueLibrary::~QueueLibrary() {
  if (handle_)
    ::dlclose(handle_);
}

std::optional<QStringList> QueueLibrary::userList() const {
  QStringList users;
  // The callback appends each non-null name to the list passed as its context. A negative count
  // means the library failed, and any names it reported are then dropped.
  const int n =
      reinterpret_cast<GetPalmUserListFn>(getUsers_)(&users, [](void* list, const char* name) {
        if (name)
          static_cast<QStringList*>(list)->append(QString::fromUtf8(name));
      });
  if (n < 0)
    return std::nullopt;
  return users;
}

int QueueLibrary::installFiles(const QStringList& users, const QStringList& files) const {
  // The UTF-8 copies must outlive the call because the pointer array points into them. Users and
  // files share one array, and the files start right after the users.
  std::vector<QByteArray> texts;
  for (const QString& s : users + files)
    texts.push_back(s.toUtf8());
  std::vector<const char*> pointers;
  for (const QByteArray& t : texts)
    pointers.push_back(t.constData());
  const char* const* userArray = pointers.data();
  const char* const* fileArray = userArray + users.size();
  int result = -1;
  reinterpret_cast<PalmFilesInstallFn>(install_)(userArray, static_cast<int>(users.size()) - 1,
                                                 fileArray, static_cast<int>(files.size()) - 1,
                                                 &result);
  // A result the library did not set, or cannot mean, counts every pair as not queued.
  const int pairs = static_cast<int>(users.size() * files.size());
  // For example, 2 users and 3 files make 6 pairs, so a result of -1 or 7 becomes 6.
  return result < 0 || result > pairs ? pairs : result;
}

}  // namespace tvx::setup
