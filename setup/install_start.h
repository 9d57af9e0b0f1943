#pragma once
// The installer's start-up, shared by the window and the unattended run: one copy per user,
// a private temporary folder, the payload checked and its rules and language files taken out,
// the folders, a previous installation and the handheld users found. Nothing here shows a
// window; the caller shows the start-up error or the pages.
#include "platform/instance_channel.h"
#include "platform/settings_store.h"
#include "platform/single_instance.h"
#include "setup/install_state.h"
#include "setup/private_temp_folder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tvx::setup {

enum class StartStatus {
  Ready,
  StartupError,  // texts 300 + message + 301, then the program ends
  AnotherCopy,   // another installer runs; it was asked to show itself
};

struct InstallerStart {
  StartStatus status = StartStatus::StartupError;
  QString message;  // the failure's own words for the start-up error
  InstallState state;
  QString previousFolder;     // `Diretório` of an earlier installation of the product
  // The real folder of an installation of the product that holds its log: the recorded one, or
  // the default one; empty when there is none.
  QString existingFolder;
  QString existingRemoval;    // the command that removes it
  QStringList handheldUsers;  // the users the queue library listed
  QStringList programGroups;  // for the group page's list
  bool machineInstall = false;

  // Held while the program runs: the single-instance claim, the channel through which a
  // second copy asks to be shown, the private folder.
  std::unique_ptr<SingleInstance> instance;
  std::unique_ptr<InstanceChannel> channel;
  std::unique_ptr<PrivateTempFolder> temp;
  // What a second copy's message does; the window sets it.
  std::shared_ptr<std::function<void()>> raise = std::make_shared<std::function<void()>>();
};

// The window class the first copy answers under, and the lock that makes it the first.
inline constexpr char kInstallerClass[] = "TforInst";
inline constexpr char kInstallerMutex[] = "MyTarvixInstalador";

// `payload` is the installer's own program file, the ZIP appended to it.
InstallerStart StartInstaller(SettingsStore& settings, const QString& payload);

// Why the install folder `folder` (real, with or without its trailing "/") is refused while
// the product is installed elsewhere: installing there would leave that installation without
// its uninstaller. Empty when it may be installed into.
QString InstalledElsewhereRefusal(const InstallerStart& start, const QString& folder);

// Root folder: the machine's program folder + "/tarvix", else the user's data folder.
QString InstallRootFolder(bool machineInstall);

// "300 'message' 301" in the current language file's texts, the English ones before the
// payload's language files are out.
QString StartupErrorText(const QString& message);

}  // namespace tvx::setup
