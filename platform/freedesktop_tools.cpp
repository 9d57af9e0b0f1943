/*
 * Installs icons, mime packages and menus into one set of XDG folders and reruns the freedesktop
 * cache tools over them. Every file is written with WritePlaceFile for the effective user captured
 * at construction. Every tool run goes through refresh, which first judges the target folder with
 * OpenTrustedFolder and then passes the resolved folder to the tool through ProcessControl.
 * RemoveEmptyDesktopPlaces hands each of these places to RemoveCacheTree with the cache names it
 * may remove.
 */
#include "platform/freedesktop_tools.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace tvx {
namespace {

// The tools rebuild caches of whole folders: more than the usual four seconds.
constexpr int kToolWaitMs = 30000;

QString BaseName(const QString& path) {
  return QFileInfo(path).fileName();
}

}  // namespace

// The effective user is read once here and used for every folder check and write afterwards.
FreedesktopTools::FreedesktopTools(ProcessControl& processes, DesktopPlaces places)
    : processes_(processes), places_(std::move(places)), user_(::geteuid()) {}

const QList<int>& FreedesktopTools::iconSizes() {
  // Pixel sizes, each naming one square folder such as 48x48 under the icon theme.
  static const QList<int> sizes{16, 22, 24, 32, 48, 64, 128};
  return sizes;
}

DesktopToolStatus FreedesktopTools::run(const char* tool, const QStringList& args) {
  // The tool is looked up by name on the executable search path; if none is found, Missing is
  // returned without starting anything.
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
  if (program.isEmpty())
    return DesktopToolStatus::Missing;
  // runAndWait answers 0 only for a program that ended well: it was found just now.
  return processes_.runAndWait(program, args, kToolWaitMs) == 0 ? DesktopToolStatus::Ok
                                                                : DesktopToolStatus::Failed;
}

DesktopToolResult FreedesktopTools::refresh(const char* tool, QStringList args,
                                            const QString& folder) {
  // A folder that does not exist has no cache to rebuild, so the tool is skipped and Ok is
  // returned with no message.
  const TrustedFolder place = OpenTrustedFolder(folder, user_);
  if (place.verdict == FolderTrust::Missing)
    return {DesktopToolStatus::Ok, {}};
  // Any verdict other than an accepted one refuses the run and names the folder in the message.
  if (!place.ok())
    return {DesktopToolStatus::Refused,
            QLatin1String(tool) + QStringLiteral(" not run: the folder is not one to act in: ") +
                folder};
  // The tools write their caches by path: the real one, whose every folder was just judged.
  const DesktopToolStatus ran = run(tool, args << place.folder);
  // A missing tool passes through as Missing with an empty message; only Failed carries text.
  if (ran == DesktopToolStatus::Failed)
    return {ran, QLatin1String(tool) + QStringLiteral(" failed over ") + folder};
  return {ran, {}};
}

QString FreedesktopTools::iconPath(const QString& context, int size, const QString& name) const {
  // Example: context apps, size 48 and name viewer give <theme>/48x48/apps/viewer.png.
  return places_.iconTheme() + QStringLiteral("/%1x%1/").arg(size) + context + QLatin1Char('/') +
         name + QStringLiteral(".png");
}

QStringList FreedesktopTools::iconFiles(const QString& context, int size,
                                        const QString& name) const {
  QStringList files{iconPath(context, size, name)};
  // Mime-type icons are also written under a gnome-mime- prefixed name, so mimetypes/x gives two
  // files.
  if (context == QLatin1String("mimetypes"))
    files << iconPath(context, size, QStringLiteral("gnome-mime-") + name);
  return files;
}

PlaceFileResult FreedesktopTools::installIcon(const QImage& picture, const QString& context,
                                              int size, const QString& name) {
  QByteArray png;
  QBuffer buffer(&png);
  // The picture is scaled to fit within size by size, keeping its aspect ratio, and encoded to PNG
  // in memory before any file is touched.
  if (!buffer.open(QIODevice::WriteOnly) ||
      !picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
           .save(&buffer, "PNG"))
    return {PlaceFileStatus::Failed, QStringLiteral("the icon cannot be made: ") + name};
  // Writing stops at the first failure and returns it; files already written stay.
  for (const QString& file : iconFiles(context, size, name)) {
    const PlaceFileResult written = WritePlaceFile(file, png, user_);
    if (!written.ok())
      return written;
  }
  return {PlaceFileStatus::Ok, {}};
}

DesktopToolResult FreedesktopTools::refreshIcons() {
  // -t: a theme folder of the user's own holds no index.theme.
  return refresh("gtk-update-icon-cache",
                 {QStringLiteral("-f"), QStringLiteral("-t"), QStringLiteral("-q")},
                 places_.iconTheme());
}

QString FreedesktopTools::mimePackagePath(const QString& fileName) const {
  return places_.mimePackages() + QLatin1Char('/') + fileName;
}

PlaceFileResult FreedesktopTools::installMimePackage(const QString& fileName,
                                                     const QByteArray& xml) {
  return WritePlaceFile(places_.mimePackages(), fileName, xml, user_);
}

DesktopToolResult FreedesktopTools::refreshMimeDatabase() {
  return refresh("update-mime-database", {}, places_.mimeFolder());
}

QString FreedesktopTools::menuFilePath(const QString& fileName) const {
  // Names ending in .directory go to desktop-directories and all others to applications; only the
  // base name is kept, so the source folder never enters the target path.
  const QString folder = fileName.endsWith(QLatin1String(".directory"))
                             ? places_.desktopDirectories()
                             : places_.applications();
  return folder + QLatin1Char('/') + BaseName(fileName);
}

QString FreedesktopTools::mergedMenuPath(const QStringList& directoryFiles) const {
  // The menu is named after the innermost directory file, cut at its first dot: a.b.directory
  // gives a.menu. With no directory files, a fixed name is used.
  const QString innermost =
      directoryFiles.isEmpty() ? QStringLiteral("tarvix") : BaseName(directoryFiles.last());
  return places_.mergedMenus() + QLatin1Char('/') + innermost.section(QLatin1Char('.'), 0, 0) +
         QStringLiteral(".menu");
}

PlaceFileResult FreedesktopTools::installMenu(const QStringList& directoryFiles,
                                              const QStringList& entries) {
  // Written here rather than by xdg-desktop-menu, which also copies each entry into the
  // legacy ~/.gnome/apps and, for the machine, picks the first data folder it may write to.
  auto copy = [this](const QString& from) -> PlaceFileResult {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
      return {PlaceFileStatus::Failed, QStringLiteral("cannot be read: ") + from};
    return WritePlaceFile(menuFilePath(from), in.readAll(), user_);
  };
  QString menu = QStringLiteral(
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
      "<Menu>\n  <Name>Applications</Name>\n");
  QString indent = QStringLiteral("  ");
  // Each directory file opens one nested Menu two spaces deeper, so the last one is innermost and
  // holds the entries.
  for (const QString& file : directoryFiles) {
    if (const PlaceFileResult copied = copy(file); !copied.ok())
      return copied;
    menu += indent + QStringLiteral("<Menu>\n") + indent + QStringLiteral("  <Name>") +
            BaseName(file).section(QLatin1Char('.'), 0, 0).toHtmlEscaped() +
            QStringLiteral("</Name>\n") + indent + QStringLiteral("  <Directory>") +
            BaseName(file).toHtmlEscaped() + QStringLiteral("</Directory>\n");
    indent += QStringLiteral("  ");
  }
  // With directory files A and B, every entry is listed inside Applications, A, B; with none,
  // directly inside Applications.
  menu += indent + QStringLiteral("<Include>\n");
  for (const QString& file : entries) {
    if (const PlaceFileResult copied = copy(file); !copied.ok())
      return copied;
    menu += indent + QStringLiteral("  <Filename>") + BaseName(file).toHtmlEscaped() +
            QStringLiteral("</Filename>\n");
  }
  menu += indent + QStringLiteral("</Include>\n");
  // One close per directory file, chopping the indent back two spaces per level.
  for (qsizetype i = 0; i < directoryFiles.size(); ++i) {
    indent.chop(2);
    menu += indent + QStringLiteral("</Menu>\n");
  }
  menu += QStringLiteral("</Menu>\n");
  // The merged menu is written only after every copy has succeeded; a failed copy returns early
  // and leaves earlier copies in place.
  return WritePlaceFile(mergedMenuPath(directoryFiles), menu.toUtf8(), user_);
}

DesktopToolResult FreedesktopTools::refreshDesktopDatabase() {
  return refresh("update-desktop-database", {}, places_.applications());
}

QStringList RemoveEmptyDesktopPlaces(const DesktopPlaces& places) {
  // What update-mime-database and the icon cache write.
  static const QStringList mimeCaches{QStringLiteral("XMLnamespaces"), QStringLiteral("aliases"),
                                      QStringLiteral("generic-icons"), QStringLiteral("globs"),
                                      QStringLiteral("globs2"),        QStringLiteral("icons"),
                                      QStringLiteral("magic"),         QStringLiteral("mime.cache"),
                                      QStringLiteral("subclasses"),    QStringLiteral("treemagic"),
                                      QStringLiteral("types"),         QStringLiteral("version")};
  // Each call gets its place, the cache file names it may remove, the XDG root folder it lies
  // under and the effective user; what each call returns is collected into one list.
  const uid_t user = ::geteuid();
  const QString data = places.dataFolder;
  const QString config = places.configFolder;
  QStringList left = RemoveCacheTree(places.mimeFolder(), mimeCaches, data, user);
  // The applications folder is everyone's standard place: only its cache of nothing goes.
  left << RemoveCacheTree(places.applications(), {QStringLiteral("mimeinfo.cache")}, data, user,
                          CacheFolder::Keep);
  left << RemoveCacheTree(places.iconTheme(), {QStringLiteral("icon-theme.cache")}, data, user);
  left << RemoveCacheTree(places.desktopDirectories(), {}, data, user);
  left << RemoveCacheTree(places.mergedMenus(), {}, config, user);
  return left;
}

}  // namespace tvx
