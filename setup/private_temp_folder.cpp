#include "setup/private_temp_folder.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace tvx::setup {

std::unique_ptr<PrivateTempFolder> PrivateTempFolder::make() {
  QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/tvxsetup-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    return nullptr;
  // mkdtemp makes it 0700 already; the umask cannot widen that.
  return std::unique_ptr<PrivateTempFolder>(new PrivateTempFolder(QFile::decodeName(pattern)));
}

PrivateTempFolder::~PrivateTempFolder() {
  remove();
}

void PrivateTempFolder::remove() {
  if (!path_.isEmpty())
    QDir(path_).removeRecursively();
  path_.clear();
}

}  // namespace tvx::setup
