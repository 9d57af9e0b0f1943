#include "platform/settings_store.h"

#include "platform/places.h"
#include "platform/settings_lock.h"
#include "platform/settings_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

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

Loaded load(const QString& path) {
  QFile f(path);
  if (!f.exists())
    return {std::make_unique<Node>(), false};
  if (f.size() > kMaxFileSize || !f.open(QIODevice::ReadOnly))
    return {std::make_unique<Node>(), true};
  settings::ParseResult r = settings::parse(f.readAll());
  return {std::move(r.root), r.damaged};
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

QString UnsavedPrefix(const QString& path) {
  const QFileInfo file(path);
  return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QLatin1String(kUnsavedMark);
}

bool WriteWhole(const QString& path, const QByteArray& text) {
  QTemporaryFile out(UnsavedPrefix(path) + QStringLiteral("XXXXXX"));
  // Read by every user of a machine, written by its owner alone, whatever the umask.
  if (!out.open() || ::fchmod(out.handle(), 0644) != 0)
    return false;
  if (out.write(text) != text.size() || !out.flush() || ::fsync(out.handle()) != 0)
    return false;
  if (std::rename(QFile::encodeName(out.fileName()).constData(),
                  QFile::encodeName(path).constData()) != 0)
    return false;
  out.setAutoRemove(false);
  return true;
}

// The temporary files of writes killed on the way: only the store's own names.
bool RemoveUnfinishedWrites(const QString& path) {
  const QFileInfo prefix(UnsavedPrefix(path));
  bool ok = true;
  for (const QFileInfo& f : QDir(prefix.absolutePath())
                                .entryInfoList({prefix.fileName() + QStringLiteral("??????")},
                                               QDir::Files | QDir::Hidden | QDir::System)) {
    if (!f.isSymLink() && f.ownerId() == ::geteuid())
      ok = QFile::remove(f.absoluteFilePath()) && ok;
  }
  return ok;
}

// A file that cannot be read whole is kept aside before anything replaces or removes it.
bool KeepDamagedCopy(const QString& path) {
  const QString aside = path + QStringLiteral(".damaged");
  QFile::remove(aside);
  return QFile::copy(path, aside);
}

// Read-modify-write of one root under its lock. `edit` answers whether the tree changed;
// `forceWrite` writes even an unchanged tree (to prove the file can be written).
SettingsStatus modify(const QString& path, int lockWaitMs, bool forceWrite,
                      const std::function<SettingsStatus(Node&, Change&)>& edit) {
  const QFileInfo fi(path);
  if (!QDir().mkpath(fi.absolutePath()))
    return SettingsStatus::AccessDenied;
  settings::FileLock lock(path);
  switch (lock.take(lockWaitMs)) {
    case settings::LockStatus::Held:
      break;
    case settings::LockStatus::Busy:
      return SettingsStatus::Busy;
    case settings::LockStatus::Denied:
      return SettingsStatus::AccessDenied;
  }
  Loaded l = load(path);
  Change change = Change::None;
  const SettingsStatus s = edit(*l.root, change);
  if (s != SettingsStatus::Ok)
    return s;
  if (change == Change::None && !forceWrite)
    return SettingsStatus::Ok;
  // Rewriting or removing drops what could not be read: the old file is kept aside first.
  if (l.damaged && !KeepDamagedCopy(path))
    return SettingsStatus::AccessDenied;
  if (change == Change::Remove) {
    // Under the lock no write is under way: what a killed writer left goes with the file.
    return QFile::remove(path) && RemoveUnfinishedWrites(path) ? SettingsStatus::Ok
                                                               : SettingsStatus::AccessDenied;
  }
  if (!WriteWhole(path, settings::serialize(*l.root)))
    return SettingsStatus::AccessDenied;
  return SettingsStatus::Ok;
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
  return modify(fileOf(root), lockWaitMs_, false, [&](Node& tree, Change& change) {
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
  return modify(fileOf(root), lockWaitMs_, false, [&](Node& tree, Change& change) {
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
  const QString path = fileOf(root);
  if (!QFileInfo::exists(path))
    return SettingsStatus::Ok;
  bool removed = false;
  const SettingsStatus s = modify(path, lockWaitMs_, false, [&](Node& tree, Change& change) {
    bool changed = false;
    if (!PruneEmpty(tree, changed)) {
      if (changed)
        change = Change::Write;
      return SettingsStatus::Ok;
    }
    change = Change::Remove;
    removed = true;
    return SettingsStatus::Ok;
  });
  if (removed && s == SettingsStatus::Ok)
    QDir().rmdir(QFileInfo(path).absolutePath());  // once the lock is let go
  return s;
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
  const QStringList parts = settings::splitKey(key);
  if (parts.isEmpty() || !settings::validValueName(name))
    return SettingsStatus::InvalidName;
  return modify(fileOf(root), lockWaitMs_, false, [&](Node& tree, Change& change) {
    Node* n = &tree;
    for (const QString& p : parts)
      n = n->addChild(p);
    settings::Value& v = n->setValue(name);
    v.binary = false;
    v.bytes.clear();
    v.text = value;
    change = Change::Write;
    return SettingsStatus::Ok;
  });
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
  const QStringList parts = settings::splitKey(key);
  if (parts.isEmpty() || !settings::validValueName(name))
    return SettingsStatus::InvalidName;
  return modify(fileOf(root), lockWaitMs_, false, [&](Node& tree, Change& change) {
    Node* n = &tree;
    for (const QString& p : parts)
      n = n->addChild(p);
    settings::Value& v = n->setValue(name);
    v.binary = true;
    v.text.clear();
    v.bytes = QByteArray(4, '\0');
    for (int i = 0; i < 4; ++i)
      v.bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    change = Change::Write;
    return SettingsStatus::Ok;
  });
}

bool SettingsStore::canCreateMachineKey(const QString& key) {
  const QStringList parts = settings::splitKey(key);
  if (parts.isEmpty())
    return false;
  const SettingsStatus s = modify(fileOf(SettingsRoot::LocalMachine), lockWaitMs_, true,
                                  [&](Node& tree, Change& change) {
                                    Node* n = &tree;
                                    for (const QString& p : parts)
                                      n = n->addChild(p);
                                    change = Change::Write;
                                    return SettingsStatus::Ok;
                                  });
  return s == SettingsStatus::Ok;
}

bool SettingsStore::canWrite(SettingsRoot root) const {
  QFileInfo at(fileOf(root));
  if (at.exists())
    return at.isFile() && ::access(QFile::encodeName(at.filePath()).constData(), W_OK) == 0 &&
           ::access(QFile::encodeName(at.absolutePath()).constData(), W_OK | X_OK) == 0;
  for (QString folder = at.absolutePath();; folder = QFileInfo(folder).absolutePath()) {
    const QFileInfo f(folder);
    if (f.exists())
      return f.isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
    if (folder == QLatin1String("/"))
      return false;
  }
}

}  // namespace tvx
