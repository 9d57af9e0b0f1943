/*
 * Command-line helpers: parsing with help and version handling, usage text under a given name,
 * removal of Qt's own options, and a refusal when there is no display. ProcessCommandLine returns
 * an exit code when the program should stop now, and nullopt when it should go on.
 */
#include "ui/command_line.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace tvx {
namespace {

// Encodes for the local terminal, then flushes so output to stdout and stderr keeps its order.
void Print(std::FILE* to, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), to);
  std::fflush(to);
}

// Qt's documented application options, without their leading dash.
const char* const kQtOptionsWithValue[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet"};
const char* const kQtFlags[] = {"reverse", "widgetcount"};
// Options Qt also takes as "-name=value".
const char* const kQtOptionsJoined[] = {"style=", "stylesheet=", "qmljsdebugger="};

}  // namespace

// Adds the help and version options to the parser itself, so call it once per parser. A parse
// error, or more positional arguments than maxArguments (a negative value means no limit), prints
// the refusal and the usage to stderr and returns kExitBadCommandLine. For example, with
// maxArguments 1, "a b" gives "unexpected argument b". Help prints the usage to stdout and version
// prints "name version"; both return 0.
std::optional<int> ProcessCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                      const QString& name, qsizetype maxArguments,
                                      const QString& usageNotes) {
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const bool parsed = parser.parse(arguments);
  const QString usage = UsageText(parser, name) + usageNotes;
  QString refusal;
  if (!parsed)
    refusal = parser.errorText();
  else if (maxArguments >= 0 && parser.positionalArguments().size() > maxArguments)
    refusal =
        QStringLiteral("unexpected argument ") + parser.positionalArguments().at(maxArguments);
  if (!refusal.isEmpty()) {
    Print(stderr, name + QStringLiteral(": ") + refusal + QStringLiteral("\n\n") + usage);
    return kExitBadCommandLine;
  }
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    Print(stdout, usage);
    return 0;
  }
  if (parser.isSet(version)) {
    Print(stdout, name + u' ' + QCoreApplication::applicationVersion() + u'\n');
    return 0;
  }
  return std::nullopt;
}

QString UsageText(const QCommandLineParser& parser, const QString& programName) {
  // The parser names the program file as started, or without an application object nothing.
  QString usage = parser.helpText();
  const QLatin1String prefix("Usage: ");
  if (usage.startsWith(prefix)) {
    // Replaces the word after "Usage: ", up to the next space or the end of the text, with
    // programName. For example, "Usage: ./prog [options]" becomes "Usage: name [options]".
    const qsizetype end = usage.indexOf(QLatin1Char(' '), prefix.size());
    usage.replace(prefix.size(), (end < 0 ? usage.size() : end) - prefix.size(), programName);
  }
  return usage;
}

QStringList WithoutQtOptions(const QStringList& arguments) {
  QStringList out;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    // Qt reads "--name" as "-name", wherever it stands.
    const QString name = i == 0 || !arg.startsWith(u'-')       ? QString()
                         : arg.startsWith(QLatin1String("--")) ? arg.mid(2)
                                                               : arg.mid(1);
    const auto is = [&](const char* const option) { return name == QLatin1String(option); };
    const auto joined = [&](const char* const prefix) {
      return name.startsWith(QLatin1String(prefix));
    };
    if (std::any_of(std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue), is))
      ++i;  // its value goes with it
    else if (!std::any_of(std::begin(kQtFlags), std::end(kQtFlags), is) &&
             !std::any_of(std::begin(kQtOptionsJoined), std::end(kQtOptionsJoined), joined))
      out.append(arg);
  }
  return out;
}

bool DisplayAvailable() {
  // Any one of the three variables being non-empty counts as a display, QT_QPA_PLATFORM set to any
  // platform included.
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Returns the same exit code as a bad command line. %1 is the program's name and %2 the windowless
// option.
int RefuseWithoutDisplay(const QString& name, const QString& windowless) {
  Print(stderr, name + QStringLiteral(": there is no display to show the window on (neither "
                                      "DISPLAY nor WAYLAND_DISPLAY is set); run %1 %2 to work "
                                      "without a window\n")
                           .arg(name, windowless));
  return kExitBadCommandLine;
}

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList out;
  // Decodes each raw argument with the local 8-bit encoding.
  for (int i = 0; i < argc; ++i)
    out.append(QString::fromLocal8Bit(argv[i]));
  return out;
}

}  // namespace tvx
