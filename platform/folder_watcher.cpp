#include "platform/folder_watcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace tvx {

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (!active_)
      return;
    // The folder came or went: watch it, or its nearest parent, from now on.
    if (waitingForFolder_ == QDir(folder_).exists())
      rewatch();
    else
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
  return watcher_ && !waitingForFolder_ && !watcher_->directories().isEmpty();
}

void FolderWatcher::rewatch() {
  // Called from the watcher's own signal too: it goes once that is over.
  if (watcher_ != nullptr) {
    watcher_->disconnect(this);
    watcher_->deleteLater();
  }
  watcher_ = nullptr;
  waitingForFolder_ = false;
  if (!active_ || folder_.isEmpty())
    return;
  watcher_ = new QFileSystemWatcher(this);
  if (!QDir(folder_).exists()) {
    // A folder made later (a user's first sync) is noticed through the
    // nearest parent that exists.
    waitingForFolder_ = true;
    QString parent = QFileInfo(QDir::cleanPath(folder_)).path();
    while (!QDir(parent).exists() && parent != QFileInfo(parent).path())
      parent = QFileInfo(parent).path();
    watcher_->addPath(parent);
  } else {
    // The folder itself reports names coming and going; its files report size and time.
    watcher_->addPath(folder_);
    watchFiles();
  }
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
          &FolderWatcher::handleWatcherEvent);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &FolderWatcher::handleWatcherEvent);
}

// Files that came since the last look are watched from now on; gone ones drop out by themselves.
void FolderWatcher::watchFiles() {
  if (!watcher_ || waitingForFolder_)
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

void FolderWatcher::handleWatcherEvent() {
  if (!active_)
    return;
  if (waitingForFolder_) {
    // A parent nearer the folder may have come: watch that one instead. Only
    // the folder's own coming is reported, not the parent's other names.
    rewatch();
    if (waitingForFolder_)
      return;
  }
  timer_.start();
}

}  // namespace tvx
