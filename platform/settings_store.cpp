#include "platform/settings_store.h"

#include "platform/places.h"
#include "platform/settings_lock.h"
#include "platform/settings_tree.h"
#include "platform/trusted_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace tvx {
namespace {

using settings::Node;

// A settings file this large is not ours; it is treated as damaged rather than read.
constexpr qint64 kMaxFileSize = 8 * 1024 * 1024;

struct Loaded {
  std::unique_ptr<Node> root;
  bool damaged = false;
};

// The settings in the open file `fd`; one too large to be ours is damaged.
Loaded Parse(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size > kMaxFileSize)
    return {std::make_unique<Node>(), true};
  QByteArray text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return {std::make_unique<Node>(), true};
    if (got == 0)
      break;
    text.append(buffer, got);
    if (text.size() > kMaxFileSize)
      return {std::make_unique<Node>(), true};
  }
  settings::ParseResult r = settings::parse(text);
  return {std::move(r.root), r.damaged};
}

QString AbsolutePath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A file another user controls, or that is not a file, reads as an unreadable one: nothing.
Loaded load(const QString& path) {
  const TrustedFile file = OpenTrustedFile(AbsolutePath(path), ::geteuid(), O_RDONLY);
  if (file.verdict == FolderTrust::Missing)
    return {std::make_unique<Node>(), false};
  if (!file.ok())
    return {std::make_unique<Node>(), true};
  return Parse(file.fd.get());
}

const Node* find(const Node& root, const QStringList& parts) {
  const Node* n = &root;
  for (const QString& p : parts) {
    n = n->child(p);
    if (!n)
      return nullptr;
  }
  return n;
}

// What an edit asks of the file: nothing, a rewrite, or its removal (it holds nothing).
enum class Change { None, Write, Remove };

// A write goes to a temporary file beside the settings file, named by this mark no one else
// would choose, and is renamed over it; a writer killed on the way leaves that file behind.
constexpr char kUnsavedMark[] = ".tvx-unsaved-";
constexpr int kUnsavedRandom = 6;  // the letters ReplaceFileAt adds to the prefix

QByteArray UnsavedPrefix(const QString& name) {
  return '.' + QFile::encodeName(name) + kUnsavedMark;
}

// A new file of ours in the folder, made where nothing stands: never through a link.
UniqueFd MakeFileAt(int folderFd, const QByteArray& name) {
  return UniqueFd(::openat(folderFd, name.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

bool WriteWhole(int folderFd, const QString& name, const QByteArray& text) {
  // Read by every user of a machine, written by its owner alone, whatever the umask.
  return ReplaceFileAt(folderFd, name, text, 0644, UnsavedPrefix(name)) == 0;
}

// The temporary files of writes killed on the way: only the store's own names, and only the
// user's own files.
bool RemoveUnfinishedWrites(int folderFd, const QString& name, uid_t user) {
  DIR* folder = ::fdopendir(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
  if (!folder)
    return false;
  ::rewinddir(folder);
  const QByteArray prefix = UnsavedPrefix(name);
  bool ok = true;
  while (const dirent* entry = ::readdir(folder)) {
    const QByteArray found(entry->d_name);
    if (found.size() != prefix.size() + kUnsavedRandom || !found.startsWith(prefix))
      continue;
    struct stat st {};
    if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == user)
      ok = ::unlinkat(folderFd, entry->d_name, 0) == 0 && ok;
  }
  ::closedir(folder);
  return ok;
}

// A file that cannot be read whole is kept aside before anything replaces or removes it.
bool KeepDamagedCopy(int folderFd, const QString& name, int sourceFd) {
  const QByteArray aside = QFile::encodeName(name + QStringLiteral(".damaged"));
  if (::unlinkat(folderFd, aside.constData(), 0) != 0 && errno != ENOENT)
    return false;
  struct stat st {};
  const UniqueFd out = MakeFileAt(folderFd, aside);
  if (!out.ok() || ::fstat(sourceFd, &st) != 0 || ::fchmod(out.get(), st.st_mode & 0755) != 0)
    return false;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(sourceFd, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      return true;
    if (!WriteAll(out.get(), QByteArray::fromRawData(buffer, got)))
      return false;
    at += got;
  }
}

// The settings file in its open folder, for a writer: only a regular file of the user's or
// root's that no one else may write; a link at its name is followed when it is the user's or
// root's (the rename replaces the link, not where it leads), by the walk.
TrustedFile OpenFileAt(int folderFd, const QString& folder, const QString& name, uid_t user) {
  struct stat named {};
  if (::fstatat(folderFd, QFile::encodeName(name).constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(named.st_mode))
    return OpenTrustedFile(JoinPath(folder, name), user, O_RDONLY);
  return OpenTrustedFileAt(folderFd, name, user);
}

// Removes the settings folder when it is empty: the one this writer had open, found again in
// its parent.
void RemoveFolderIfEmpty(const TrustedFolder& folder, uid_t user) {
  const TrustedFolder parent = OpenTrustedFolder(ParentPath(folder.folder), user);
  const QByteArray name = QFile::encodeName(LastPathName(folder.folder));
  struct stat held {};
  struct stat named {};
  if (parent.ok() && ::fstat(folder.fd.get(), &held) == 0 &&
      ::fstatat(parent.fd.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    ::unlinkat(parent.fd.get(), name.constData(), AT_REMOVEDIR);
}

// Whether a write may make the settings folder, or only acts on a file already there.
enum class Reach { MakeFolder, ExistingFile };

// Read-modify-write of one root under its lock, everything done in the settings folder as the
// walk opened it: a folder or file another user controls is neither read nor written. `edit`
// answers whether the tree changed; `forceWrite` writes even an unchanged tree (to prove the
// file can be written).
SettingsStatus modify(const QString& path, int lockWaitMs, Reach reach, bool forceWrite,
                      const std::function<SettingsStatus(Node&, Change&)>& edit) {
  const uid_t user = ::geteuid();
  const QString absolute = AbsolutePath(path);
  const QString name = LastPathName(absolute);
  TrustedFolder folder = reach == Reach::MakeFolder ? MakeTrustedFolder(ParentPath(absolute), user)
                                                    : OpenTrustedFolder(ParentPath(absolute), user);
  if (reach == Reach::ExistingFile && folder.verdict == FolderTrust::Missing)
    return SettingsStatus::Ok;
  if (!folder.ok()) {
    RemoveMadeFolders(folder.made, user);
    return SettingsStatus::AccessDenied;
  }
  // Judged before anything is made beside it, and again once it is ours to read.
  const FolderTrust first = OpenFileAt(folder.fd.get(), folder.folder, name, user).verdict;
  if (first == FolderTrust::Missing && reach == Reach::ExistingFile)
    return SettingsStatus::Ok;
  if (first != FolderTrust::Missing && first != FolderTrust::Trusted)
    return SettingsStatus::AccessDenied;
  bool removed = false;
  {
    settings::FileLock lock(folder.fd.get(), name);
    switch (lock.take(lockWaitMs)) {
      case settings::LockStatus::Held:
        break;
      case settings::LockStatus::Busy:
        return SettingsStatus::Busy;
      case settings::LockStatus::Denied:
        return SettingsStatus::AccessDenied;
    }
    const TrustedFile file = OpenFileAt(folder.fd.get(), folder.folder, name, user);
    if (file.verdict == FolderTrust::Missing && reach == Reach::ExistingFile)
      return SettingsStatus::Ok;
    if (file.verdict != FolderTrust::Missing && file.verdict != FolderTrust::Trusted)
      return SettingsStatus::AccessDenied;
    Loaded l = file.fd.ok() ? Parse(file.fd.get()) : Loaded{std::make_unique<Node>(), false};
    Change change = Change::None;
    const SettingsStatus s = edit(*l.root, change);
    if (s != SettingsStatus::Ok)
      return s;
    if (change == Change::None && !forceWrite)
      return SettingsStatus::Ok;
    // Rewriting or removing drops what could not be read: the old file is kept aside first.
    if (l.damaged && !KeepDamagedCopy(folder.fd.get(), name, file.fd.get()))
      return SettingsStatus::AccessDenied;
    if (change == Change::Remove) {
      // Under the lock no write is under way: what a killed writer left goes with the file.
      if ((::unlinkat(folder.fd.get(), QFile::encodeName(name).constData(), 0) != 0 &&
           errno != ENOENT) ||
          !RemoveUnfinishedWrites(folder.fd.get(), name, user))
        return SettingsStatus::AccessDenied;
      removed = true;
    } else if (!WriteWhole(folder.fd.get(), name, settings::serialize(*l.root))) {
      return SettingsStatus::AccessDenied;
    }
  }
  if (removed)
    RemoveFolderIfEmpty(folder, user);  // once the lock is let go
  return SettingsStatus::Ok;
}

// Sets the value `name` of `key` to the type and data of `data`, making the key; a value already
// there keeps the name it was first written with.
SettingsStatus WriteValue(const QString& path, int lockWaitMs, const QString& key,
                          const QString& name, const settings::Value& data) {
  const QStringList parts = settings::splitKey(key);
  if (parts.isEmpty() || !settings::validValueName(name))
    return SettingsStatus::InvalidName;
  return modify(path, lockWaitMs, Reach::MakeFolder, false, [&](Node& tree, Change& change) {
    Node* n = &tree;
    for (const QString& p : parts)
      n = n->addChild(p);
    settings::Value& v = n->setValue(name);
    v.binary = data.binary;
    v.text = data.text;
    v.bytes = data.bytes;
    change = Change::Write;
    return SettingsStatus::Ok;
  });
}

int index(SettingsRoot r) {
  return static_cast<int>(r);
}

}  // namespace

SettingsStore::SettingsStore()
    : SettingsStore(Places::userConfigFolder() + QStringLiteral("/user.reg"),
                    Places::machineConfigFolder() + QStringLiteral("/machine.reg"),
                    Places::userConfigFolder() + QStringLiteral("/classes.reg")) {}

SettingsStore SettingsStore::forTheMachine() {
  const QString machine = Places::machineConfigFolder() + QStringLiteral("/machine.reg");
  return SettingsStore(machine, machine,
                       Places::machineConfigFolder() + QStringLiteral("/classes.reg"));
}

SettingsStore::SettingsStore(QString userFile, QString machineFile, QString classesFile)
    : files_{std::move(userFile), std::move(machineFile), std::move(classesFile)} {}

QString SettingsStore::fileOf(SettingsRoot root) const {
  return files_[index(root)];
}

QString SettingsStore::join(const QString& key, const QString& sub) {
  if (key.isEmpty())
    return sub;
  if (sub.isEmpty())
    return key;
  return key + QLatin1Char('\\') + sub;
}

bool SettingsStore::keyExists(SettingsRoot root, const QString& key) const {
  const QStringList parts = settings::splitKey(key);
  if (parts.isEmpty())
    return false;
  const Loaded l = load(fileOf(root));
  return find(*l.root, parts) != nullptr;
}

SettingsStatus SettingsStore::createKey(SettingsRoot root, const QString& key) {
  const QStringList parts = settings::splitKey(key);
  if (parts.isEmpty())
    return SettingsStatus::InvalidName;
  return modify(fileOf(root), lockWaitMs_, Reach::MakeFolder, false,
                [&](Node& tree, Change& change) {
                  if (find(tree, parts))
                    return SettingsStatus::Ok;
                  Node* n = &tree;
                  for (const QString& p : parts)
                    n = n->addChild(p);
                  change = Change::Write;
                  return SettingsStatus::Ok;
                });
}

SettingsStatus SettingsStore::deleteKey(SettingsRoot root, const QString& key) {
  const QStringList parts = settings::splitKey(key);
  if (parts.isEmpty())
    return SettingsStatus::InvalidName;
  return modify(fileOf(root), lockWaitMs_, Reach::MakeFolder, false,
                [&](Node& tree, Change& change) {
                  Node* parent = const_cast<Node*>(find(tree, parts.mid(0, parts.size() - 1)));
                  if (!parent || !parent->removeChild(parts.last()))
                    return SettingsStatus::NotFound;
                  change = Change::Write;
                  return SettingsStatus::Ok;
                });
}

namespace {

// Drops the empty keys below `n`; whether `n` is empty itself afterwards.
bool PruneEmpty(Node& n, bool& changed) {
  for (auto it = n.children.begin(); it != n.children.end();) {
    if (PruneEmpty(**it, changed)) {
      it = n.children.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  return n.children.empty() && n.values.empty();
}

}  // namespace

SettingsStatus SettingsStore::removeEmptyKeys(SettingsRoot root) {
  return modify(fileOf(root), lockWaitMs_, Reach::ExistingFile, false,
                [&](Node& tree, Change& change) {
                  bool changed = false;
                  if (!PruneEmpty(tree, changed)) {
                    if (changed)
                      change = Change::Write;
                    return SettingsStatus::Ok;
                  }
                  change = Change::Remove;
                  return SettingsStatus::Ok;
                });
}

QStringList SettingsStore::subkeys(SettingsRoot root, const QString& key) const {
  const Loaded l = load(fileOf(root));
  const Node* n = find(*l.root, settings::splitKey(key));
  QStringList names;
  if (n && !settings::splitKey(key).isEmpty())
    for (const auto& c : n->children)
      names << c->name;
  return names;
}

bool SettingsStore::valueExists(SettingsRoot root, const QString& key, const QString& name) const {
  const QStringList parts = settings::splitKey(key);
  if (parts.isEmpty())
    return false;
  const Loaded l = load(fileOf(root));
  const Node* n = find(*l.root, parts);
  return n && n->value(name);
}

std::optional<QString> SettingsStore::readText(SettingsRoot root, const QString& key,
                                               const QString& name) const {
  const QStringList parts = settings::splitKey(key);
  if (parts.isEmpty())
    return std::nullopt;
  const Loaded l = load(fileOf(root));
  const Node* n = find(*l.root, parts);
  const settings::Value* v = n ? n->value(name) : nullptr;
  if (!v || v->binary)
    return std::nullopt;
  return v->text;
}

QString SettingsStore::readText(SettingsRoot root, const QString& key, const QString& name,
                                const QString& fallback) const {
  return readText(root, key, name).value_or(fallback);
}

SettingsStatus SettingsStore::writeText(SettingsRoot root, const QString& key, const QString& name,
                                        const QString& value) {
  settings::Value data;
  data.text = value;
  return WriteValue(fileOf(root), lockWaitMs_, key, name, data);
}

std::optional<std::uint32_t> SettingsStore::readBinary32(SettingsRoot root, const QString& key,
                                                         const QString& name) const {
  const QStringList parts = settings::splitKey(key);
  if (parts.isEmpty())
    return std::nullopt;
  const Loaded l = load(fileOf(root));
  const Node* n = find(*l.root, parts);
  const settings::Value* v = n ? n->value(name) : nullptr;
  if (!v || !v->binary || v->bytes.size() != 4)
    return std::nullopt;
  const auto b = [&](int i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(v->bytes[i]));
  };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

SettingsStatus SettingsStore::writeBinary32(SettingsRoot root, const QString& key,
                                            const QString& name, std::uint32_t value) {
  settings::Value data;
  data.binary = true;
  data.bytes = QByteArray(4, '\0');
  for (int i = 0; i < 4; ++i)
    data.bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return WriteValue(fileOf(root), lockWaitMs_, key, name, data);
}

bool SettingsStore::canCreateMachineKey(const QString& key) {
  const QStringList parts = settings::splitKey(key);
  if (parts.isEmpty())
    return false;
  const SettingsStatus s = modify(fileOf(SettingsRoot::LocalMachine), lockWaitMs_,
                                  Reach::MakeFolder, true, [&](Node& tree, Change& change) {
                                    Node* n = &tree;
                                    for (const QString& p : parts)
                                      n = n->addChild(p);
                                    change = Change::Write;
                                    return SettingsStatus::Ok;
                                  });
  return s == SettingsStatus::Ok;
}

bool SettingsStore::canWrite(SettingsRoot root) const {
  const QString path = AbsolutePath(fileOf(root));
  const uid_t user = ::geteuid();
  const TrustedFolder folder = OpenTrustedFolder(ParentPath(path), user);
  if (folder.verdict == FolderTrust::Missing)
    return !folder.existing.isEmpty() &&
           ::access(QFile::encodeName(folder.existing).constData(), W_OK | X_OK) == 0;
  if (!folder.ok())
    return false;
  const QString name = LastPathName(path);
  const TrustedFile file = OpenFileAt(folder.fd.get(), folder.folder, name, user);
  if (file.verdict != FolderTrust::Missing && file.verdict != FolderTrust::Trusted)
    return false;
  return ::faccessat(folder.fd.get(), ".", W_OK | X_OK, 0) == 0 &&
         (file.verdict == FolderTrust::Missing ||
          ::faccessat(folder.fd.get(), QFile::encodeName(name).constData(), W_OK, 0) == 0);
}

QString SettingsStore::foreignPlace(SettingsRoot root) const {
  const uid_t user = ::geteuid();
  const TrustedFile file = OpenTrustedFile(AbsolutePath(fileOf(root)), user, O_RDONLY);
  const bool another = file.owner != user && file.owner != 0;
  switch (file.verdict) {
    case FolderTrust::OwnedByAnother:
    case FolderTrust::WritableByOthers:
      return TrustText(file.verdict, file.path, file.owner);
    case FolderTrust::WrongKind:
      return another ? TrustText(FolderTrust::OwnedByAnother, file.path, file.owner) : QString();
    default:
      return {};
  }
}

}  // namespace tvx
