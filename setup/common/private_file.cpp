/*
 * Looks at the name without following a link, judges it, opens it, and judges the open descriptor
 * again by the same Verdict: a regular file owned by the effective user, with no group or other
 * permission bits.
 */
#include "setup/common/private_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvx::setup {
namespace {

PrivateFileOpen Verdict(const struct stat& st) {
  if (!S_ISREG(st.st_mode))
    return PrivateFileOpen::NotRegular;
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return PrivateFileOpen::NotPrivate;
  return PrivateFileOpen::Opened;
}

}  // namespace

PrivateFileOpen OpenPrivateFileAt(int folderFd, const char* name, int flags, UniqueFd& out) {
  out.reset();
  struct stat seen {};
  if (::fstatat(folderFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? PrivateFileOpen::Missing : PrivateFileOpen::Failed;
  if (const PrivateFileOpen v = Verdict(seen); v != PrivateFileOpen::Opened)
    return v;
  out = UniqueFd(::openat(folderFd, name, flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!out.ok()) {
    if (errno == ENOENT)
      return PrivateFileOpen::Missing;
    // O_NOFOLLOW makes a link swapped in after the first look fail with ELOOP. ENXIO comes, among
    // other cases, from a FIFO opened for writing with O_NONBLOCK and no reader.
    return errno == ELOOP || errno == ENXIO ? PrivateFileOpen::NotRegular
                                            : PrivateFileOpen::Failed;
  }
  struct stat opened {};
  if (::fstat(out.get(), &opened) != 0) {
    out.reset();
    return PrivateFileOpen::Failed;
  }
  const PrivateFileOpen v = Verdict(opened);
  if (v != PrivateFileOpen::Opened)
    out.reset();
  return v;
}

}  // namespace tvx::setup
