#include "maintenance/uninstall/uninstall_start.h"

#include "platform/places.h"
#include "setup/common/install_log.h"
#include "setup/common/setup_language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tvx {

namespace {

// A folder recorded in the settings counts only when it is absolute and normalised.
QString RecordedFolder(const SettingsStore& settings, SettingsRoot root, const QString& key) {
  const QString folder = settings.readText(root, key, QStringLiteral("Diret\u00f3rio"), QString());
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
    return {};
  QString trimmed = folder;
  while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
    trimmed.chop(1);
  return QDir::cleanPath(trimmed) == trimmed ? trimmed : QString();
}

}  // namespace

QString UninstallText(const QString& languageFile, int id) {
  if (languageFile.isEmpty())
    return {};
  const QFileInfo file(languageFile);
  setup::CurrentSetupLanguage() = {file.absolutePath(), file.fileName()};
  return setup::ReadLanguageText(id);
}

UninstallStart OpenUninstall(const QString& logPath, const QString& programFolder,
                             SettingsStore& settings) {
  UninstallStart start;
  const QString beside = QDir(programFolder).filePath(QStringLiteral("instlng.lce"));
  if (!programFolder.isEmpty() && QFileInfo(beside).isFile())
    start.languageFile = beside;  // texts for a log that cannot be used
  const QFileInfo logInfo(logPath);
  if (logPath.isEmpty() || !logInfo.isFile())
    return start;
  start.log = std::make_unique<IniFile>(logInfo.absoluteFilePath(), IniEncoding::Utf8,
                                        setup::InstallLog::kMaxSize);
  if (start.log->loadStatus() != IniStatus::Ok)
    return start;

  QString inst = start.log->readString(QStringLiteral("Dir"), QStringLiteral("Inst"), QString());
  while (inst.size() > 1 && inst.endsWith(u'/'))
    inst.chop(1);
  // The log must lie in the folder it names, so no log can send us elsewhere.
  const QString logFolder = logInfo.absoluteDir().canonicalPath();
  if (inst.isEmpty() || !QDir::isAbsolutePath(inst) || QDir::cleanPath(inst) != inst ||
      QFileInfo(inst).isSymLink() || QFileInfo(inst).canonicalFilePath() != logFolder)
    return start;

  const QString product =
      start.log->readString(QStringLiteral("Dados"), QStringLiteral("Nome"), QString());
  UninstallPlaces& places = start.places;
  places.installFolder = inst;
  places.updateFolder = RecordedFolder(settings, SettingsRoot::CurrentUser,
                                       QStringLiteral("Software\\Tarvix\\Update"));
  places.serviceFolder =
      RecordedFolder(settings, SettingsRoot::CurrentUser, QStringLiteral("Software\\Tarvix\\WS"));
  places.userDataFolder = Places::userDataFolder();
  if (!product.isEmpty() && !product.contains(u'/') && product != u"." && product != u"..")
    places.productDataFolder = QDir(places.userDataFolder).filePath(product);
  places.shortcutPlaces = {Places::desktopFolder(),
                           QDir(Places::dataHome()).filePath(QStringLiteral("applications"))};

  const QString own = QDir(inst).filePath(QStringLiteral("instlng.lce"));
  if (QFileInfo(own).isFile())
    start.languageFile = own;
  start.state = start.languageFile.isEmpty() ? StartState::NoLanguage : StartState::Ready;
  return start;
}

}  // namespace tvx
