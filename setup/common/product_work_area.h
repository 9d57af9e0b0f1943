#pragma once
// Puts a package's files into a product folder whole or not at all. The package is unpacked
// into a staging folder inside the product folder (same file system, so every step is a
// rename); each file then replaces its old copy, which moves into a backup folder, and every
// addition is written to a journal first. A failure puts the backups back and removes what was
// added; so does the next updater or uninstaller after an interrupted run.
//
// Everything here works relative to the opened product folder and never follows a link: the
// work folder and its journal belong to this process's user alone, the journal is checked line
// by line when read, and a path that would leave the product folder is refused, never acted on.
// The caller holds the product folder's lock (ProductFolderLock) meanwhile.
#include <QString>
#include <QStringList>

#include <functional>

namespace tvx::setup {

enum class PlaceStatus {
  Ok,
  CannotWrite,  // a file or folder could not be created or replaced
  Failed,       // anything else: a clash of file and folder, a link in the way, a private name
};

struct PlaceResult {
  PlaceStatus status = PlaceStatus::Failed;
  QString detail;
  QStringList addedFiles;    // relative paths of files the folder did not have
  QStringList addedFolders;  // relative paths of folders made for them
};

enum class RecoveryStatus {
  Nothing,     // no interrupted run
  RolledBack,  // the old version is back
  Completed,   // the new version was already recorded: it stays
  Refused,     // the work folder or its journal is not ours or not sound: nothing was touched
  Failed,      // a step of the rollback could not be done; the work folder stays for a retry
};

// What became of a run's last steps once its new version was in place.
enum class CommitStatus {
  Ok,
  NotLogged,        // the added files are not in the install log; the work folder is gone
  WorkFolderStays,  // the log names them, but the work folder stays for the next run to clear
  NeitherDone,      // the log lacks them and the work folder stays
};

struct RecoveryResult {
  RecoveryStatus status = RecoveryStatus::Nothing;
  QString detail;
  bool ok() const { return status != RecoveryStatus::Refused && status != RecoveryStatus::Failed; }
};

class ProductWorkArea {
 public:
  // The folder under the product folder where a run keeps its staging, backups and journal.
  static constexpr char kWorkFolderName[] = ".tvxupdate";

  // Whether a relative package path is one a package may place: no empty, "." or ".."
  // component, not absolute, and not under a name the updater keeps for itself (its work
  // folder or anything starting with its name, and `reserved`, all compared ignoring case).
  static bool IsPlaceablePath(const QString& relative, const QStringList& reserved = {});

  // `productFolder` must be the real path of an existing folder that passes the walk of
  // platform/trusted_folder.h for this process's user; another opens nothing.
  explicit ProductWorkArea(QString productFolder);
  ~ProductWorkArea();
  ProductWorkArea(const ProductWorkArea&) = delete;
  ProductWorkArea& operator=(const ProductWorkArea&) = delete;

  // Finishes what an interrupted run left: kept when it had placed everything and the product
  // already records `currentVersion` as the new one, else rolled back. The files a kept run
  // added go into the install log at `installLogPath` (when not empty).
  RecoveryResult recover(const QString& currentVersion, const QString& installLogPath = {});
  // A fresh, empty staging folder, and the journal of a run towards `newVersion`. Fails when
  // a work folder is already there (recover first).
  bool prepare(const QString& newVersion);
  QString stagingFolder() const;

  // Moves every staged file into place. On failure everything is already put back.
  // `reserved` are further names (the install log) no package may write.
  PlaceResult place(const QStringList& reserved = {});
  // After the new version is recorded: the added files go into the install log, the backups
  // go. Which of the two failed, if any (the new version is in place regardless).
  CommitStatus commit(const QString& installLogPath = {});
  // Before the new version is recorded, or when recording it failed: the old files come back.
  RecoveryResult rollback();

  // Called before each file is put in place; false makes the placement fail there.
  std::function<bool(const QString& relativePath)> beforeReplace;

 private:
  struct Journal;
  // A staged file whose name differs only in case from a file the folder holds; empty when none.
  QString CaseOnlyClash(const QStringList& files) const;
  bool openFolder();
  bool openWorkFolder(bool create);
  bool journal(const QString& line);
  RecoveryResult readJournal(Journal& out) const;
  RecoveryResult undo(const Journal& journal);
  CommitStatus finish(const Journal& journal, const QString& installLogPath);
  bool removeWorkFolder();

  QString folder_;
  int folderFd_ = -1;
  int workFd_ = -1;
};

// Writes [Files] path = 1 for each added file (relative to the install folder the log names,
// else `folder`) and renumbers the [Dir] folder list, in one pass however many files there
// are. A log that cannot be read whole is left alone (false); a file it cannot name is left out
// (false, the others are written).
bool AddFilesToInstallLog(const QString& logPath, const QString& folder,
                          const QStringList& addedFiles);

}  // namespace tvx::setup
