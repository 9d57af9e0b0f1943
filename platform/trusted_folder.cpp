#include "platform/trusted_folder.h"

#include <QFile>
#include <QRandomGenerator>

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace tvx {
namespace {

// As the kernel's own limit on links in one lookup.
constexpr int kMaxLinks = 40;

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A group's members are also the users whose primary group it is, though it does not list
// them. Users that cannot be read to the end are not taken for none.
bool IsAnotherUsersPrimaryGroup(gid_t group, uid_t user) {
  std::vector<char> buffer(16384);
  struct passwd account {};
  struct passwd* found = nullptr;
  int read = 0;
  bool another = false;
  ::setpwent();
  while (!another && (read = ::getpwent_r(&account, buffer.data(), buffer.size(), &found)) == 0)
    another = account.pw_gid == group && account.pw_uid != user;
  ::endpwent();
  return another || read != ENOENT;
}

bool IsPrivateGroupOf(gid_t group, uid_t user) {
  std::vector<char> buffer(16384);
  struct passwd account {};
  struct passwd* foundUser = nullptr;
  if (::getpwuid_r(user, &account, buffer.data(), buffer.size(), &foundUser) != 0 || !foundUser ||
      account.pw_gid != group)
    return false;
  const QByteArray name(account.pw_name);
  std::vector<char> groupBuffer(65536);
  struct group entry {};
  struct group* foundGroup = nullptr;
  if (::getgrgid_r(group, &entry, groupBuffer.data(), groupBuffer.size(), &foundGroup) != 0 ||
      !foundGroup || name != entry.gr_name)
    return false;
  for (char** member = entry.gr_mem; member && *member; ++member) {
    if (name != *member)
      return false;
  }
  return !IsAnotherUsersPrimaryGroup(group, user);
}

// A group whose write is the user's own: the user's private group, or root's.
bool IsOwnGroup(gid_t group, uid_t user) {
  return IsPrivateGroupOf(group, user) || (user != 0 && IsPrivateGroupOf(group, 0));
}

bool IsOwnUser(uid_t who, uid_t user) {
  return who == 0 || who == user;
}

// Whether anyone but `user`, root and their private groups may write what `fd` is, by its mode
// or by an entry of its access ACL (named entries and the owning group through the mask).
bool WritableByOthers(int fd, const struct stat& st, uid_t user) {
  if (st.st_mode & S_IWOTH)
    return true;
  const acl_t acl = ::acl_get_fd(fd);
  if (!acl) {
    // No ACL support on this filesystem: the mode says everything.
    return (st.st_mode & S_IWGRP) && !IsOwnGroup(st.st_gid, user);
  }
  struct Entry {
    acl_tag_t tag;
    bool write;
    id_t id;
  };
  std::vector<Entry> entries;
  bool maskWrite = true;
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1;
       which = ACL_NEXT_ENTRY) {
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    acl_permset_t perms = nullptr;
    if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &perms) != 0)
      continue;
    const bool write = ::acl_get_perm(perms, ACL_WRITE) == 1;
    id_t id = 0;
    if (tag == ACL_USER || tag == ACL_GROUP) {
      void* qualifier = ::acl_get_qualifier(entry);
      if (!qualifier) {
        ::acl_free(acl);
        return true;  // an entry that cannot be read is not taken for harmless
      }
      id = tag == ACL_USER ? *static_cast<uid_t*>(qualifier) : *static_cast<gid_t*>(qualifier);
      ::acl_free(qualifier);
    }
    if (tag == ACL_MASK)
      maskWrite = write;
    entries.push_back({tag, write, id});
  }
  ::acl_free(acl);
  for (const Entry& e : entries) {
    if (!e.write)
      continue;
    switch (e.tag) {
      case ACL_USER:
        if (maskWrite && !IsOwnUser(e.id, user))
          return true;
        break;
      case ACL_GROUP_OBJ:
        if (maskWrite && !IsOwnGroup(st.st_gid, user))
          return true;
        break;
      case ACL_GROUP:
        if (maskWrite && !IsOwnGroup(e.id, user))
          return true;
        break;
      case ACL_OTHER:
        return true;
      default:
        break;
    }
  }
  return false;
}

FolderTrust OfOpenError(int error) {
  switch (error) {
    case ENOENT:
      return FolderTrust::Missing;
    case ELOOP:
    case ENOTDIR:
      return FolderTrust::WrongKind;
    default:
      return FolderTrust::Failed;
  }
}

enum class Want { Folder, File };

struct WalkResult {
  FolderTrust verdict = FolderTrust::Failed;
  QString place;     // the real path when trusted; else what broke the rule
  QString existing;  // the deepest folder judged
  uid_t owner = 0;
  UniqueFd folder;  // the last folder reached
  QString name;     // Want::File: the file's name in `folder`
  UniqueFd file;    // Want::File: the file opened
  MadeFolders made;
};

// One walk: `path` absolute; folders missing on the way are made when `make`.
class Walk {
 public:
  Walk(uid_t user, WalkRules rules, Want want, bool make, mode_t mode, int fileFlags)
      : user_(user), rules_(rules), want_(want), make_(make), mode_(mode), fileFlags_(fileFlags) {}

  WalkResult run(const QString& path) {
    if (!path.startsWith(u'/') || !restartAtRoot()) {
      fail(FolderTrust::Failed, path);
      return std::move(out_);
    }
    queue(path);
    while (!parts_.empty()) {
      const QString part = parts_.front();
      parts_.pop_front();
      partFromLink_ = fromLink_ > 0;
      if (partFromLink_)
        --fromLink_;
      if (part.isEmpty() || part == u".")
        continue;
      if (part == u"..") {
        if (folders_.size() > 1) {
          folders_.pop_back();
          real_ = ParentPath(real_);
        }
        continue;
      }
      if (!step(part))
        return std::move(out_);
    }
    // The path ended on a folder.
    const FolderTrust last = want_ == Want::File
                                 ? FolderTrust::WrongKind
                                 : JudgeOpen(folders_.back().get(), user_, rules_.lastMayBeShared);
    if (last != FolderTrust::Trusted) {
      failAt(last, real_, folders_.back().get());
      return std::move(out_);
    }
    out_.verdict = FolderTrust::Trusted;
    out_.place = real_;
    out_.existing = real_;
    out_.folder = std::move(folders_.back());
    out_.made = made_;
    return std::move(out_);
  }

 private:
  void queue(const QString& path) {
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
      parts_.push_front(*it);
  }

  bool restartAtRoot() {
    folders_.clear();
    real_ = QStringLiteral("/");
    UniqueFd root(::open("/", kOpenFolder));
    if (!root.ok())
      return false;
    folders_.push_back(std::move(root));
    return true;
  }

  bool lastPart() const {
    for (const QString& p : parts_) {
      if (!p.isEmpty() && p != u".")
        return false;
    }
    return true;
  }

  // One component below the current folder; false when the walk ends (out_ is set).
  bool step(const QString& part) {
    const int at = folders_.back().get();
    const QString here = JoinPath(real_, part);
    const QByteArray name = QFile::encodeName(part);
    const bool last = lastPart();
    // The folder this component is looked up in is passed through: judged as on the way.
    if (const FolderTrust way = JudgeOpen(at, user_, true); way != FolderTrust::Trusted) {
      failAt(way, real_, at);
      return false;
    }
    struct stat st {};
    if (::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        fail(FolderTrust::Failed, here);
        return false;
      }
      if (make_ && !(last && want_ == Want::File)) {
        if (::mkdirat(at, name.constData(), mode_) == 0) {
          made_ << here;
          justMade_ = here;
        } else if (errno != EEXIST) {
          fail(FolderTrust::Failed, here);
          return false;
        }
        // Made here and now, or found made by someone else first: either way looked at again.
        parts_.push_front(part);
        return true;
      }
      missing(here, at);
      return false;
    }
    const bool madeHere = justMade_ == here;
    justMade_.clear();
    if (S_ISLNK(st.st_mode))
      return follow(at, name, here, st, last);
    if (S_ISDIR(st.st_mode)) {
      if (last && want_ == Want::File) {
        fail(FolderTrust::WrongKind, here);
        return false;
      }
      UniqueFd next(::openat(at, name.constData(), kOpenFolder));
      if (!next.ok()) {
        fail(OfOpenError(errno), here);
        return false;
      }
      if (madeHere && ::fchmod(next.get(), mode_) != 0) {
        fail(FolderTrust::Failed, here);
        return false;
      }
      folders_.push_back(std::move(next));
      real_ = here;
      return true;
    }
    if (!last || want_ != Want::File) {
      fail(FolderTrust::WrongKind, here, st.st_uid);
      return false;
    }
    openFile(at, name, here);
    return false;
  }

  bool follow(int at, const QByteArray& name, const QString& here, const struct stat& st,
              bool last) {
    if (last && !rules_.followLastLink) {
      fail(FolderTrust::WrongKind, here, st.st_uid);
      return false;
    }
    // As protected_symlinks does in sticky folders: only a link of the user's or root's.
    if (!IsOwnUser(st.st_uid, user_)) {
      fail(FolderTrust::OwnedByAnother, here, st.st_uid);
      return false;
    }
    if (++links_ > kMaxLinks) {
      fail(FolderTrust::WrongKind, here, st.st_uid);
      return false;
    }
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t size = ::readlinkat(at, name.constData(), target.data(), target.size());
    if (size <= 0 || size >= static_cast<ssize_t>(target.size())) {
      fail(FolderTrust::Failed, here);
      return false;
    }
    const QString to = QFile::decodeName(QByteArray(target.data(), size));
    const qsizetype before = parts_.size();
    queue(to);
    fromLink_ += parts_.size() - before;
    if (to.startsWith(u'/') && !restartAtRoot()) {
      fail(FolderTrust::Failed, QStringLiteral("/"));
      return false;
    }
    return true;
  }

  void openFile(int at, const QByteArray& name, const QString& here) {
    // Never blocks on a FIFO put in its place, never follows a link put there meanwhile.
    UniqueFd file(::openat(at, name.constData(),
                           fileFlags_ | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.ok()) {
      fail(OfOpenError(errno), here);
      return;
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      fail(FolderTrust::WrongKind, here, st.st_uid);
      return;
    }
    if (const FolderTrust own = JudgeOpen(at, user_, false); own != FolderTrust::Trusted) {
      failAt(own, real_, at);
      return;
    }
    if (const FolderTrust verdict = JudgeOpen(file.get(), user_, false);
        verdict != FolderTrust::Trusted) {
      fail(verdict, here, st.st_uid);
      return;
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags >= 0)
      ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    out_.verdict = FolderTrust::Trusted;
    out_.place = here;
    out_.existing = real_;
    out_.folder = std::move(folders_.back());
    out_.name = QFile::decodeName(name);
    out_.file = std::move(file);
    out_.made = made_;
  }

  // Nothing at `here`: what it would be, with the folder above when a file is wanted there.
  void missing(const QString& here, int at) {
    out_.verdict = FolderTrust::Missing;
    out_.existing = real_;
    out_.made = made_;
    QString would = here;
    for (const QString& p : parts_) {
      if (p == u"..") {
        would.clear();  // cannot be told before it exists
        break;
      }
      if (!p.isEmpty() && p != u".")
        would = JoinPath(would, p);
    }
    // Through a link that leads nowhere the path it would have cannot be told either.
    out_.place = partFromLink_ ? QString() : would;
    if (want_ == Want::File && lastPart()) {
      if (const FolderTrust own = JudgeOpen(at, user_, false); own != FolderTrust::Trusted) {
        failAt(own, real_, at);
        return;
      }
      out_.name = LastPathName(here);
      out_.folder = std::move(folders_.back());
    }
  }

  // Sets the walk's answer to a refusal; the answer is taken from out_ by run().
  void fail(FolderTrust verdict, const QString& place, uid_t owner = 0) {
    out_.verdict = verdict;
    out_.place = place;
    out_.existing = real_;
    out_.owner = owner;
    out_.made = made_;
    out_.folder.reset();
  }

  // The same for an open folder that broke the rule, naming its owner.
  void failAt(FolderTrust verdict, const QString& place, int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    fail(verdict, place, st.st_uid);
  }

  const uid_t user_;
  const WalkRules rules_;
  const Want want_;
  const bool make_;
  const mode_t mode_;
  const int fileFlags_;
  std::deque<QString> parts_;
  std::vector<UniqueFd> folders_;  // from "/" to the current folder
  QString real_;                   // the current folder's real path
  MadeFolders made_;
  QString justMade_;  // made by the step before, its mode still to be set
  int links_ = 0;
  qsizetype fromLink_ = 0;     // how many of the first parts come from links' targets
  bool partFromLink_ = false;  // the part being walked is one of them
  WalkResult out_;
};

TrustedFolder ToFolder(WalkResult&& walked) {
  TrustedFolder out;
  out.verdict = walked.verdict;
  out.folder = walked.place;
  out.existing = walked.existing;
  out.owner = walked.owner;
  out.made = walked.made;
  if (out.ok())
    out.fd = std::move(walked.folder);
  return out;
}

}  // namespace

FolderTrust JudgeOpen(int fd, uid_t user, bool onTheWay) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return FolderTrust::Failed;
  if (!IsOwnUser(st.st_uid, user))
    return FolderTrust::OwnedByAnother;
  if (!WritableByOthers(fd, st, user))
    return FolderTrust::Trusted;
  // Others may make things in a sticky folder of root's, but not take away what is ours.
  const bool stickyOfRoot = S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & S_ISVTX);
  return onTheWay && stickyOfRoot ? FolderTrust::Trusted : FolderTrust::WritableByOthers;
}

TrustedFolder OpenTrustedFolder(const QString& path, uid_t user, WalkRules rules) {
  return ToFolder(Walk(user, rules, Want::Folder, false, 0, 0).run(path));
}

TrustedFolder MakeTrustedFolder(const QString& path, uid_t user, mode_t mode, WalkRules rules) {
  return ToFolder(Walk(user, rules, Want::Folder, true, mode, 0).run(path));
}

void RemoveMadeFolders(const MadeFolders& made, uid_t user) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    const TrustedFolder parent = OpenTrustedFolder(ParentPath(*it), user);
    if (!parent.ok())
      continue;
    const QByteArray name = QFile::encodeName(LastPathName(*it));
    ::unlinkat(parent.fd.get(), name.constData(), AT_REMOVEDIR);
  }
}

TrustedFile OpenTrustedFile(const QString& path, uid_t user, int flags, WalkRules rules) {
  WalkResult walked = Walk(user, rules, Want::File, false, 0, flags).run(path);
  TrustedFile out;
  out.verdict = walked.verdict;
  out.path = walked.place;
  out.owner = walked.owner;
  out.name = walked.name;
  if (walked.verdict == FolderTrust::Trusted || walked.verdict == FolderTrust::Missing)
    out.folder = std::move(walked.folder);
  if (out.ok())
    out.fd = std::move(walked.file);
  return out;
}

TrustedFile OpenTrustedFileAt(int folderFd, const QString& name, uid_t user) {
  TrustedFile out;
  out.name = name;
  const QByteArray local = QFile::encodeName(name);
  struct stat st {};
  if (::fstatat(folderFd, local.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    out.verdict = errno == ENOENT ? FolderTrust::Missing : FolderTrust::Failed;
    return out;
  }
  out.owner = st.st_uid;
  if (!S_ISREG(st.st_mode)) {
    out.verdict = FolderTrust::WrongKind;
    return out;
  }
  UniqueFd file(::openat(folderFd, local.constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (!file.ok() || ::fstat(file.get(), &opened) != 0) {
    out.verdict = FolderTrust::Failed;
    return out;
  }
  if (opened.st_ino != st.st_ino || opened.st_dev != st.st_dev || !S_ISREG(opened.st_mode)) {
    out.verdict = FolderTrust::WrongKind;
    return out;
  }
  out.owner = opened.st_uid;
  out.verdict = JudgeOpen(file.get(), user, false);
  if (out.ok())
    out.fd = std::move(file);
  return out;
}

bool WriteAll(int fd, const QByteArray& bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.constData() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    done += put;
  }
  return true;
}

int ReplaceFileAt(int folderFd, const QString& name, const QByteArray& bytes, mode_t mode,
                  const QByteArray& prefix) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int tries = 0; tries < 100; ++tries) {
    QByteArray temporary = prefix;
    for (int i = 0; i < 6; ++i)
      temporary += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    const UniqueFd out(::openat(folderFd, temporary.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.ok() && errno == EEXIST)
      continue;
    if (!out.ok())
      return errno;
    if (::fchmod(out.get(), mode) == 0 && WriteAll(out.get(), bytes) && ::fsync(out.get()) == 0 &&
        ::renameat(folderFd, temporary.constData(), folderFd,
                   QFile::encodeName(name).constData()) == 0)
      return 0;
    const int error = errno;
    ::unlinkat(folderFd, temporary.constData(), 0);
    return error;
  }
  return EEXIST;
}

QString ParentPath(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString LastPathName(const QString& path) {
  return path.mid(path.lastIndexOf(u'/') + 1);
}

QString JoinPath(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString UserName(uid_t user) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return QString::fromLocal8Bit(found->pw_name);
  return QString::number(user);
}

QString TrustText(FolderTrust verdict, const QString& place, uid_t owner) {
  switch (verdict) {
    case FolderTrust::Trusted:
      return {};
    case FolderTrust::Missing:
      return QStringLiteral("nothing stands at ") + place;
    case FolderTrust::WrongKind:
      return QStringLiteral("a link or a file stands where a folder goes: ") + place;
    case FolderTrust::OwnedByAnother:
      return QStringLiteral("belongs to another user (%1): %2").arg(UserName(owner), place);
    case FolderTrust::WritableByOthers:
      return QStringLiteral("other users can write it: ") + place;
    case FolderTrust::Failed:
      break;
  }
  return QStringLiteral("cannot be opened: ") + place;
}

}  // namespace tvx
