/*
 * Reads the handheld sync software's users from the current user's settings and queues files into
 * their Install folders. Each call reads the settings again, with no cached state: root() reads
 * the recorded root, readUsers() walks UserCount and the numbered User and UserFolder keys, and
 * findUser, users and userFolder all build on that list. queueFile resolves the user's folder and
 * hands the copy to copyIntoFolder, which writes a temporary file beside the target and renames it
 * into place.
 */
#include "platform/handheld_sync.h"

#include "platform/instance_channel.h"
#include "platform/places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

namespace tvx {
namespace {

// More users than this is not a sync configuration but a damaged one.
constexpr int kMaxUsers = 1000;

QString coreKey() {
  return QString::fromLatin1(HandheldSync::kCoreKey);
}

}  // namespace

HandheldSync::HandheldSync(SettingsStore store) : store_(std::move(store)) {}

bool HandheldSync::isSafePathComponent(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    return false;
  // The limit is on UTF-8 bytes, not characters: 127 copies of "ã" make 254 bytes and pass, while
  // 128 copies make 256 and fail.
  if (name.toUtf8().size() > 255)
    return false;
  return std::none_of(name.begin(), name.end(), [](QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
           c.unicode() == 0x7f;
  });
}

QString HandheldSync::sideFileFolder(const QString& userName) {
  if (!isSafePathComponent(userName))
    return {};
  return QDir(Places::simfileFolder()).filePath(userName) + u'/';
}

QString HandheldSync::root() const {
  const QString r =
      store_.readText(SettingsRoot::CurrentUser, coreKey(), QStringLiteral("Path"), {});
  // A relative or empty Path yields an empty root, which readUsers treats as "no users". cleanPath
  // turns "/home/a/palm/" into "/home/a/palm", so userFolder's join has one separator.
  return QDir::isAbsolutePath(r) ? QDir::cleanPath(r) : QString();
}

QList<HandheldSync::User> HandheldSync::readUsers() const {
  QList<User> list;
  if (root().isEmpty())
    return list;
  bool ok = false;
  const int count =
      store_.readText(SettingsRoot::CurrentUser, coreKey(), QStringLiteral("UserCount"), {})
          .toInt(&ok);
  // A count that is not a number, or is zero or negative, gives no users.
  if (!ok || count <= 0)
    return list;
  // A count of 5000 reads only indices 0 to 999. Entries skipped below make the list shorter than
  // the count without renumbering the rest.
  for (int i = 0; i < std::min(count, kMaxUsers); ++i) {
    const QString n = QString::number(i);
    User u;
    u.name = store_.readText(SettingsRoot::CurrentUser, coreKey(), QStringLiteral("User") + n, {});
    // When UserFolder<i> is absent it defaults to the user's name.
    u.folder = store_.readText(SettingsRoot::CurrentUser, coreKey(),
                               QStringLiteral("UserFolder") + n, u.name);
    // Both become path components (the user folder, and the side-file folder by name).
    if (!isSafePathComponent(u.name) || !isSafePathComponent(u.folder))
      continue;
    list.append(u);
  }
  return list;
}

std::optional<HandheldSync::User> HandheldSync::findUser(const QString& name) const {
  for (const User& u : readUsers())
    if (u.name == name)
      return u;
  return std::nullopt;
}

QStringList HandheldSync::users() const {
  QStringList names;
  for (const User& u : readUsers())
    names << u.name;
  return names;
}

QString HandheldSync::userFolder(const QString& user) const {
  const auto u = findUser(user);
  return u ? root() + QLatin1Char('/') + u->folder : QString();
}

SyncStatus HandheldSync::queueFile(const QString& user, const QString& path) const {
  const QString folder = userFolder(user);
  if (folder.isEmpty())
    return SyncStatus::UnknownUser;
  // The queued name is the source's file name. A path ending in "/" has an empty one, which
  // copyIntoFolder refuses as CopyFailed.
  return copyIntoFolder(path, folder + QStringLiteral("/Install"), QFileInfo(path).fileName());
}

bool HandheldSync::isSyncManagerRunning() const {
  return InstanceChannel::exists(QString::fromLatin1(kManagerClass));
}

SyncStatus copyIntoFolder(const QString& source, const QString& folder, const QString& name) {
  if (!HandheldSync::isSafePathComponent(name))
    return SyncStatus::CopyFailed;
  QFile in(source);
  // The isFile check turns a directory or a missing path into MissingFile before any folder is
  // created.
  if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
    return SyncStatus::MissingFile;
  if (!QDir().mkpath(folder))
    return SyncStatus::CopyFailed;
  // Creating the temporary file in the target folder keeps the later rename on one filesystem.
  QTemporaryFile tmp(folder + QStringLiteral("/.tvx-queue-XXXXXX"));
  if (!tmp.open())
    return SyncStatus::CopyFailed;
  char buf[65536];
  for (;;) {
    const qint64 n = in.read(buf, sizeof buf);
    // On any early return, the QTemporaryFile destructor removes the partial temporary file.
    if (n < 0)
      return SyncStatus::MissingFile;
    if (n == 0)
      break;
    if (tmp.write(buf, n) != n)
      return SyncStatus::CopyFailed;
  }
  if (!tmp.flush())
    return SyncStatus::CopyFailed;
  // QTemporaryFile creates its file readable by the owner only; this widens it to 0644 before it
  // takes its final name.
  tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                     QFileDevice::ReadOther);
  const QString target = folder + QLatin1Char('/') + name;
  // rename(2) replaces an older copy in one step; QFile::rename would refuse.
  if (std::rename(QFile::encodeName(tmp.fileName()).constData(),
                  QFile::encodeName(target).constData()) != 0)
    return SyncStatus::CopyFailed;
  // Once renamed, the file no longer has its temporary name, so the destructor must not try to
  // remove it.
  tmp.setAutoRemove(false);
  return SyncStatus::Ok;
}

}  // namespace tvx
