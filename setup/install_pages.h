#pragma once
// What the installer's pages decide, without the window: the language choice, the install
// folder a user may pick, the program group's name and the page that follows. The window and
// the unattended run both go through these.
#include "setup/install_state.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tvx::setup {

// The pages in their order on the page control.
enum class WizardPage { Welcome, Folder, Shortcuts, Group, Users, Summary, Success, Failure };

// The language list's items, in their order.
inline constexpr const char16_t* kLanguageNames[] = {u"Portugu\u00eas", u"English",
                                                     u"Espa\u00f1ol"};
// "InstRecPT.lce", "InstRecENG.lce" or "InstRecESP.lce"; empty for no item.
QString LanguageFileFor(int index);
// The item of a language name as the list shows it; -1 for none.
int LanguageIndexFor(const QString& name);
// Sets the choice and the language file name, and makes it the current language file.
void ChooseLanguage(InstallState& state, int index);

// The folder offered when the user has not chosen one: root + "/" + `Dir`.
QString DefaultInstallFolder(const QString& rootFolder, const QString& dir);
// A folder picked in the dialog, with "/" + `Dir` appended unless it already holds `Dir`.
QString BrowsedFolder(const QString& chosen, const QString& dir);

// The install folder a typed text stands for, with one trailing "/": absolute and normal, not
// "/" nor the home folder, no '"', '=', '\' or control characters (the log and the uninstall
// command cannot carry them), and absent, empty (or holding only a lock file no one holds) or
// holding this product's log `logName` (an update). Nothing when refused.
std::optional<QString> CheckInstallFolder(const QString& text, const QString& logName);

// A program group becomes folders below the start menu: every "/" or "\" separated part must
// be a plain folder name.
bool IsSafeGroupName(const QString& name);

// Where the forward buttons lead.
WizardPage PageAfterShortcuts(const ShortcutPlaceChoice& places, bool handheld);
WizardPage PageAfterGroup(bool handheld);

}  // namespace tvx::setup
