#include "setup/common/caller_environment.h"

#include "platform/places.h"
#include "setup/common/trusted_folder.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace tvx::setup {
namespace {

// Every part of the path as it is written, each looked at without following it: links and
// folders alike must be this user's or root's, folders writable by no one else.
bool EveryPartIsTrusted(const QString& path, uid_t user, bool strictLast) {
  const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
  QString walked;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    walked += u'/' + parts[i];
    struct stat st {};
    if (::lstat(QFile::encodeName(walked).constData(), &st) != 0)
      return false;
    if (S_ISLNK(st.st_mode)) {
      if (st.st_uid != 0 && st.st_uid != user)
        return false;
    } else if (S_ISDIR(st.st_mode) &&
               JudgeFolder(st, user, strictLast && i + 1 == parts.size()) != FolderTrust::Trusted) {
      return false;
    }
  }
  return true;
}

// Whether `folder`, or where it would be made, is in this user's hands alone. `strictLast`:
// the folder itself may not be shared (the temporary folder may be, as /tmp is).
bool IsTrusted(const QString& folder, uid_t user, bool strictLast) {
  const QString existing = NearestExisting(QDir::cleanPath(folder));
  if (!EveryPartIsTrusted(existing, user, strictLast))
    return false;
  const std::optional<QString> real = RealPath(existing);
  if (!real)
    return false;
  struct stat target {};
  if (::stat(QFile::encodeName(*real).constData(), &target) != 0 || !S_ISDIR(target.st_mode))
    return true;  // nothing can be made below a file
  // Where the links lead must hold too: the folder root will really act in.
  const QString parent = QDir::cleanPath(*real + QStringLiteral("/.."));
  const TrustedFolder chain = OpenTrustedFolder(parent, user);
  return chain.ok() && JudgeFolder(target, user, strictLast) == FolderTrust::Trusted;
}

}  // namespace

void UseOwnModes() {
  ::umask(022);
}

QString ForeignHomeFolder() {
  const uid_t user = ::geteuid();
  struct Named {
    const char* variable;
    QString folder;
    bool strict;
  };
  auto set = [](const char* name) { return QString::fromLocal8Bit(qgetenv(name)); };
  const Named folders[] = {
      {"HOME", Places::homeFolder(), true},
      {"XDG_CONFIG_HOME", Places::configHome(), true},
      {"XDG_DATA_HOME", Places::dataHome(), true},
      {"XDG_CACHE_HOME", set("XDG_CACHE_HOME"), true},
      {"XDG_RUNTIME_DIR", set("XDG_RUNTIME_DIR"), true},
      {"XDG_CONFIG_DIRS", Places::firstConfigDir(), true},
      {"XDG_DATA_DIRS", Places::firstDataDir(), true},
      // Private files are made there by name and read back by it.
      {"TMPDIR", QDir::tempPath(), false},
      // The machine's programs go below it, into folders made there one at a time.
      {"TVX_PROGRAM_FILES", Places::programFilesFolder(), false},
  };
  for (const Named& named : folders) {
    if (QDir::isAbsolutePath(named.folder) && !IsTrusted(named.folder, user, named.strict))
      return QString::fromLatin1(named.variable);
  }
  return {};
}

QString ForeignHomeText(const QString& variable, const QString& program) {
  return variable + QStringLiteral(" belongs to another user; run the ") + program +
         QStringLiteral(" with that user's own environment");
}

}  // namespace tvx::setup
