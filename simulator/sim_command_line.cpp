/*
 * Describes tvxsim's arguments to a Qt parser, adds notes on the folders the program reads, and
 * hands both to the shared ProcessCommandLine. Its result decides whether the program stops at
 * once. Only when it goes on are the positional arguments kept for the window.
 */
#include "simulator/sim_command_line.h"

#include "platform/places.h"
#include "platform/settings_store.h"
#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QDir>

namespace tvx::sim {
namespace {

void Describe(QCommandLineParser& parser) {
  // From the user on everything is an argument: a drawing named "-plan.dxf" still opens.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  parser.setApplicationDescription(
      QStringLiteral("Shows a handheld drawing table on the picture of a handheld, as the handheld "
                     "viewer would."));
  // The value names "[user", "folder", "[page" and "name]]" join in the usage line into the nested
  // form [user folder [page name]].
  parser.addPositionalArgument(QStringLiteral("user"),
                               QStringLiteral("HotSync user (default Emulador)."),
                               QStringLiteral("[user"));
  parser.addPositionalArgument(QStringLiteral("folder"),
                               QStringLiteral("The user's folder, holding Install/ and Backup/."),
                               QStringLiteral("folder"));
  parser.addPositionalArgument(
      QStringLiteral("page"),
      QStringLiteral("0: open folder/Install/<name>.pdb; any other number: folder/Backup/<name "
                     "with its dot fourth from the end made \"_\">.pdb (plan.dwg: plan_dwg.pdb)."),
      QStringLiteral("[page"));
  parser.addPositionalArgument(
      QStringLiteral("name"),
      QStringLiteral("Drawing name, as plan.dwg. The drawing opens only with all four arguments."),
      QStringLiteral("name]]"));
}

// The folders the program reads and an example, after the options.
QString UsageNotes() {
  const QString program = QDir::toNativeSeparators(Places::programFolder());
  // Used only to show the path of the current user's settings file.
  SettingsStore store;
  return QStringLiteral("\nFolders read:\n") +
         QStringLiteral("  %1/Language/   texts of the language the desktop saved\n").arg(program) +
         QStringLiteral("  %1/SkinPalm/   skins, one folder each (right click to choose)\n")
             .arg(program) +
         QStringLiteral("  %1/<user>/   the user's side files (.csx), read before the table\n")
             .arg(Places::simfileFolder()) +
         QStringLiteral("  %1   settings: language, skin\n")
             .arg(store.fileOf(SettingsRoot::CurrentUser)) +
         QStringLiteral(
             "\nExample:\n  %1/tvxsim Ann /home/ann/Palm/Ann 0 house.dxf\n"
             "  shows /home/ann/Palm/Ann/Install/house.dxf.pdb\n")
             .arg(program);
}

}  // namespace

SimCommandLine ReadSimCommandLine(const QStringList& args) {
  QCommandLineParser parser;
  Describe(parser);
  SimCommandLine line;
  // kMaxArguments lets the shared code refuse a fifth positional argument as well as an unknown
  // option.
  line.exit =
      ProcessCommandLine(parser, args, QStringLiteral("tvxsim"), kMaxArguments, UsageNotes());
  // Arguments are kept only when the program is not ending.
  if (!line.exit)
    line.arguments = parser.positionalArguments();
  return line;
}

}  // namespace tvx::sim
