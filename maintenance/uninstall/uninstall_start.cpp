#include "maintenance/uninstall/uninstall_start.h"

#include "platform/desktop_places.h"
#include "platform/places.h"
#include "platform/trusted_folder.h"
#include "setup/common/install_log.h"
#include "setup/common/path_checks.h"
#include "setup/common/setup_language.h"
#include "setup/common/setup_utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvx {

namespace {

// Why the user running the removal may not act on the log named `log`; empty when it may. The
// refusal names the place that broke the rule and its owner: whoever else can change the log or
// a folder above it could make it name anything.
QString ForeignLogText(const QString& log, const TrustedFile& walked) {
  const QString& what = walked.path;
  switch (walked.verdict) {
    case FolderTrust::Trusted:
      return {};
    case FolderTrust::OwnedByAnother:
      return QStringLiteral("the install log %1 is not used: %2 belongs to another user (%3)")
          .arg(log, what, UserName(walked.owner));
    case FolderTrust::WritableByOthers:
      return QStringLiteral(
                 "the install log %1 is not used: %2 belongs to %3 and other users can write it")
          .arg(log, what, UserName(walked.owner));
    case FolderTrust::WrongKind: {
      const bool isTheLog = LastPathName(what) == QFileInfo(log).fileName();
      return QStringLiteral("the install log %1 is not used: %2 is a link or not a %3")
          .arg(log, what, isTheLog ? QStringLiteral("file") : QStringLiteral("folder"));
    }
    case FolderTrust::Missing:
    case FolderTrust::Failed:
      break;
  }
  return QStringLiteral("the install log %1 is not used: %2 cannot be opened").arg(log, what);
}

// The family's update folder by the installation's own layout, for settings that cannot tell:
// `Update` in the family's root folder (where the installer puts it when nothing is recorded),
// or beside the install folder. Only a folder that holds the uninstaller or the language file
// the installer put there counts.
QString UpdateFolderByLayout(const QString& inst, bool machine) {
  const QString root = machine
                           ? QDir(Places::programFilesFolder()).filePath(QStringLiteral("tarvix"))
                           : Places::userDataFolder();
  const QString parent = QFileInfo(inst).path();
  for (const QString& family : {QDir::cleanPath(root), parent}) {
    const QString folder = QDir(family).filePath(QStringLiteral("Update"));
    for (const char* name : {"tvxremove", "instlng.lce"}) {
      const TrustedFile ours = OpenTrustedFile(QDir(folder).filePath(QString::fromLatin1(name)),
                                               ::geteuid(), O_RDONLY, {.followLastLink = false});
      if (ours.ok())
        return QFileInfo(ours.path).path();  // the real path, as the log's folders are
    }
  }
  return {};
}

// Whether the log is one an installer stopped before its end left: no [Dir] or [Dados] yet,
// and either nothing at all or the sections a run writes first.
bool IsUnfinishedLog(const IniFile& log, int fd) {
  if (log.sectionExists(QStringLiteral("Dir")) || log.sectionExists(QStringLiteral("Dados")))
    return false;
  const QStringList sections = log.sections();
  if (sections.isEmpty()) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_size == 0;
  }
  static const QStringList kFirst{QStringLiteral("Files"), QStringLiteral("Atalho"),
                                  QStringLiteral("Dlls"), QStringLiteral("WS"),
                                  QStringLiteral("Registry")};
  return kFirst.contains(sections.first(), Qt::CaseInsensitive);
}

// The installer's own language file when none was chosen.
constexpr char kInstallerLanguage[] = "InstRecENG.lce";

// Nome of [Dados]; else the log's name without ".ini", which is the rules' `Ini` name, the
// product's own.
QString ProductNameOf(const IniFile& log) {
  const QString name = log.readString(QStringLiteral("Dados"), QStringLiteral("Nome"), QString());
  if (!name.isEmpty())
    return name;
  const QString file = QFileInfo(log.path()).fileName();
  return file.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive) ? file.chopped(4) : QString();
}

}  // namespace

QString UninstallText(const QString& languageFile, int id) {
  if (languageFile.isEmpty())
    return {};
  const QFileInfo file(languageFile);
  setup::CurrentSetupLanguage() = {file.absolutePath(), file.fileName()};
  return setup::ReadLanguageText(id);
}

bool RecordsMachineInstall(const QString& logPath) {
  if (logPath.isEmpty() || !QFileInfo(logPath).isFile())
    return false;
  const IniFile log(logPath, IniEncoding::Utf8, setup::InstallLog::kMaxSize);
  const QString entry = QStringLiteral(
      "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
  for (const QString& key : log.keys(QStringLiteral("Registry")))
    if (key.startsWith(entry, Qt::CaseInsensitive))
      return true;
  return false;
}

UninstallStart OpenUninstall(const QString& logPath, const QString& programFolder,
                             SettingsStore& settings, bool machine) {
  UninstallStart start;
  const QString beside = QDir(programFolder).filePath(QStringLiteral("instlng.lce"));
  if (!programFolder.isEmpty() && QFileInfo(beside).isFile())
    start.languageFile = beside;  // texts for a log that cannot be used
  if (logPath.isEmpty())
    return start;
  // Walked once: the log is read, judged and finally removed at the real path the walk hands
  // back, whatever link of this user's or root's it was named through. A log that is itself a
  // link is not used.
  const QString named = QDir::cleanPath(QFileInfo(logPath).absoluteFilePath());
  const TrustedFile walked =
      OpenTrustedFile(named, ::geteuid(), O_RDONLY, {.followLastLink = false});
  if (walked.verdict == FolderTrust::Missing)
    return start;
  start.problem = ForeignLogText(named, walked);
  if (!start.problem.isEmpty()) {
    start.state = StartState::Refused;
    return start;
  }
  const QString logFolder = QFileInfo(walked.path).path();
  start.log =
      std::make_unique<IniFile>(walked.path, IniEncoding::Utf8, setup::InstallLog::kMaxSize);
  if (start.log->loadStatus() != IniStatus::Ok)
    return start;

  // An installer stopped before its end left a log without [Dir] and [Dados]: its install
  // folder is the one the log lies in, judged by the walk above as any other.
  const bool finished = !IsUnfinishedLog(*start.log, walked.fd.get());
  const QString inst = finished ? setup::WithoutTrailingSlash(start.log->readString(
                                      QStringLiteral("Dir"), QStringLiteral("Inst"), QString()))
                                : logFolder;
  // The log must lie in the folder it names, by its real path, so no log can send us
  // elsewhere and no link lies on the way to what is removed.
  if (!setup::IsAbsoluteNormalised(inst) || inst == u"/" || inst != logFolder)
    return start;

  const QString product = ProductNameOf(*start.log);
  UninstallPlaces& places = start.places;
  places.installFolder = inst;
  places.productName = product;
  places.updateFolder = setup::RecordedFolder(settings, SettingsRoot::CurrentUser,
                                              QStringLiteral("Software\\Tarvix\\Update"));
  if (places.updateFolder.isEmpty()) {
    places.updateFolder = UpdateFolderByLayout(inst, machine);
    places.updateFolderByLayout = !places.updateFolder.isEmpty();
  }
  places.serviceFolder = setup::RecordedFolder(settings, SettingsRoot::CurrentUser,
                                               QStringLiteral("Software\\Tarvix\\WS"));
  places.userDataFolder = Places::userDataFolder();
  if (!product.isEmpty() && !product.contains(u'/') && product != u"." && product != u"..")
    places.productDataFolder = QDir(places.userDataFolder).filePath(product);
  // The desktop's folders the installation used: the machine's or the user's own.
  const DesktopPlaces desktop = machine ? DesktopPlaces::forMachine() : DesktopPlaces::forUser();
  places.desktop = desktop;
  if (!desktop.machine)
    places.shortcutPlaces << Places::desktopFolder();
  places.shortcutPlaces << desktop.applications() << desktop.desktopDirectories()
                        << desktop.mergedMenus() << desktop.iconTheme() << desktop.mimePackages();
  places.exportFolder =
      QDir(Places::desktopFolder()).filePath(QStringLiteral("Export - ") + product);

  const QString own = QDir(inst).filePath(QStringLiteral("instlng.lce"));
  if (QFileInfo(own).isFile())
    start.languageFile = own;
  // Before its end the installer has not made its language file yet: its default one, which
  // the payload put in the install folder and which lies beside the uninstaller it carries.
  for (const QString& folder : {inst, programFolder}) {
    if (!finished && start.languageFile.isEmpty() && !folder.isEmpty())
      start.languageFile = Places::findCaseInsensitive(folder, QLatin1String(kInstallerLanguage));
  }
  start.state = start.languageFile.isEmpty() ? StartState::NoLanguage : StartState::Ready;
  return start;
}

}  // namespace tvx
