#pragma once
// Routines the installer, the updater and the uninstaller share: version comparison, the
// settings root of an installation, running programs, service programs and libraries, and two
// text routines.
#include "platform/dll_registration.h"
#include "platform/process_control.h"
#include "platform/services.h"
#include "platform/settings_store.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tvx::setup {

enum class VersionOrder { Equal, FirstNewer, FirstOlder, Unreadable };

// Four "."-separated parts of digits only, compared as unsigned 16-bit numbers; text after a fourth
// "." is ignored.
VersionOrder CompareVersions(const QString& first, const QString& second);

// The machine root when the program runs as root (effective user id 0), else the user's root.
// Nothing is written: a start refused afterwards leaves no trace.
SettingsRoot GetInstallRootKey(const SettingsStore& settings);
bool IsMachineInstall(const SettingsStore& settings);
// The settings a program of the family works with: as root the machine's, its user root
// included, so a machine-wide run writes nothing into root's own home.
SettingsStore SettingsForThisRun();
// The folder a product family recorded as `Diretório` under `key` (the update or the service
// key), used only in its clean absolute form without a trailing "/"; empty otherwise, and for
// "/" itself.
QString RecordedFolder(const SettingsStore& settings, SettingsRoot root, const QString& key);
// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
QString InstallRootWord(SettingsRoot root);

// A date as the installer and the updater store it (the update key's Prox): yyyy-MM-dd,
// whatever the locale.
QString DateText(QDate date);

// Starts the program with its arguments and waits up to 4 s: 0 when it cannot start, its exit
// code, or 259 while it still runs (it is then left running and collected later).
std::uint32_t RunAndWait(ProcessControl& processes, const QString& program,
                         const QStringList& args);

ServiceStatus InstallServiceExe(Services& services, const QString& program);
ServiceStatus UninstallServiceExe(Services& services, const QString& program);
DllStatus RegisterServerDll(DllRegistration& dlls, const QString& path);
// True exactly when the service ends up running (stopped).
bool StartWinService(Services& services, const QString& machine, const QString& name);
bool StopWinService(Services& services, const QString& machine, const QString& name);

// 1-based position of the last character of `text` equal to `ch`; 0 when none or when `ch`
// is not exactly one character.
int LastCharPos(const QString& ch, const QString& text);
// The text up to its first NUL character.
QString CutAtNul(const QString& text);

}  // namespace tvx::setup
