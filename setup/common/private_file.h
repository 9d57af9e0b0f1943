#pragma once
// Opening a file only this user may use, by its name in an open folder: the journal of an
// update and the lock of a product folder, which anyone able to write the folder could replace.
#include "platform/unique_fd.h"

namespace tvx::setup {

enum class PrivateFileOpen { Opened, Missing, NotRegular, NotPrivate, Failed };

// Opens `name` in `folderFd` with `flags` only when it is a regular file of this user that no
// one else may read or write. It is looked at before it is opened, so a FIFO or a device in its
// place is never opened and a link never followed, and again once open, should another have
// been swapped in meanwhile (pass O_NONBLOCK to be safe from a FIFO swapped in as well).
PrivateFileOpen OpenPrivateFileAt(int folderFd, const char* name, int flags, UniqueFd& out);

}  // namespace tvx::setup
