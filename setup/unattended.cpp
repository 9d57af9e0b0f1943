/*
 * Turns the installer's command-line options into a CommandLine of choices and runs an install
 * from them without a window, reporting through standard error and an exit code.
 * AddInstallerOptions registers the options, ReadCommandLine checks each one that is set, and
 * ParseCommandLine chains the two over a bare argument list. RunUnattended applies the choices to
 * the start state in the pages' order (language, folder, shortcuts and group, handheld users) and
 * stops with an exit code at the first refused choice. It then calls the supplied run with hooks
 * and maps the outcome through ExitCodeOf.
 */
#include "setup/unattended.h"

#include "engine/message_numbers.h"
#include "setup/common/setup_language.h"
#include "setup/install_folder_policy.h"
#include "setup/install_pages.h"

#include <unistd.h>

#include <cstdio>

namespace tvx::setup {

namespace {

// Each message gets the program prefix and is converted to the local 8-bit encoding.
void Say(const QString& text) {
  std::fprintf(stderr, "tvxsetup: %s\n", text.toLocal8Bit().constData());
}

// Joins two language texts with a space, then puts the name in place of every '@' in the joined
// text.
QString ProductText(int first, int second, const QString& name) {
  QString text = ReadLanguageText(first) + u' ' + ReadLanguageText(second);
  return text.replace(u'@', name);
}

// "none" gives the default-built choice; otherwise each comma-separated word sets one flag, so
// "desktop,group" leaves startMenu untouched. Any unknown word rejects the whole list, including
// the empty word left by "desktop,,menu" or a trailing comma.
std::optional<ShortcutPlaceChoice> ParseShortcuts(const QString& text) {
  ShortcutPlaceChoice places;
  if (text == u"none")
    return places;
  for (const QString& place : text.split(u',')) {
    if (place == u"desktop")
      places.desktop = true;
    else if (place == u"menu")
      places.startMenu = true;
    else if (place == u"group")
      places.programGroup = true;
    else
      return std::nullopt;
  }
  return places;
}

}  // namespace

void AddInstallerOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral(
      "Installs the suite; without --unattended its window leads through the choices."));
  parser.addOptions({
      {QStringLiteral("unattended"), QStringLiteral("Installs without a window.")},
      {QStringLiteral("folder"), QStringLiteral("The install folder."), QStringLiteral("DIR")},
      {QStringLiteral("language"), QStringLiteral("English, Espa\u00f1ol or Portugu\u00eas."),
       QStringLiteral("NAME")},
      {QStringLiteral("shortcuts"), QStringLiteral("Shortcut places: desktop,menu,group or none."),
       QStringLiteral("LIST")},
      {QStringLiteral("group"), QStringLiteral("The program group's name."),
       QStringLiteral("NAME")},
      {QStringLiteral("users"), QStringLiteral("Handheld users: all, none or NAME,..."),
       QStringLiteral("LIST")},
  });
}

// Options that are not set keep CommandLine's defaults. A leftover positional word is an error
// rather than being ignored.
std::optional<CommandLine> ReadCommandLine(const QCommandLineParser& parser, QString& error) {
  CommandLine options;
  if (!parser.positionalArguments().isEmpty()) {
    error = QStringLiteral("unknown option ") + parser.positionalArguments().constFirst();
    return std::nullopt;
  }
  options.unattended = parser.isSet(QStringLiteral("unattended"));
  if (parser.isSet(QStringLiteral("folder")))
    options.folder = parser.value(QStringLiteral("folder"));
  if (parser.isSet(QStringLiteral("language"))) {
    const QString value = parser.value(QStringLiteral("language"));
    options.languageIndex = LanguageIndexFor(value);
    // A negative index is how LanguageIndexFor reports a name it does not know.
    if (options.languageIndex < 0) {
      error = QStringLiteral("unknown language ") + value;
      return std::nullopt;
    }
  }
  if (parser.isSet(QStringLiteral("shortcuts"))) {
    const QString value = parser.value(QStringLiteral("shortcuts"));
    const std::optional<ShortcutPlaceChoice> places = ParseShortcuts(value);
    if (!places) {
      error = QStringLiteral("unknown shortcut places ") + value;
      return std::nullopt;
    }
    options.shortcuts = *places;
  }
  if (parser.isSet(QStringLiteral("group")))
    options.group = parser.value(QStringLiteral("group"));
  if (parser.isSet(QStringLiteral("users"))) {
    const QString value = parser.value(QStringLiteral("users"));
    if (value == u"all") {
      options.users = CommandLine::Users::All;
    } else if (value == u"none") {
      options.users = CommandLine::Users::None;
    } else {
      options.users = CommandLine::Users::Named;
      // The names are not checked here; RunUnattended matches them against the handheld users.
      options.userNames = value.split(u',');
    }
  }
  return options;
}

std::optional<CommandLine> ParseCommandLine(const QStringList& arguments, QString& error) {
  QCommandLineParser parser;
  AddInstallerOptions(parser);
  // The parser treats the first item as the program name, so one is put in front; parse fails on
  // unknown options or missing values.
  if (!parser.parse(QStringList{QStringLiteral("tvxsetup")} + arguments)) {
    error = parser.errorText();
    return std::nullopt;
  }
  return ReadCommandLine(parser, error);
}

// A run that ended Cancelled gives kExitProductRuns, which is kept apart from no run at all
// (kExitCancelled).
int ExitCodeOf(const std::optional<InstallOutcome>& outcome) {
  if (!outcome)
    return kExitCancelled;
  switch (*outcome) {
    case InstallOutcome::Succeeded:
      return kExitSucceeded;
    case InstallOutcome::Failed:
      return kExitFailed;
    case InstallOutcome::Cancelled:
      return kExitProductRuns;
    case InstallOutcome::AnotherRun:
      return kExitAnotherCopy;
    case InstallOutcome::FolderRefused:
      return kExitFolderRefused;
  }
  // Reached only for a value outside the listed enumerators.
  return kExitFailed;
}

int RunUnattended(const CommandLine& options, InstallerStart& start, const RunInstall& run) {
  InstallState& state = start.state;
  const InstallRules& rules = state.ruleFile->values();
  // As at the window's activation: without HotSync there is nobody to queue files for.
  if (state.handheld && !state.syncRunning)
    state.handheld = false;

  ChooseLanguage(state, options.languageIndex);

  const QString invalidFolder = ReadLanguageText(message::installer::kInvalidFolder);
  // --folder comes first, then the previous install's folder, then the default under the root
  // folder.
  QString typed = options.folder.value_or(start.previousFolder);
  if (typed.isEmpty())
    typed = DefaultInstallFolder(state.rootFolder, rules.folderName);
  const FolderChoice folder = ChooseInstallFolder(*state.ruleFile, typed, ::geteuid());
  if (!folder.folder) {
    // The policy's refusal text when it gave one, otherwise the folder as typed.
    Say(invalidFolder + u' ' + (folder.refusal.isEmpty() ? typed : folder.refusal));
    return kExitFolderRefused;
  }
  if (const QString elsewhere = InstalledElsewhereRefusal(start, *folder.folder);
      !elsewhere.isEmpty()) {
    Say(invalidFolder + u' ' + elsewhere);
    return kExitFolderRefused;
  }
  state.installFolder = *folder.folder;

  state.shortcutPlaces = options.shortcuts;
  // --group counts only when the group place is chosen; a blank name keeps the state's existing
  // group name.
  if (state.shortcutPlaces.programGroup && options.group) {
    const QString name = options.group->trimmed();
    if (!name.isEmpty()) {
      if (!IsSafeGroupName(name)) {
        Say(invalidFolder + u' ' + name);
        return kExitFolderRefused;
      }
      state.groupName = name;
    }
  }

  // Cleared first, so the list stays empty when there is no handheld.
  state.chosenUsers.clear();
  if (state.handheld) {
    switch (options.users) {
      case CommandLine::Users::All:
        state.chosenUsers = start.handheldUsers;
        break;
      case CommandLine::Users::None:
        break;
      case CommandLine::Users::Named:
        // In the list's order, as the users page appends them.
        for (const QString& name : options.userNames)
          if (!start.handheldUsers.contains(name)) {
            Say(QStringLiteral("no handheld user ") + name);
            return kExitStartupError;
          }
        // The result follows start.handheldUsers, not the typed order, and a repeated name appears
        // once: with users [A, B], "--users B,A,B" gives [A, B].
        for (const QString& user : start.handheldUsers)
          if (options.userNames.contains(user))
            state.chosenUsers.append(user);
        break;
    }
  }

  RunHooks hooks;
  // With nobody to answer, the hook prints the product-running message and declines, so the run
  // never waits for the product to close.
  hooks.askProductClosed = [&] {
    Say(ProductText(message::installer::kProductRunningLine1,
                    message::installer::kProductRunningLine2, rules.productName));
    return false;
  };
  const InstallRunResult result = run(state, hooks);
  // Refused by the run as it made the folder: told as the folder's refusal above is.
  if (result.outcome == InstallOutcome::FolderRefused) {
    for (const QString& line : result.failures)
      Say(invalidFolder + u' ' + line);
    return kExitFolderRefused;
  }
  // Other failures are printed as they are, before the outcome's own message.
  for (const QString& line : result.failures)
    Say(line);
  if (result.outcome == InstallOutcome::Succeeded && result.rebootNotice)
    Say(ReadLanguageText(message::installer::kRestartNeeded));
  if (result.outcome == InstallOutcome::Failed)
    Say(ReadLanguageText(message::installer::kInstallFailed));
  return ExitCodeOf(result.outcome);
}

}  // namespace tvx::setup
