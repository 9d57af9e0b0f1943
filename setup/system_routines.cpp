#include "setup/system_routines.h"

#include "platform/desktop_entry.h"
#include "platform/instance_channel.h"
#include "platform/places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace tvx::setup {

QString FormatWindowsVersion(const SystemVersionInfo& v) {
  const QString build = QString::number(v.build & 0xFFFF);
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
    return t + QString::fromUtf8("Compilação: ") + build;
  }
  if (v.platform != 2)
    return {};
  QString t;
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
  return t + v.servicePack.left(128) + QString::fromUtf8(" Compilação: ") + build;
}

QString GetWindowsVersionText() {
  return FormatWindowsVersion(SystemVersionInfo{});
}

QStringList DrawingMimeTypes() {
  return {Associations::mimeTypeOf(QStringLiteral("dwg")),
          Associations::mimeTypeOf(QStringLiteral("dxf")),
          Associations::mimeTypeOf(QStringLiteral("dwt"))};
}

QString CreateSpecialFolderLink(int folder, const QString& target, const QString& name) {
  DesktopEntry entry;
  entry.name = name;
  entry.target = target;
  switch (folder) {
    case kDesktopFolder:
      return DesktopFiles::write(Places::desktopFolder(), name, entry);
    case kProgramsFolder:
    case kStartMenuFolder:
      return DesktopFiles::write(Places::startMenuFolder(), name, entry);
    case kSendToFolder:
      entry.mimeTypes = DrawingMimeTypes();
      entry.noDisplay = true;
      // A file of its own: a start menu link of the same name would replace it.
      return DesktopFiles::write(Places::startMenuFolder(), name + QStringLiteral(" (Send To)"),
                                 entry);
    default:
      return {};
  }
}

bool CreateShortcuts(QStringList& created, const QString& target, const QString& groupFolder,
                     const QString& name, bool desktop, bool startMenu, bool programGroup) {
  DesktopEntry entry;
  entry.name = name;
  entry.target = target;
  QStringList folders;
  if (desktop)
    folders << Places::desktopFolder();
  if (startMenu)
    folders << Places::startMenuFolder();
  if (programGroup) {
    QString group = Places::startMenuFolder();
    for (const QString& part : groupFolder.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
      if (part != QLatin1String(".") && part != QLatin1String(".."))
        group += QLatin1Char('/') + DesktopFiles::safeFileName(part);
    }
    folders << group;
  }
  bool ok = true;
  for (const QString& folder : folders) {
    const QString path = DesktopFiles::write(folder, name, entry);
    if (path.isEmpty())
      ok = false;
    else
      created << path;
  }
  return ok;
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
  QString result = QStringLiteral("/");
  for (const QString& part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    const QString found = Places::findCaseInsensitive(result, part);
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
  if (errno != EXDEV)
    return false;
  // Another file system: a full copy beside the target first, so a failure loses neither.
  QTemporaryFile tmp(QFileInfo(target).absolutePath() + QStringLiteral("/.tvx-XXXXXX"));
  QFile in(source);
  if (!tmp.open() || !in.open(QIODevice::ReadOnly))
    return false;
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    if (chunk.isEmpty() || tmp.write(chunk) != chunk.size())
      return false;
  }
  if (!tmp.flush())
    return false;
  tmp.setPermissions(in.permissions());
  if (std::rename(QFile::encodeName(tmp.fileName()).constData(), to.constData()) != 0)
    return false;
  tmp.setAutoRemove(false);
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
    struct stat st {};
    if (::lstat(QFile::encodeName(e.filePath()).constData(), &st) != 0) {
      ok = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      ok = MoveFolderTree(e.filePath(), to) && ok;
      QDir().rmdir(e.filePath());
    } else {
      // Files and links alike: a rename moves the link itself.
      ok = ReplaceFile(e.filePath(), to) && ok;
    }
  }
  QDir().rmdir(source);
  return ok;
}

bool WindowClassExists(const QString& windowClass) {
  return InstanceChannel::exists(windowClass);
}

}  // namespace tvx::setup
