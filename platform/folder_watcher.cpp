#include "platform/folder_watcher.h"

#include <QDir>
#include <QFileSystemWatcher>

namespace tvx {

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (!active_)
      return;
    watchFiles();
    emit changed();
  });
}

FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::setFolder(const QString& folder) {
  folder_ = folder;
  rewatch();
}

void FolderWatcher::setActive(bool active) {
  active_ = active;
  if (!active_)
    timer_.stop();
  rewatch();
}

bool FolderWatcher::isWatching() const {
  return watcher_ && !watcher_->directories().isEmpty();
}

void FolderWatcher::rewatch() {
  delete watcher_;
  watcher_ = nullptr;
  if (!active_ || folder_.isEmpty() || !QDir(folder_).exists())
    return;
  watcher_ = new QFileSystemWatcher(this);
  // The folder itself reports names coming and going; its files report size and time.
  watcher_->addPath(folder_);
  watchFiles();
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::noteChange);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &FolderWatcher::noteChange);
}

// Files that came since the last look are watched from now on; gone ones drop out by themselves.
void FolderWatcher::watchFiles() {
  if (!watcher_)
    return;
  const QDir dir(folder_);
  const QStringList watched = watcher_->files();
  QStringList added;
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
    const QString path = dir.filePath(name);
    if (!watched.contains(path))
      added << path;
  }
  if (!added.isEmpty())
    watcher_->addPaths(added);
}

void FolderWatcher::noteChange() {
  if (active_)
    timer_.start();
}

}  // namespace tvx
