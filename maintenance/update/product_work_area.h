#pragma once
// Puts a package's files into a product folder whole or not at all. The package is unpacked
// into a staging folder inside the product folder (same file system, so every step is a
// rename); each file then replaces its old copy, which moves into a backup folder, and every
// addition is written to a journal first. A failure puts the backups back and removes what was
// added; so does the next update of the product after an interrupted run. A lock file keeps a
// second updater out of the folder meanwhile.
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tvx::update {

enum class PlaceStatus {
  Ok,
  CannotWrite,  // a file or folder could not be created or replaced
  Failed,       // anything else: a busy folder, a clash of file and folder, a link in the way
};

struct PlaceResult {
  PlaceStatus status = PlaceStatus::Failed;
  QString detail;
  QStringList addedFiles;    // relative paths of files the folder did not have
  QStringList addedFolders;  // relative paths of folders made for them
};

class ProductWorkArea {
 public:
  // The folder under the product folder where a run keeps its staging, backups and journal.
  static constexpr char kWorkFolderName[] = ".tvxupdate";

  // `productFolder` must be the canonical path of an existing folder.
  explicit ProductWorkArea(QString productFolder);
  ~ProductWorkArea();

  // Takes the product's lock; false when another updater holds it.
  bool lock(int waitMs = 1000);
  // Finishes what an interrupted run left: kept when it had placed everything and the product
  // already records its new version, else rolled back.
  void recover(const QString& currentVersion);
  // A fresh, empty staging folder, and the journal of a run towards `newVersion`.
  bool prepare(const QString& newVersion);
  QString stagingFolder() const;

  // Moves every staged file into place. On failure everything is already put back.
  PlaceResult place();
  // After the new version is recorded: the backups go.
  void commit();
  // Before it is recorded, or when recording it failed: the old files come back.
  void rollback();

  // Called before each file is put in place; false makes the placement fail there.
  std::function<bool(const QString& relativePath)> beforeReplace;

 private:
  QString workFolder() const;
  QString backupFolder() const;
  QString journalPath() const;
  bool journal(const QString& line);
  void removeWorkFolder();

  QString folder_;
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace tvx::update
