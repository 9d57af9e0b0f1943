#pragma once
// Watches one folder (not its sub-folders) for files added, removed or renamed and for
// changes of a file's size or last-write time. A burst of changes gives one `changed` signal
// after the delay. A folder that does not exist yet is waited for, and one that
// goes away is reported and then waited for again.
#include <QObject>
#include <QString>
#include <QTimer>

class QFileSystemWatcher;

namespace tvx {

class FolderWatcher : public QObject {
  Q_OBJECT

 public:
  explicit FolderWatcher(QObject* parent = nullptr);
  ~FolderWatcher() override;

  void setFolder(const QString& folder);
  QString folder() const { return folder_; }
  void setDelay(int milliseconds) { timer_.setInterval(milliseconds); }
  // Switched off, changes are neither watched nor reported.
  void setActive(bool active);
  bool isActive() const { return active_; }
  // Whether the folder is actually being watched (it exists and the system watches it).
  bool isWatching() const;

 signals:
  void changed();

 private:
  void rewatch();
  void watchFiles();
  void handleWatcherEvent();

  QFileSystemWatcher* watcher_ = nullptr;
  QString folder_;
  bool active_ = false;
  bool waitingForFolder_ = false;  // the folder is missing; a parent is watched
  QTimer timer_;
};

}  // namespace tvx
