/*
 * Routines shared by the installer family. Version text is split into four 16-bit parts and
 * compared part by part. The install root depends only on RunsForTheMachine. A recorded folder is
 * read under "Diretório" and kept only in clean absolute form. The remaining routines pass
 * straight through to the platform's process, service and library objects.
 */
#include "setup/common/setup_utilities.h"

#include "platform/desktop_places.h"

#include "platform/ini_file.h"
#include "setup/common/path_checks.h"

#include <algorithm>

namespace tvx::setup {
namespace {

bool versionParts(const QString& text, std::uint16_t (&parts)[4]) {
  const QStringList split = text.split(QLatin1Char('.'));
  // Fewer than four parts is unreadable, and parts after the fourth are never looked at: "2.0.4"
  // fails, while "2.0.4.3.9" compares as 2.0.4.3.
  if (split.size() < 4)
    return false;
  for (int i = 0; i < 4; ++i) {
    // Digits only: a sign would let "2.0.4.-1" wrap to 65535 and pass for the newest version.
    if (split[i].isEmpty() || !std::all_of(split[i].begin(), split[i].end(), [](QChar c) {
          return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
      return false;
    const std::optional<int> v = IniFile::parseInteger(split[i]);
    if (!v)
      return false;
    parts[i] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(*v) & 0xFFFF);
  }
  return true;
}

}  // namespace

VersionOrder CompareVersions(const QString& first, const QString& second) {
  // Empty text on either side is unreadable before any splitting is done.
  if (first.isEmpty() || second.isEmpty())
    return VersionOrder::Unreadable;
  std::uint16_t a[4]{};
  std::uint16_t b[4]{};
  if (!versionParts(first, a) || !versionParts(second, b))
    return VersionOrder::Unreadable;
  for (int i = 0; i < 4; ++i) {
    if (a[i] != b[i])
      return a[i] > b[i] ? VersionOrder::FirstNewer : VersionOrder::FirstOlder;
  }
  return VersionOrder::Equal;
}

// The settings argument is not looked at; the answer depends only on whether the program runs for
// the machine.
SettingsRoot GetInstallRootKey(const SettingsStore&) {
  return RunsForTheMachine() ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser;
}

bool IsMachineInstall(const SettingsStore& settings) {
  return GetInstallRootKey(settings) == SettingsRoot::LocalMachine;
}

SettingsStore SettingsForThisRun() {
  return RunsForTheMachine() ? SettingsStore::forTheMachine() : SettingsStore();
}

QString RecordedFolder(const SettingsStore& settings, SettingsRoot root, const QString& key) {
  const QString folder = WithoutTrailingSlash(
      settings.readText(root, key, QStringLiteral("Diret\u00f3rio"), QString()));
  // A relative or unnormalised folder gives empty, and so does "/", so a caller never acts on the
  // whole file system.
  return IsAbsoluteNormalised(folder) && folder != QLatin1String("/") ? folder : QString();
}

QString DateText(QDate date) {
  return date.toString(Qt::ISODate);
}

QString InstallRootWord(SettingsRoot root) {
  return root == SettingsRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                            : QStringLiteral("HKEY_CURRENT_USER");
}

std::uint32_t RunAndWait(ProcessControl& processes, const QString& program,
                         const QStringList& args) {
  // The wait limit is ProcessControl::kRunWaitMs.
  return processes.runAndWait(program, args, ProcessControl::kRunWaitMs);
}

ServiceStatus InstallServiceExe(Services& services, const QString& program) {
  return services.installProgram(program);
}

ServiceStatus UninstallServiceExe(Services& services, const QString& program) {
  return services.uninstallProgram(program);
}

DllStatus RegisterServerDll(DllRegistration& dlls, const QString& path) {
  return dlls.registerServer(path);
}

bool StartWinService(Services& services, const QString& machine, const QString& name) {
  return services.start(machine, name) == ServiceStatus::Ok;
}

bool StopWinService(Services& services, const QString& machine, const QString& name) {
  return services.stop(machine, name) == ServiceStatus::Ok;
}

int LastCharPos(const QString& ch, const QString& text) {
  // lastIndexOf gives -1 when the character is absent, so adding 1 makes 0. For "a" in "banana"
  // the last index is 5, which gives 6.
  if (ch.size() != 1)
    return 0;
  return static_cast<int>(text.lastIndexOf(ch[0])) + 1;
}

QString CutAtNul(const QString& text) {
  // Text without a NUL character comes back unchanged.
  const qsizetype nul = text.indexOf(QChar(0));
  return nul < 0 ? text : text.left(nul);
}

}  // namespace tvx::setup
