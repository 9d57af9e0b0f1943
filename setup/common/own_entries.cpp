/*
 * Decides which settings keys and desktop entries belong to the product family, so a removal acts
 * only on its own. Key paths are split at backslashes and compared part by part without regard to
 * case, and any empty, . or .. part is rejected. A desktop entry is own by its file-name prefix,
 * or when its Exec program, Path or URL points into one of the given folders.
 */
#include "setup/common/own_entries.h"

#include "setup/common/path_checks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace tvx::setup {
namespace {

// Desktop entries larger than this are not read and count as not own.
constexpr qint64 kMaxEntrySize = 64 * 1024;

QStringList KeyParts(const QString& keyPath) {
  // Empty parts are kept, so a leading, trailing or doubled backslash fails CleanParts.
  return keyPath.split(u'\\');
}

bool CleanParts(const QStringList& parts) {
  for (const QString& part : parts) {
    if (part.isEmpty() || part == u"." || part == u"..")
      return false;
  }
  return true;
}

bool StartsWithParts(const QStringList& parts, const QString& prefix) {
  const QStringList head = KeyParts(prefix);
  if (parts.size() < head.size())
    return false;
  for (qsizetype i = 0; i < head.size(); ++i) {
    if (parts[i].compare(head[i], Qt::CaseInsensitive) != 0)
      return false;
  }
  return true;
}

// A desktop entry value with its escapes undone.
QString Unescape(const QString& value) {
  QString out;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] == u'\\' && i + 1 < value.size()) {
      const QChar c = value[++i];
      // \s, \n and \t become a space, a newline and a tab; any other escaped character stands for
      // itself, and a lone final backslash stays.
      out += c == u's' ? QChar(' ') : c == u'n' ? QChar('\n') : c == u't' ? QChar('\t') : c;
    } else {
      out += value[i];
    }
  }
  return out;
}

// The program of an Exec line: its first argument, quotes and their escapes undone.
QString ExecProgram(const QString& exec) {
  if (!exec.startsWith(u'"'))
    return exec.section(u' ', 0, 0);
  QString out;
  for (qsizetype i = 1; i < exec.size(); ++i) {
    if (exec[i] == u'\\' && i + 1 < exec.size())
      out += exec[++i];
    else if (exec[i] == u'"')
      return out;
    else
      out += exec[i];
  }
  // A quote that is never closed gives an empty program, which InAny rejects.
  return {};
}

bool InAny(const QString& path, const QStringList& folders) {
  if (path.isEmpty())
    return false;
  for (const QString& folder : folders) {
    // The folder itself also matches, ignoring a trailing slash.
    if (!folder.isEmpty() &&
        (IsInside(path, folder) || WithoutTrailingSlash(path) == WithoutTrailingSlash(folder)))
      return true;
  }
  return false;
}

}  // namespace

bool IsUninstallEntry(const QString& keyPath, const QString& product) {
  const QStringList parts = KeyParts(keyPath);
  const qsizetype depth = KeyParts(QString::fromLatin1(kUninstallEntries)).size();
  // The key must have exactly one part below the uninstall key, equal to the product ignoring
  // case; an empty product matches nothing.
  return !product.isEmpty() && CleanParts(parts) && parts.size() == depth + 1 &&
         StartsWithParts(parts, QString::fromLatin1(kUninstallEntries)) &&
         parts.last().compare(product, Qt::CaseInsensitive) == 0;
}

bool IsOwnSettingsKey(const QString& keyPath, const QString& product) {
  const QStringList parts = KeyParts(keyPath);
  if (!CleanParts(parts))
    return false;
  const qsizetype depth = KeyParts(QString::fromLatin1(kFamilyKey)).size();
  // The key must lie strictly below the family key; the family key itself does not count.
  return (parts.size() > depth && StartsWithParts(parts, QString::fromLatin1(kFamilyKey))) ||
         IsUninstallEntry(keyPath, product);
}

bool IsPlainExtension(const QString& extension) {
  if (extension.isEmpty() || extension.size() > 32)
    return false;
  for (const QChar c : extension) {
    if (!(c.isLetterOrNumber() || c == u'_' || c == u'-'))
      return false;
  }
  return true;
}

bool IsAssociationKey(const QString& keyPath) {
  if (keyPath.startsWith(u'.'))
    return IsPlainExtension(keyPath.mid(1));
  // Accepts either .abc or abcfile, where abc is plain. The suffix test ignores case, and file
  // alone leaves an empty extension and fails.
  return keyPath.endsWith(QLatin1String("file"), Qt::CaseInsensitive) &&
         IsPlainExtension(keyPath.chopped(4));
}

bool IsOwnDesktopEntry(const QString& path, const QStringList& folders) {
  // The prefix alone makes an entry own, without opening the file.
  if (QFileInfo(path).fileName().startsWith(QLatin1String(kVendorPrefix)))
    return true;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntrySize)
    return false;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    const qsizetype eq = line.indexOf(u'=');
    // Lines without = or starting with it are skipped. Keys other than Exec, Path and URL leave
    // the target empty, and an empty target matches no folder.
    if (eq <= 0)
      continue;
    const QString key = line.left(eq).trimmed();
    const QString value = Unescape(line.mid(eq + 1).trimmed());
    QString target;
    if (key == u"Exec")
      target = ExecProgram(value);
    else if (key == u"Path")
      target = value;
    else if (key == u"URL")
      target = QUrl(value).toLocalFile();
    // One matching line is enough.
    if (InAny(QDir::cleanPath(target), folders))
      return true;
  }
  return false;
}

}  // namespace tvx::setup
