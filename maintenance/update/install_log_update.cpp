#include "maintenance/update/install_log_update.h"

#include "platform/ini_file.h"
#include "setup/common/versions.h"

namespace tvx::update {
namespace {

QString FolderWithSeparator(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

QString InstallLogPath(const Tipo_Programas& product) {
  if (product.LogName.isEmpty())
    return {};
  return FolderWithSeparator(product.Folder) + product.LogName + QStringLiteral(".ini");
}

void AddFilesToInstallLog(const Tipo_Programas& product, const QStringList& addedFiles) {
  const QString path = InstallLogPath(product);
  if (path.isEmpty() || addedFiles.isEmpty())
    return;
  IniFile log(path, IniEncoding::Utf8);
  if (log.loadStatus() != IniStatus::Ok)
    return;
  const QString folder = FolderWithSeparator(product.Folder);
  for (const QString& file : addedFiles)
    log.writeString(QStringLiteral("Files"), folder + file, QStringLiteral("1"));
  const QStringList folders = BuildFolderList(log.keys(QStringLiteral("Files")), folder);
  for (qsizetype i = 0; i < folders.size(); ++i)
    log.writeString(QStringLiteral("Dir"), QString::number(i), folders[i]);
  log.save();
}

}  // namespace tvx::update
