#include "platform/freedesktop_tools.h"

#include "platform/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tvx {
namespace {

// The tools rebuild caches of whole folders: more than the usual four seconds.
constexpr int kToolWaitMs = 30000;

QString BaseName(const QString& path) {
  return QFileInfo(path).fileName();
}

// Everything below `folder` (links not followed) but folders and the files named in `caches`.
bool HoldsOnly(const QString& folder, const QStringList& caches) {
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& e : entries) {
    if (e.isDir() && !e.isSymLink()) {
      if (!HoldsOnly(e.filePath(), caches))
        return false;
    } else if (!caches.contains(e.fileName())) {
      return false;
    }
  }
  return true;
}

// Removes the tree when HoldsOnly says so; then its parents while they are empty, below `stop`.
void RemoveCacheTree(const QString& folder, const QStringList& caches, const QString& stop) {
  const QFileInfo info(folder);
  if (!info.isDir() || info.isSymLink() || !HoldsOnly(folder, caches))
    return;
  if (!QDir(folder).removeRecursively())
    return;
  for (QString parent = info.absolutePath(); parent.startsWith(stop + QLatin1Char('/'));
       parent = QFileInfo(parent).absolutePath()) {
    if (!QDir().rmdir(parent))
      break;
  }
}

}  // namespace

const QList<int>& FreedesktopTools::iconSizes() {
  static const QList<int> sizes{16, 22, 24, 32, 48, 64, 128};
  return sizes;
}

DesktopToolStatus FreedesktopTools::run(const char* tool, const QStringList& args) {
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
  if (program.isEmpty())
    return DesktopToolStatus::Missing;
  // runAndWait answers 0 only for a program that ended well: it was found just now.
  return processes_.runAndWait(program, args, kToolWaitMs) == 0 ? DesktopToolStatus::Ok
                                                                : DesktopToolStatus::Failed;
}

QString FreedesktopTools::iconPath(const QString& context, int size, const QString& name) const {
  return places_.iconTheme() + QStringLiteral("/%1x%1/").arg(size) + context + QLatin1Char('/') +
         name + QStringLiteral(".png");
}

QStringList FreedesktopTools::iconFiles(const QString& context, int size,
                                        const QString& name) const {
  QStringList files{iconPath(context, size, name)};
  if (context == QLatin1String("mimetypes"))
    files << iconPath(context, size, QStringLiteral("gnome-mime-") + name);
  return files;
}

DesktopToolStatus FreedesktopTools::installIcon(const QString& file, const QString& context,
                                                int size, const QString& name) {
  // In the machine's places the tool takes the first data folder whose theme folder exists.
  QDir().mkpath(places_.iconTheme());
  return run("xdg-icon-resource",
             {QStringLiteral("install"), QStringLiteral("--noupdate"), QStringLiteral("--mode"),
              places_.toolMode(), QStringLiteral("--context"), context, QStringLiteral("--size"),
              QString::number(size), file, name});
}

DesktopToolStatus FreedesktopTools::refreshIcons() {
  if (!QFileInfo(places_.iconTheme()).isDir())
    return DesktopToolStatus::Ok;
  return run("xdg-icon-resource",
             {QStringLiteral("forceupdate"), QStringLiteral("--mode"), places_.toolMode()});
}

QString FreedesktopTools::mimePackagePath(const QString& fileName) const {
  return places_.mimePackages() + QLatin1Char('/') + fileName;
}

DesktopToolStatus FreedesktopTools::installMimePackage(const QString& file) {
  QDir().mkpath(places_.mimePackages());
  return run("xdg-mime",
             {QStringLiteral("install"), QStringLiteral("--mode"), places_.toolMode(), file});
}

DesktopToolStatus FreedesktopTools::refreshMimeDatabase() {
  if (!QFileInfo(places_.mimeFolder()).isDir())
    return DesktopToolStatus::Ok;
  return run("update-mime-database", {places_.mimeFolder()});
}

QString FreedesktopTools::menuFilePath(const QString& fileName) const {
  const QString folder = fileName.endsWith(QLatin1String(".directory"))
                             ? places_.desktopDirectories()
                             : places_.applications();
  return folder + QLatin1Char('/') + BaseName(fileName);
}

QString FreedesktopTools::mergedMenuPath(const QStringList& directoryFiles) const {
  const QString innermost =
      directoryFiles.isEmpty() ? QStringLiteral("tarvix") : BaseName(directoryFiles.last());
  return places_.mergedMenus() + QLatin1Char('/') + innermost.section(QLatin1Char('.'), 0, 0) +
         QStringLiteral(".menu");
}

DesktopToolStatus FreedesktopTools::installMenu(const QStringList& directoryFiles,
                                                const QStringList& entries) {
  // Written here rather than by xdg-desktop-menu, which also copies each entry into the
  // legacy ~/.gnome/apps and, for the machine, picks the first data folder it may write to.
  auto copy = [](const QString& from, const QString& to) {
    QFile in(from);
    return QDir().mkpath(QFileInfo(to).absolutePath()) && in.open(QIODevice::ReadOnly) &&
           DesktopFiles::writeReplacing(to, in.readAll());
  };
  QString menu = QStringLiteral(
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
      "<Menu>\n  <Name>Applications</Name>\n");
  QString indent = QStringLiteral("  ");
  for (const QString& file : directoryFiles) {
    if (!copy(file, menuFilePath(file)))
      return DesktopToolStatus::Failed;
    menu += indent + QStringLiteral("<Menu>\n") + indent + QStringLiteral("  <Name>") +
            BaseName(file).section(QLatin1Char('.'), 0, 0).toHtmlEscaped() +
            QStringLiteral("</Name>\n") + indent + QStringLiteral("  <Directory>") +
            BaseName(file).toHtmlEscaped() + QStringLiteral("</Directory>\n");
    indent += QStringLiteral("  ");
  }
  menu += indent + QStringLiteral("<Include>\n");
  for (const QString& file : entries) {
    if (!copy(file, menuFilePath(file)))
      return DesktopToolStatus::Failed;
    menu += indent + QStringLiteral("  <Filename>") + BaseName(file).toHtmlEscaped() +
            QStringLiteral("</Filename>\n");
  }
  menu += indent + QStringLiteral("</Include>\n");
  for (qsizetype i = 0; i < directoryFiles.size(); ++i) {
    indent.chop(2);
    menu += indent + QStringLiteral("</Menu>\n");
  }
  menu += QStringLiteral("</Menu>\n");
  const QString merged = mergedMenuPath(directoryFiles);
  return QDir().mkpath(places_.mergedMenus()) && DesktopFiles::writeReplacing(merged, menu.toUtf8())
             ? DesktopToolStatus::Ok
             : DesktopToolStatus::Failed;
}

void FreedesktopTools::removeEmptyPlaces() const {
  RemoveEmptyDesktopPlaces(places_);
}

void RemoveEmptyDesktopPlaces(const DesktopPlaces& places) {
  // What update-mime-database and the icon cache write.
  static const QStringList mimeCaches{QStringLiteral("XMLnamespaces"), QStringLiteral("aliases"),
                                      QStringLiteral("generic-icons"), QStringLiteral("globs"),
                                      QStringLiteral("globs2"),        QStringLiteral("icons"),
                                      QStringLiteral("magic"),         QStringLiteral("mime.cache"),
                                      QStringLiteral("subclasses"),    QStringLiteral("treemagic"),
                                      QStringLiteral("types"),         QStringLiteral("version")};
  const QString data = places.dataFolder;
  const QString config = places.configFolder;
  RemoveCacheTree(places.mimeFolder(), mimeCaches, data);
  // The applications folder is everyone's standard place: only its cache of nothing goes.
  const QString handlers = places.applications() + QStringLiteral("/mimeinfo.cache");
  if (QFileInfo(handlers).isFile() &&
      HoldsOnly(places.applications(), {QStringLiteral("mimeinfo.cache")}))
    QFile::remove(handlers);
  RemoveCacheTree(places.iconTheme(), {QStringLiteral("icon-theme.cache")}, data);
  RemoveCacheTree(places.desktopDirectories(), {}, data);
  RemoveCacheTree(places.mergedMenus(), {}, config);
}

DesktopToolStatus FreedesktopTools::refreshDesktopDatabase() {
  if (!QFileInfo(places_.applications()).isDir())
    return DesktopToolStatus::Ok;
  return run("update-desktop-database", {places_.applications()});
}

}  // namespace tvx
