#pragma once
// The installer's own temporary folder, private to one run.
#include <QByteArray>
#include <QString>

#include <memory>

namespace tvx::setup {

// A folder made with mode 0700 under $TMPDIR for this run only; removed with everything in it
// when this object goes.
class PrivateTempFolder {
 public:
  // Null when the folder cannot be made.
  static std::unique_ptr<PrivateTempFolder> make();
  ~PrivateTempFolder();
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
  const QString& path() const { return path_; }
  void remove();
  // An interrupt, a hang-up or a termination removes the folder too, then ends the program as
  // the signal would have. For the program's one folder only.
  void removeOnSignals();

 private:
  explicit PrivateTempFolder(QString path) : path_(std::move(path)) {}
  QString path_;
};

// The one file the run is writing under a temporary name inside the install folder (an open
// folder and a name, both valid until cleared): the interrupt handler of removeOnSignals
// removes it too. A name too long for the handler's buffer is not kept.
void MarkHalfWrittenFile(int folderFd, const QByteArray& name);
void ClearHalfWrittenFile();

}  // namespace tvx::setup
