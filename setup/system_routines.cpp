/*
 * Builds what the installer writes to the desktop and file system: a version text from a version
 * record, desktop entries, menu directory files, and moves of files and folder trees. Links are
 * made by ShortcutEntry, which takes its icon from ShortcutIconName. DesktopFiles writes them
 * under names from MenuFileId, so writing the same name again replaces the earlier file.
 * ReplaceFile moves a single file, and MoveFolderTree calls it for every entry that is not a
 * folder while it descends into the folders.
 */
#include "setup/system_routines.h"

#include "platform/desktop_entry.h"
#include "platform/places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace tvx::setup {

// Only platform 1 (the 9x family) and platform 2 (the NT family) give any text; every other value
// gives an empty string. Only the low 16 bits of build are printed, so a build of 0x04000950
// prints 2384.
QString FormatWindowsVersion(const SystemVersionInfo& v) {
  const QString build = QString::number(v.build & 0xFFFF);
  // The letter after the service pack's first character marks a 9x release, so " C" gives 'C'. A
  // text shorter than two characters gives a null QChar, which matches no letter.
  const QChar sp = v.servicePack.size() > 1 ? v.servicePack[1] : QChar();
  if (v.platform == 1) {
    QString t;
    if (v.major == 4 && v.minor == 0) {
      t = QStringLiteral("Microsoft Windows 95 ");
      if (sp == QLatin1Char('C') || sp == QLatin1Char('B'))
        t += QStringLiteral("OSR2");
    } else if (v.major == 4 && v.minor == 10) {
      t = QStringLiteral("Microsoft Windows 98 ");
      if (sp == QLatin1Char('A'))
        t += QStringLiteral("SE");
    } else if (v.major == 4 && v.minor == 90) {
      t = QStringLiteral("Microsoft Windows Millennium Edition");
    }
    // An unknown 9x major/minor pair leaves t empty, so only the build part comes back, e.g.
    // "Compilação: 1998". In this family the service pack text is never appended.
    return t + QString::fromUtf8("Compilação: ") + build;
  }
  if (v.platform != 2)
    return {};
  QString t;
  // Major 4 or lower prints its numbers, so 4.0 gives "Microsoft Windows NT Versão 4.0". Major 5
  // with a minor above 2, or major 6 and up, leaves t empty; only the edition, service pack and
  // build follow.
  if (v.major <= 4)
    t = QString::fromUtf8("Microsoft Windows NT Versão %1.%2").arg(v.major).arg(v.minor);
  else if (v.major == 5 && v.minor == 0)
    t = QStringLiteral("Microsoft Windows 2000 ");
  else if (v.major == 5 && v.minor == 1)
    t = QStringLiteral("Microsoft Windows XP ");
  else if (v.major == 5 && v.minor == 2)
    t = QStringLiteral("Microsoft Windows 2003 Server ");
  if (v.extended) {
    if (v.productType == 1) {
      t += (v.suiteMask & 0x0200) ? QStringLiteral("Home Edition ")
                                  : QStringLiteral("Professional ");
    } else if (v.productType == 3) {
      // The tests run in this order, so a mask holding both 0x0080 and 0x0002 gives DataCenter.
      // Web Server needs the mask to equal 0x0400 exactly; any other bit beside it falls through
      // to plain Server.
      if (v.suiteMask & 0x0080)
        t += QStringLiteral("DataCenter Server ");
      else if (v.suiteMask & 0x0002)
        t += v.major == 4 ? QStringLiteral("Advanced Server ")
                          : QStringLiteral("Enterprise Server ");
      else if (v.suiteMask == 0x0400)
        t += QStringLiteral("Web Server ");
      else
        t += QStringLiteral("Server ");
    }
  }
  // Example: NT 5.1, productType 1, mask 0x0200, pack "Service Pack 2" and build 2600 give
  // "Microsoft Windows XP Home Edition Service Pack 2 Compilação: 2600". The pack text is cut to
  // 128 characters.
  return t + v.servicePack.left(128) + QString::fromUtf8(" Compilação: ") + build;
}

QString GetWindowsVersionText() {
  // A default record has platform 0, so this always returns an empty string.
  return FormatWindowsVersion(SystemVersionInfo{});
}

QStringList DrawingMimeTypes() {
  return {Associations::mimeTypeOf(QStringLiteral("dwg")),
          Associations::mimeTypeOf(QStringLiteral("dxf")),
          Associations::mimeTypeOf(QStringLiteral("dwt"))};
}

QStringList MainMenuCategories(const QString& target) {
  const QFileInfo info(target);
  if (info.isFile() && info.isExecutable())
    return {QStringLiteral("Graphics"), QStringLiteral("Engineering")};
  return {QStringLiteral("Documentation")};
}

// Each run of ASCII letters and digits is lower-cased and gets one '-' before it. Any other
// character, including non-ASCII letters, only ends a run. "My App 2" gives "tarvix-my-app-2",
// "Español" gives "tarvix-espa-ol", and a name with no such character gives just "tarvix".
QString MenuFileId(const QString& name, const QString& suffix) {
  QString id = QStringLiteral("tarvix");
  bool dash = false;
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    if (plain) {
      if (!dash)
        id += QLatin1Char('-');
      id += c.toLower();
      dash = true;
    } else {
      dash = false;
    }
  }
  // Every run of other characters is one "-"; a long name keeps its start and a checksum.
  if (id.size() > 120)
    id = id.left(110) + QLatin1Char('-') + QString::number(qHash(name), 16);
  // The suffix is added after the length limit, so it is never cut.
  return id + suffix;
}

// An executable file gets "tarvix-" plus its own file name, e.g. "tarvix-tvxdesk". Any other
// target is typed by its extension alone, and an unknown or default type falls back to the generic
// text icon.
QString ShortcutIconName(const QString& target) {
  const QFileInfo info(target);
  if (info.isFile() && info.isExecutable())
    return QStringLiteral("tarvix-") + info.fileName();
  const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  return type.isValid() && !type.isDefault() ? type.iconName() : QStringLiteral("text-x-generic");
}

DesktopEntry ShortcutEntry(const QString& name, const QString& target,
                           const QStringList& categories) {
  DesktopEntry entry;
  entry.name = name;
  entry.target = target;
  entry.icon = ShortcutIconName(target);
  entry.categories = categories;
  return entry;
}

QString CreateSpecialFolderLink(int folder, const QString& target, const QString& name,
                                const DesktopPlaces& places) {
  DesktopEntry entry = ShortcutEntry(name, target, MainMenuCategories(target));
  switch (folder) {
    case kDesktopFolder:
      // A machine-wide place has no desktop, so nothing is written and the empty result says so.
      return places.machine ? QString() : DesktopFiles::write(Places::desktopFolder(), name, entry);
    case kProgramsFolder:
    // Programs and Start Menu share one file id, so the later of the two writes replaces the
    // first.
    case kStartMenuFolder:
      return DesktopFiles::write(places.applications(), MenuFileId(name, QString()), entry);
    case kSendToFolder:
      entry.mimeTypes = DrawingMimeTypes();
      // noDisplay keeps the entry out of the menus, while its MIME types still let file managers
      // offer it.
      entry.noDisplay = true;
      // A file of its own: a start menu link of the same name would replace it.
      return DesktopFiles::write(places.applications(),
                                 MenuFileId(name + QStringLiteral(" send to"), QString()), entry);
    default:
      return {};
  }
}

bool CreateShortcuts(QStringList& created, const DesktopEntry& entry, const DesktopPlaces& places,
                     bool desktop, bool startMenu) {
  bool ok = true;
  // An empty path marks this place as failed; any other path is kept for the caller.
  auto written = [&](const QString& path) {
    if (path.isEmpty())
      ok = false;
    else
      created << path;
  };
  // A machine-wide install has no desktop of every user to put a link on.
  if (desktop && !places.machine)
    written(DesktopFiles::write(Places::desktopFolder(), entry.name, entry));
  if (startMenu)
    written(DesktopFiles::write(places.applications(), MenuFileId(entry.name, QString()), entry));
  return ok;
}

QStringList WriteGroupDirectories(const QString& folder, const QString& groupPath,
                                  const QString& icon) {
  QStringList files;
  QString path;
  if (!QDir().mkpath(folder))
    return {};
  // Each level's id comes from the whole path so far, not from the part alone. So "Tarvix\Tarvix
  // CAD" writes tarvix-tarvix.directory and then tarvix-tarvix-tarvix-cad.directory, and two
  // groups with a submenu of the same name get different files. Empty parts are skipped.
  for (const QString& part : groupPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
    path += QLatin1Char('\\') + part;
    const QString file = folder + QLatin1Char('/') + MenuFileId(path, QStringLiteral(".directory"));
    const QString text = QStringLiteral("[Desktop Entry]\nType=Directory\nName=") +
                         DesktopFiles::escapeValue(part) + QStringLiteral("\nIcon=") +
                         DesktopFiles::escapeValue(icon) + QLatin1Char('\n');
    // A failed write returns an empty list, even though the files before it were already written.
    if (!DesktopFiles::writeReplacing(file, text.toUtf8()))
      return {};
    files << file;
  }
  return files;
}

AssociationStatus RegisterFileType(Associations& associations, const QString& extension,
                                   const QString& program, const QString& icon) {
  return associations.registerFileType(extension, program, icon);
}

QString GetFileTypeCommand(const Associations& associations, const QString& extensionKey) {
  return associations.fileTypeCommand(extensionKey);
}

QString ExpandLongPathName(const QString& path) {
  if (path.trimmed().isEmpty())
    return {};
  const QString full = QDir::cleanPath(QDir(path).absolutePath());
  // The answer is built one part at a time from the root, each part looked up in the folder found
  // so far. "/" itself splits into no parts and comes back as "/".
  QString result = QStringLiteral("/");
  for (const QString& part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    const QString found = Places::findCaseInsensitive(result, part);
    // The first part that is missing or not a folder makes the whole answer empty, so a file as
    // the last part is refused as well.
    if (found.isEmpty() || !QFileInfo(found).isDir())
      return {};
    result = QDir::cleanPath(found);
  }
  return result;
}

void CreateFolderPath(const QString& path) {
  QDir().mkpath(path);
}

bool ReplaceFile(const QString& source, const QString& target) {
  const QByteArray from = QFile::encodeName(source);
  const QByteArray to = QFile::encodeName(target);
  if (std::rename(from.constData(), to.constData()) == 0)
    return true;
  // Only a cross-device error leads to the copy; any other rename failure is reported at once.
  if (errno != EXDEV)
    return false;
  // Another file system: a full copy beside the target first, so a failure loses neither.
  QTemporaryFile tmp(QFileInfo(target).absolutePath() + QStringLiteral("/.tvx-XXXXXX"));
  QFile in(source);
  // On every early return below, the temporary file's destructor removes it, leaving both target
  // and source as they were.
  if (!tmp.open() || !in.open(QIODevice::ReadOnly))
    return false;
  while (!in.atEnd()) {
    // The copy reads 1 MiB at a time. An empty chunk before the end is a read error, and a short
    // write fails the copy.
    const QByteArray chunk = in.read(1 << 20);
    if (chunk.isEmpty() || tmp.write(chunk) != chunk.size())
      return false;
  }
  if (!tmp.flush())
    return false;
  tmp.setPermissions(in.permissions());
  // The temporary file sits in the target's folder, so this rename stays on one file system and
  // replaces the target in a single step.
  if (std::rename(QFile::encodeName(tmp.fileName()).constData(), to.constData()) != 0)
    return false;
  // The file now lives under the target's name; without this, the destructor would try to remove
  // the temporary name.
  tmp.setAutoRemove(false);
  // The source is removed only once the target is in place; a failed removal does not change the
  // result.
  QFile::remove(source);
  return true;
}

bool MoveFolderTree(const QString& source, const QString& target) {
  const QFileInfo src(source);
  if (!src.isDir() || src.isSymLink())
    return true;  // nothing to move
  if (!QDir().mkpath(target))
    return false;
  bool ok = true;
  const QDir dir(source);
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QFileInfo& e : entries) {
    const QString to = target + QLatin1Char('/') + e.fileName();
    // The type comes from lstat, so a link to a folder is moved as a link and not descended into.
    struct stat st {};
    if (::lstat(QFile::encodeName(e.filePath()).constData(), &st) != 0) {
      ok = false;
      continue;
    }
    // ok is combined after each call, so every entry is still tried after an earlier failure.
    if (S_ISDIR(st.st_mode)) {
      ok = MoveFolderTree(e.filePath(), to) && ok;
      // rmdir removes only an empty folder, so a folder still holding an entry that failed to move
      // stays behind.
      QDir().rmdir(e.filePath());
    } else {
      // Files and links alike: a rename moves the link itself.
      ok = ReplaceFile(e.filePath(), to) && ok;
    }
  }
  QDir().rmdir(source);
  return ok;
}

}  // namespace tvx::setup
