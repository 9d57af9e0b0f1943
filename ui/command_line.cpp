#include "ui/command_line.h"

#include <QCoreApplication>

#include <cstdio>

namespace tvx {

std::optional<int> ProcessCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                      const QString& name) {
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const bool parsed = parser.parse(arguments);
  const QString usage = UsageText(parser, name);
  if (!parsed) {
    std::fprintf(stderr, "%s: %s\n\n%s", name.toLocal8Bit().constData(),
                 parser.errorText().toLocal8Bit().constData(), usage.toLocal8Bit().constData());
    return kExitBadCommandLine;
  }
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    std::fputs(usage.toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", name.toLocal8Bit().constData(),
                QCoreApplication::applicationVersion().toLocal8Bit().constData());
    return 0;
  }
  return std::nullopt;
}

QString UsageText(const QCommandLineParser& parser, const QString& programName) {
  // The parser names the program file as started, or without an application object nothing.
  QString usage = parser.helpText();
  const QLatin1String prefix("Usage: ");
  if (usage.startsWith(prefix)) {
    const qsizetype end = usage.indexOf(QLatin1Char(' '), prefix.size());
    usage.replace(prefix.size(), (end < 0 ? usage.size() : end) - prefix.size(), programName);
  }
  return usage;
}

bool AsksForHelpOrVersion(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == QLatin1String("--") || !arg.startsWith(QLatin1Char('-')))
      return false;
    if (arg == QLatin1String("-h") || arg == QLatin1String("--help") ||
        arg == QLatin1String("-?") || arg == QLatin1String("--help-all") ||
        arg == QLatin1String("-v") || arg == QLatin1String("--version"))
      return true;
  }
  return false;
}

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList out;
  for (int i = 0; i < argc; ++i)
    out.append(QString::fromLocal8Bit(argv[i]));
  return out;
}

}  // namespace tvx
