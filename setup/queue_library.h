#pragma once
// The handheld-install library, loaded by absolute path from the installer's private folder and
// reached only through its two exports.
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tvx::setup {

class QueueLibrary {
 public:
  // Loads the library at `absolutePath`; null when the path is not absolute, cannot be loaded
  // or lacks an export.
  static std::shared_ptr<QueueLibrary> load(const QString& absolutePath);
  ~QueueLibrary();
  QueueLibrary(const QueueLibrary&) = delete;
  QueueLibrary& operator=(const QueueLibrary&) = delete;

  // "GetPalmUserListDLL": the users of the handheld sync software; nothing when it failed.
  std::optional<QStringList> userList() const;
  // "PalmFilesInstallDLL": queues every file for every user; the number of (user, file) pairs
  // not queued (0 when all were).
  int installFiles(const QStringList& users, const QStringList& files) const;

 private:
  QueueLibrary() = default;
  void* handle_ = nullptr;
  void* getUsers_ = nullptr;
  void* install_ = nullptr;
};

}  // namespace tvx::setup
