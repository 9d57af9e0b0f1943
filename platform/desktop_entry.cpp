/*
 * Builds the text of freedesktop desktop entries and writes it to disk. render joins the fields
 * line by line, passing each Exec argument through quoteExecArgument and then the whole Exec line
 * through escapeValue. write picks the file name with safeFileName and hands the UTF-8 bytes to
 * WritePlaceFile for the effective user.
 */
#include "platform/desktop_entry.h"

#include "platform/place_files.h"

#include <QFileInfo>

#include <unistd.h>

namespace tvx::DesktopFiles {

QString escapeValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (const QChar c : value) {
    switch (c.unicode()) {
      case '\\':
        out += QLatin1String("\\\\");
        break;
      case '\n':
        out += QLatin1String("\\n");
        break;
      case '\t':
        out += QLatin1String("\\t");
        break;
      case '\r':
        out += QLatin1String("\\r");
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Example: a b gives "a b", 50% gives 50%% unquoted, $HOME gives "\$HOME", and an empty argument
// gives "". The four backslash-escaped characters are all reserved, so their backslashes only ever
// appear inside quotes.
QString quoteExecArgument(const QString& argument) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool quote = argument.isEmpty();
  QString body;
  for (const QChar c : argument) {
    if (reserved.contains(c))
      quote = true;
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\'))
      body += QLatin1Char('\\');
    if (c == QLatin1Char('%'))
      body += QLatin1Char('%');
    body += c;
  }
  return quote ? QLatin1Char('"') + body + QLatin1Char('"') : body;
}

QString render(const DesktopEntry& e) {
  const QFileInfo target(e.target);
  // Only an executable regular file is run directly; anything else, including an executable
  // folder, is opened through xdg-open.
  const bool program = target.isExecutable() && target.isFile();
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
  text += QStringLiteral("Name=") + escapeValue(e.name) + QLatin1Char('\n');
  QStringList exec;
  if (program)
    exec << quoteExecArgument(e.target);
  else
    exec << QStringLiteral("xdg-open") << quoteExecArgument(e.target);
  for (const QString& argument : e.arguments)
    exec << quoteExecArgument(argument);
  if (program && !e.mimeTypes.isEmpty())
    exec << QStringLiteral("%F");
  // Escaping happens twice: an argument a\b becomes "a\\b" through the Exec quoting, then "a\\\\b"
  // in the file through the string-value escaping.
  text += QStringLiteral("Exec=") + escapeValue(exec.join(QLatin1Char(' '))) + QLatin1Char('\n');
  const QString folder = e.workingFolder.isEmpty() ? target.absolutePath() : e.workingFolder;
  text += QStringLiteral("Path=") + escapeValue(folder) + QLatin1Char('\n');
  // Mime types and categories are joined as they stand, without escapeValue, and end with the
  // list's closing semicolon.
  if (program && !e.mimeTypes.isEmpty())
    text += QStringLiteral("MimeType=") + e.mimeTypes.join(QLatin1Char(';')) + QLatin1String(";\n");
  if (!e.icon.isEmpty())
    text += QStringLiteral("Icon=") + escapeValue(e.icon) + QLatin1Char('\n');
  if (!e.categories.isEmpty())
    text +=
        QStringLiteral("Categories=") + e.categories.join(QLatin1Char(';')) + QLatin1String(";\n");
  if (e.noDisplay)
    text += QStringLiteral("NoDisplay=true\n");
  return text;
}

QString safeFileName(const QString& name) {
  QString out;
  for (const QChar c : name)
    out += (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F) ? QChar('_') : c;
  // Example: .config/x becomes _config_x. The cut to 200 characters comes before the leading-dot
  // check, and an empty name becomes _.
  out = out.left(200);
  if (out.startsWith(QLatin1Char('.')))
    out[0] = QLatin1Char('_');
  return out.isEmpty() ? QStringLiteral("_") : out;
}

bool writeReplacing(const QString& path, const QByteArray& bytes) {
  return WritePlaceFile(QFileInfo(path).absoluteFilePath(), bytes, ::geteuid()).ok();
}

QString write(const QString& folder, const QString& fileName, const DesktopEntry& entry) {
  const QString path =
      folder + QLatin1Char('/') + safeFileName(fileName) + QStringLiteral(".desktop");
  // The path is returned only when WritePlaceFile reports success; otherwise the result is empty.
  return writeReplacing(path, render(entry).toUtf8()) ? path : QString();
}

}  // namespace tvx::DesktopFiles
