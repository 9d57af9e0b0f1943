/*
 * Lists what interrupted writers left in an install folder. FindLeftovers opens the folder as a
 * trusted folder without following its last link. Walk then recurses through descriptors with
 * openat and O_NOFOLLOW, keeping regular files with half-written names and, at the top level only,
 * the update work folder. Any level that cannot be opened is skipped silently, and the file list
 * comes back sorted.
 */
#include "maintenance/uninstall/leftovers.h"

#include "platform/trusted_folder.h"
#include "platform/unique_fd.h"

#include <QFile>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tvx {
namespace {

// Deep enough for any payload; a deeper tree is not walked further.
constexpr int kMaxDepth = 64;
constexpr char kUpdateWorkFolder[] = ".tvxupdate";

void Walk(int dir, const QString& path, const QString& logName, int depth, Leftovers& found) {
  if (depth > kMaxDepth)
    return;
  // fdopendir takes ownership of its descriptor and closedir closes it, so it gets a copy; `dir`
  // stays open for the fstatat and openat calls below.
  const int copy = ::dup(dir);
  if (copy < 0)
    return;
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    ::close(copy);
    return;
  }
  // All names are read and the listing is closed before recursing, so only one directory stream is
  // open at a time.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  ::closedir(listing);
  for (const std::string& raw : names) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(raw));
    const QString full = path + u'/' + name;
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link to a folder look like a link, so it is neither walked nor
    // listed.
    if (::fstatat(dir, raw.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISDIR(st.st_mode)) {
      // The work folder is named but not entered, so nothing inside it is ever listed as a
      // leftover.
      if (depth == 0 && name == QLatin1String(kUpdateWorkFolder)) {
        found.workFolders << full;
        continue;
      }
      UniqueFd sub(::openat(dir, raw.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.ok())
        Walk(sub.get(), full, logName, depth + 1, found);
    } else if (S_ISREG(st.st_mode) && IsHalfWrittenName(name, depth == 0 ? logName : QString())) {
      found.files << full;
    }
  }
}

}  // namespace

bool IsHalfWrittenName(const QString& name, const QString& logName) {
  // The extraction's and the replacing writers' temporary files.
  static const QRegularExpression ours(QStringLiteral("^\\.tvx(zip)?-[A-Za-z0-9]+$"));
  if (ours.match(name).hasMatch())
    return true;
  // A settings-style save writes "<name>.XXXXXX" beside the file first.
  if (logName.isEmpty() || name.size() != logName.size() + 7 || !name.startsWith(logName + u'.'))
    return false;
  for (const QChar c : name.mid(logName.size() + 1)) {
    // isLetterOrNumber also accepts non-ASCII letters, so the suffix is further limited to ASCII.
    if (!(c.isLetterOrNumber() && c.unicode() < 0x80))
      return false;
  }
  return true;
}

Leftovers FindLeftovers(const QString& installFolder, const QString& logName) {
  Leftovers found;
  // Looked into only as the walk opens it: nothing behind another user's link is listed.
  const TrustedFolder root =
      OpenTrustedFolder(installFolder, ::geteuid(), {.followLastLink = false});
  // When the root cannot be opened as trusted, the result is empty.
  if (root.ok())
    Walk(root.fd.get(), installFolder, logName, 0, found);
  found.files.sort();
  return found;
}

}  // namespace tvx
