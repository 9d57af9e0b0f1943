/*
 * Prepares an installer start: it claims the single running copy, refuses a foreign home or
 * settings place, makes a private temporary folder, checks the payload's listing as a whole and
 * takes out only the language files and the rule file, then parses and checks the rules. It then
 * fills the shared `InstallState` step by step: the settings root, root folder, application-data
 * folder, any earlier installation and the program groups, and, when the rules ask for it and the
 * handheld sync runs, the handheld users. Every failed check returns early with `message` set.
 * `status` becomes `Ready` only at the end, and `AnotherCopy` only when a copy already runs.
 */
#include "setup/install_start.h"

#include "engine/message_numbers.h"
#include "platform/handheld_sync.h"
#include "platform/places.h"
#include "platform/zip.h"
#include "setup/common/caller_environment.h"
#include "setup/common/path_checks.h"
#include "setup/common/setup_language.h"
#include "setup/common/setup_utilities.h"
#include "setup/install_folder_policy.h"
#include "setup/install_pages.h"
#include "setup/install_payload.h"
#include "setup/install_rules.h"
#include "setup/install_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace tvx::setup {

namespace {

constexpr char kRuleFileName[] = "defregtvx.ini";
constexpr char kQueueLibraryName[] = "libtvxqueue.so";
// The text sent to the copy already running; its listener ignores the bytes and only calls the
// raise function.
constexpr char kRaiseMessage[] = "raise";

// Takes the named entries out of the payload into the private folder; every one must come out
// whole.
bool ExtractFromPayload(const QString& payload, const QString& folder, const QStringList& masks,
                        QString& message) {
  const ZipResult result = ExtractZip(payload, folder, masks);
  if (result.status == ZipStatus::OpenFailed) {
    message = QStringLiteral("the installer holds no files to install");
    return false;
  }
  // Any failure other than opening the payload names each entry that did not come out, e.g. "the
  // installer's files cannot be taken out (instrecPT.lce)".
  if (result.status != ZipStatus::Ok) {
    message = QStringLiteral("the installer's files cannot be taken out");
    for (const ZipEntryResult& entry : result.entries)
      if (entry.status != ZipEntryStatus::Extracted)
        message += QStringLiteral(" (") + entry.name + u')';
    return false;
  }
  return true;
}

// The payload's whole listing is checked before anything is taken out of it.
bool PayloadIsSafe(const ZipListing& listing, QString& message) {
  // Only `Ok` passes; an unopenable payload gets the same words as a failed extraction, and every
  // other status reports the listing's own problem text.
  switch (listing.status) {
    case ZipStatus::Ok:
      return true;
    case ZipStatus::OpenFailed:
      message = QStringLiteral("the installer holds no files to install");
      return false;
    default:
      message = QStringLiteral("the installer's files are unsafe: ") + listing.problem;
      return false;
  }
}

// The installation the settings name, else the one in the default folder: only a folder that
// holds the product's log counts.
void FindExistingInstall(const SettingsStore& settings, const QString& recorded,
                         InstallerStart& start) {
  const InstallState& state = start.state;
  const InstallRules& rules = state.ruleFile->values();
  const QString logName = rules.iniName + QStringLiteral(".ini");
  // The recorded folder is tried before the default one, and the first that holds the log wins.
  for (const QString& folder :
       {WithoutTrailingSlash(recorded),
        WithoutTrailingSlash(DefaultInstallFolder(state.rootFolder, rules.folderName))}) {
    // A folder that is not absolute and normalised, or is the root itself, never counts as an
    // installation.
    if (!IsAbsoluteNormalised(folder) || folder == u"/")
      continue;
    // Links are resolved for the effective user; when that gives nothing the folder is used as
    // written.
    const QString real = RealFolder(folder, ::geteuid()).value_or(folder);
    const QString log = QDir(real).filePath(logName);
    if (QFileInfo(log).isFile()) {
      start.existingFolder = real;
      // The removal command quotes the uninstaller in the update folder and the found log, e.g.
      // "<update>uninstaller" "<folder>/<iniName>.ini"; the refusal text shows it.
      start.existingRemoval = QStringLiteral("\"%1%2\" \"%3\"")
                                  .arg(UpdateFolderOf(settings, state.rootFolder),
                                       QString::fromLatin1(kUninstallerName), log);
      return;
    }
  }
}

void LoadPreviousInstall(SettingsStore& settings, InstallerStart& start) {
  InstallState& state = start.state;
  const QString tarvix = QStringLiteral("Software\\Tarvix");
  const QString product = SettingsStore::join(tarvix, state.ruleFile->values().productName);
  QString previous;
  // "Diretório" is read only when the product's key exists; otherwise `previous` stays empty.
  if (settings.keyExists(state.installRoot, product))
    previous =
        settings.readText(state.installRoot, product, QStringLiteral("Diret\u00f3rio"), QString());
  // The earlier installation is looked up before the filter below, so a recorded program-files
  // folder still counts as existing even though it is not offered.
  FindExistingInstall(settings, previous, start);
  // A per-user installation never offers the machine's program folder.
  if (!start.machineInstall && previous.toLower().contains(Places::programFilesFolder().toLower()))
    previous.clear();
  start.previousFolder = previous;
  ChooseLanguage(state, 1);
}

void ListHandheldUsers(InstallerStart& start) {
  InstallState& state = start.state;
  QString message;
  // Any failure here only leaves `handheldUsers` empty; the start goes on.
  if (!ExtractFromPayload(state.payload, state.tempFolder, {QString::fromLatin1(kQueueLibraryName)},
                          message))
    return;
  state.queueLibrary =
      QueueLibrary::load(QDir(state.tempFolder).filePath(QString::fromLatin1(kQueueLibraryName)));
  if (!state.queueLibrary)
    return;
  if (const std::optional<QStringList> users = state.queueLibrary->userList())
    start.handheldUsers = *users;
}

}  // namespace

QString InstalledElsewhereRefusal(const InstallerStart& start, const QString& folder) {
  // A folder that matches the existing one once its trailing slash is dropped is accepted, e.g.
  // "/opt/x/" against "/opt/x".
  if (start.existingFolder.isEmpty() || WithoutTrailingSlash(folder) == start.existingFolder)
    return {};
  return QStringLiteral(
             "%1 is already installed in %2: install it into that folder again, or "
             "remove that installation first with %3")
      .arg(start.state.ruleFile->values().productName, start.existingFolder, start.existingRemoval);
}

QString InstallRootFolder(bool machineInstall) {
  return machineInstall ? QDir(Places::programFilesFolder()).filePath(QStringLiteral("tarvix"))
                        : Places::userDataFolder();
}

QString StartupErrorText(const QString& message) {
  // Before the payload's language files are out, the texts are the English ones.
  QString before = ReadLanguageText(message::installer::kStartupErrorBefore);
  if (before.isEmpty())
    before = QStringLiteral("An error with this message occurred:");
  QString after = ReadLanguageText(message::installer::kStartupErrorAfter);
  if (after.isEmpty())
    after = QStringLiteral(", and the installation will be concluded.");
  // E.g. "X" gives: An error with this message occurred: 'X', and the installation will be
  // concluded.
  return before + QStringLiteral(" '") + message + u'\'' + after;
}

InstallerStart StartInstaller(SettingsStore& settings, const QString& payload) {
  InstallerStart start;
  InstallState& state = start.state;
  // The language is cleared so that the start-up error texts stay English until the payload's
  // language files are out.
  CurrentSetupLanguage() = {};

  // Claimed before anything is written, so a second copy never touches the first one's files.
  start.instance = std::make_unique<SingleInstance>(QString::fromLatin1(kInstallerMutex));
  start.channel = std::make_unique<InstanceChannel>(QString::fromLatin1(kInstallerClass));
  // The shared pointer is copied into the listener, so it calls whatever function the caller later
  // stores in `raise`.
  const std::shared_ptr<std::function<void()>> raise = start.raise;
  // A refused claim or a failed listen are both treated as another running copy.
  if (!start.instance->claim() || !start.channel->listen([raise](const QByteArray&) {
        if (*raise)
          (*raise)();
        return 1u;
      })) {
    // The channel is dropped before the raise text goes out, so it reaches the copy that holds the
    // name.
    start.channel.reset();
    InstanceChannel::send(QString::fromLatin1(kInstallerClass), kRaiseMessage);
    start.status = StartStatus::AnotherCopy;
    return start;
  }

  // Only a run as root checks for a foreign home folder.
  if (::geteuid() == 0) {
    const QString foreign = ForeignHomeFolder();
    if (!foreign.isEmpty()) {
      start.message = ForeignHomeText(foreign, QStringLiteral("installer"));
      return start;
    }
  }
  if (const QString place = ForeignSettingsPlace(); !place.isEmpty()) {
    start.message = ForeignSettingsText(place, QStringLiteral("installer"));
    return start;
  }

  start.temp = PrivateTempFolder::make();
  if (!start.temp) {
    start.message =
        QStringLiteral("no private temporary folder can be made in ") + QDir::tempPath();
    return start;
  }
  state.tempFolder = start.temp->path();
  state.payload = payload;

  // The listing is judged whole before anything at all is extracted.
  const ZipListing listing = ListZip(payload);
  if (!PayloadIsSafe(listing, start.message) ||
      !ExtractFromPayload(payload, state.tempFolder,
                          {QStringLiteral("instrec*.lce"), QString::fromLatin1(kRuleFileName)},
                          start.message))
    return start;
  // The start-up error can be told in words from here on.
  CurrentSetupLanguage() = {state.tempFolder, LanguageFileFor(1)};

  const QString rulePath = QDir(state.tempFolder).filePath(QString::fromLatin1(kRuleFileName));
  if (!QFileInfo(rulePath).isFile()) {
    start.message = QStringLiteral("the installer holds no rule file");
    return start;
  }
  state.ruleFile = std::make_shared<InstallRuleFile>(rulePath);
  const InstallRules& rules = state.ruleFile->values();
  // Each status other than `Ok` ends the start here with its own message.
  switch (state.ruleFile->status()) {
    case RulesStatus::Ok:
      break;
    case RulesStatus::BadPalmValue:
      start.message = QStringLiteral("the rule file's Palm value is neither true nor false");
      return start;
    case RulesStatus::Unreadable:
      start.message = QStringLiteral("the rule file cannot be read");
      return start;
  }
  if (rules.productName.trimmed().isEmpty()) {
    start.message = QStringLiteral("the rule file names no product");
    return start;
  }
  // The name becomes a folder and a settings key of its own.
  if (!HandheldSync::isSafePathComponent(rules.productName)) {
    start.message =
        QStringLiteral("the product name cannot be a folder name: ") + rules.productName;
    return start;
  }

  // Its log's name is known from here on: no payload file may take it, or another name the
  // install folder keeps.
  if (const QString problem = PayloadNameProblem(listing, rules.iniName + QStringLiteral(".ini"));
      !problem.isEmpty()) {
    start.message = QStringLiteral("the installer's files are unsafe: ") + problem;
    return start;
  }

  // Root installs for the machine, anyone else for themselves; nothing is written yet.
  state.installRoot = GetInstallRootKey(settings);
  // Only a machine install needs the machine settings to be writable; the file that cannot be
  // written is named in the message.
  if (state.installRoot == SettingsRoot::LocalMachine &&
      !settings.canWrite(SettingsRoot::LocalMachine)) {
    start.message = QStringLiteral(
                        "run as root, the installer installs for every user, but the machine "
                        "settings cannot be written: ") +
                    settings.fileOf(SettingsRoot::LocalMachine);
    return start;
  }
  state.installRootWord = InstallRootWord(state.installRoot);
  start.machineInstall = state.installRoot == SettingsRoot::LocalMachine;
  state.rootFolder = InstallRootFolder(start.machineInstall);
  // The application-data folder keeps its trailing "/".
  state.appDataFolder = QDir(Places::userDataFolder()).filePath(rules.productName) + u'/';
  state.groupName = rules.groupName;
  state.handheld = rules.handheld;
  LoadPreviousInstall(settings, start);
  // Groups are listed from the machine's places or the user's, matching the settings root chosen
  // above.
  start.programGroups = ListProgramGroups(start.machineInstall ? DesktopPlaces::forMachine()
                                                               : DesktopPlaces::forUser());

  state.syncRunning = HandheldSync(settings).isSyncManagerRunning();
  // The queue library is loaded only when the rules ask for handheld files and the sync manager is
  // running.
  if (state.handheld && state.syncRunning)
    ListHandheldUsers(start);
  start.status = StartStatus::Ready;
  return start;
}

}  // namespace tvx::setup
