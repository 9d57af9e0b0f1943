#pragma once
// Settings in place of the registry: keys are "\"-separated paths, values are text or 4-byte
// binary, key and value names match regardless of letter case. Each root is one .reg-like text
// file, rewritten atomically (temporary file + rename) under a lock file, since the desktop
// program and the simulator read and write the same user file.
//
// Each file is reached by the walk (platform/trusted_folder.h) as the running user: a file, or
// a folder on its way, that another user controls is neither read (it reads as an unreadable
// file: nothing) nor written (AccessDenied), and everything beside it (the lock, the temporary
// file, the damaged copy) is made in the folder the walk opened.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tvx {

enum class SettingsRoot { CurrentUser, LocalMachine, ClassesRoot };

enum class SettingsStatus {
  Ok,
  NotFound,      // the key or value does not exist
  InvalidName,   // an empty path or a name with a control character
  AccessDenied,  // the root's file or folder cannot be written, or another user controls it
  Busy,          // another program holds the lock beyond the wait
  WrongType,     // the value exists with another type
};

class SettingsStore {
 public:
  // Files in the standard places: the user root under $XDG_CONFIG_HOME/tarvix/, the machine
  // root under the first $XDG_CONFIG_DIRS entry + /tarvix/.
  SettingsStore();
  SettingsStore(QString userFile, QString machineFile, QString classesFile);
  // The machine's files for every root: the user root is the machine root, the classes root
  // lies beside it.
  static SettingsStore forTheMachine();

  QString fileOf(SettingsRoot root) const;

  bool keyExists(SettingsRoot root, const QString& key) const;
  SettingsStatus createKey(SettingsRoot root, const QString& key);
  // Deletes the key with every key and value below it.
  SettingsStatus deleteKey(SettingsRoot root, const QString& key);
  // Removes every key that holds no value and no key with a value; a root left with nothing
  // loses its file with what interrupted writes left beside it, and the folder of the file
  // when that is empty too.
  SettingsStatus removeEmptyKeys(SettingsRoot root);
  // Names of the direct subkeys, ordered by name without regard to case.
  QStringList subkeys(SettingsRoot root, const QString& key) const;

  // An empty value name addresses the key's default value.
  bool valueExists(SettingsRoot root, const QString& key, const QString& name) const;
  std::optional<QString> readText(SettingsRoot root, const QString& key, const QString& name) const;
  QString readText(SettingsRoot root, const QString& key, const QString& name,
                   const QString& fallback) const;
  // Writes create the key (and its parents) when missing.
  SettingsStatus writeText(SettingsRoot root, const QString& key, const QString& name,
                           const QString& value);
  // 4-byte values are stored little-endian, as the platform stored numbers.
  std::optional<std::uint32_t> readBinary32(SettingsRoot root, const QString& key,
                                            const QString& name) const;
  SettingsStatus writeBinary32(SettingsRoot root, const QString& key, const QString& name,
                               std::uint32_t value);

  // Creates `key` (default "Software\Tarvix") under the machine root and says whether that
  // worked; the key stays in place. Answers whether this user may install for the machine.
  bool canCreateMachineKey(const QString& key = QStringLiteral("Software\\Tarvix"));
  // Whether the root's file could be written, without writing anything: the file, or the
  // nearest folder that exists on its way, is writable.
  bool canWrite(SettingsRoot root) const;
  // The place of the root's file that another user controls (the file, a link at its name or a
  // folder on its way), as one line for messages; empty when it is the running user's or
  // root's alone, or would be made so.
  QString foreignPlace(SettingsRoot root) const;

  // How long a write waits for another program's lock.
  void setLockWait(int milliseconds) { lockWaitMs_ = milliseconds; }

  // Joins key path parts with "\".
  static QString join(const QString& key, const QString& sub);

 private:
  QString files_[3];
  int lockWaitMs_ = 5000;
};

}  // namespace tvx
