/*
 * Tests the desktop integration routines in a sandbox whose system folders are isolated. Shortcut
 * files are written for the user or the machine, checked with desktop-file-validate, and read back
 * by two helpers: one takes an entry's value, the other splits an Exec value by the freedesktop
 * quoting rules. Other tests cover menu file ids and group directory files, replacement of planted
 * links, file type associations in mimeapps.list, the MIME and icon folders and the classes-root
 * records, the version text, and moving folders and replacing files. The fixture's program path
 * holds characters that an Exec value must quote.
 */
#include "setup/system_routines.h"
#include "setup/install_rules.h"

#include "platform/tests/test_env.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tvx::setup {
namespace {

// The arguments of an Exec value, read back by the freedesktop quoting rules.
QStringList execArguments(const QString& value) {
  // The first pass undoes the string escapes of an entry value: \s, \n and \t become a space, a
  // newline and a tab, any other escaped character stands for itself, and a lone trailing
  // backslash is kept.
  QString s;  // string escapes first
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const QChar n = value[++i];
      s += n == 's' ? QChar(' ') : n == 'n' ? QChar('\n') : n == 't' ? QChar('\t') : n;
    } else {
      s += value[i];
    }
  }
  QStringList args;
  QString cur;
  // quoted is true inside double quotes. any records that a quote opened the current argument, so
  // "" still yields an empty argument.
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (quoted) {
      // Inside quotes a backslash takes the next character literally, so \" gives " and \$ gives
      // $.
      if (c == '\\' && i + 1 < s.size())
        cur += s[++i];
      else if (c == '"')
        quoted = false;
      else
        cur += c;
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ' ') {
      // Runs of unquoted spaces produce no empty arguments, because cur and any are both empty
      // after the first space.
      if (any || !cur.isEmpty())
        args << cur;
      cur.clear();
      any = false;
    } else {
      cur += c;
    }
  }
  if (any || !cur.isEmpty())
    args << cur;
  // %% is the field-code escape for a literal percent, so the fixture's "100%" folder reads back
  // as written.
  for (QString& a : args)
    a.replace("%%", "%");
  return args;
}

// Returns the text after "key=" on the first line of the whole file that starts with it, whatever
// group that line is in, or an empty string when no line matches.
QString entryValue(const QString& file, const QString& key) {
  for (const QString& line : QString::fromUtf8(test::readFile(file)).split('\n'))
    if (line.startsWith(key + "="))
      return line.mid(key.size() + 1);
  return {};
}

// desktop-file-validate's verdict; empty when the file passes.
QString validate(const QString& file) {
  // Waits up to ten seconds. A nonzero exit code counts as a failure, and the process's output is
  // returned as the reason.
  QProcess p;
  p.start("desktop-file-validate", {file});
  p.waitForFinished(10000);
  return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll());
}

class SystemRoutinesTest : public ::testing::Test {
 protected:
  SystemRoutinesTest() {
    env.isolateSystemFolders();
    // The path holds a space, $HOME, backquotes and a percent sign. Each must be escaped in an
    // Exec value for the program path to read back unchanged.
    program = env.path("opt/Tarvix $HOME `id` 100%/tvxdesk");
    test::writeFile(program, "#!/bin/sh\n");
    // Read, write and execute for the owner only, so the shortcut code sees an executable program.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  test::TempEnv env;
  QString program;
};

TEST_F(SystemRoutinesTest, LinksInEveryPlaceAreValidAndNameTheRightProgram) {
  // Fails instead of skipping when the validator is absent, because every file created below is
  // checked with it.
  ASSERT_FALSE(QStandardPaths::findExecutable("desktop-file-validate").isEmpty());
  // The shared MIME database names the documents' icons.
  ::setenv("XDG_DATA_DIRS", (env.path("usr/share") + ":/usr/share").toLocal8Bit().constData(), 1);
  // User places: the desktop folder under home and the applications folder under
  // home/.local/share.
  const DesktopPlaces user = DesktopPlaces::forUser();
  QStringList created;
  ASSERT_TRUE(CreateShortcuts(
      created, ShortcutEntry("Tarvix CAD for Palm - Desktop", program, MainMenuCategories(program)),
      user, true, true));
  // The desktop copy keeps the display name as its file name. The menu copy gets a lowercase id
  // with the group prefix.
  EXPECT_EQ(created, (QStringList{env.path("home/Desktop/Tarvix CAD for Palm - Desktop.desktop"),
                                  env.path("home/.local/share/applications/"
                                           "tarvix-tarvix-cad-for-palm-desktop.desktop")}));
  const QString manual = env.path("opt/help/Manual Español.pdf");
  test::writeFile(manual, "%PDF");
  QStringList docs;
  // The slash in the name must not become a folder. As docs[0] shows, the slash and the ñ each
  // turn into a hyphen in the id.
  ASSERT_TRUE(CreateShortcuts(docs, ShortcutEntry("Manual/Español", manual, {kGroupCategory}), user,
                              false, true));
  created += docs;
  // Both special-folder links are appended last: the send-to link, then the desktop one. The
  // sendTo lookup below relies on this by taking the second-to-last entry.
  created << CreateSpecialFolderLink(kSendToFolder, program, "Tarvix CAD for Palm - Desktop (send)",
                                     user);
  created << CreateSpecialFolderLink(kDesktopFolder, program, "Another", user);
  // Every file, whatever place it went to, must validate and must carry both an Icon and a
  // Categories value.
  for (const QString& file : created) {
    EXPECT_EQ(validate(file), QString()) << file.toStdString();
    EXPECT_FALSE(entryValue(file, "Icon").isEmpty()) << file.toStdString();
    EXPECT_FALSE(entryValue(file, "Categories").isEmpty()) << file.toStdString();
  }
  EXPECT_EQ(execArguments(entryValue(created[0], "Exec")), QStringList{program});
  // The icon name comes from the program's file name, tvxdesk, with the group prefix added.
  EXPECT_EQ(entryValue(created[0], "Icon"), "tarvix-tvxdesk");
  EXPECT_EQ(entryValue(created[0], "Categories"), "Graphics;Engineering;");
  // A document opens through the desktop's opener, with its type's icon.
  EXPECT_TRUE(docs[0].endsWith("/tarvix-manual-espa-ol.desktop")) << docs[0].toStdString();
  EXPECT_EQ(entryValue(docs[0], "Type"), "Application");
  // A target that is not a program is opened through xdg-open. Exec must split into exactly two
  // arguments despite the space and the ñ in the path.
  EXPECT_EQ(execArguments(entryValue(docs[0], "Exec")), (QStringList{"xdg-open", manual}));
  EXPECT_EQ(entryValue(docs[0], "Icon"), "application-pdf");
  EXPECT_EQ(entryValue(docs[0], "Categories"), "X-Tarvix;");
  const QString sendTo = created[created.size() - 2];
  // The send-to link stays out of the menus and lists the drawing MIME types it accepts.
  EXPECT_EQ(entryValue(sendTo, "NoDisplay"), "true");
  EXPECT_EQ(entryValue(sendTo, "MimeType"),
            "image/vnd.dwg;image/vnd.dxf;application/x-tarvix-dwt;");
  // %F is the field code for a list of files. It survives execArguments because only %% is
  // collapsed.
  EXPECT_EQ(execArguments(entryValue(sendTo, "Exec")), (QStringList{program, "%F"}));

  // For the machine: no desktop link, the menus in the first shared data folder.
  created.clear();
  // Machine places have no desktop. Menus go under the first XDG_DATA_DIRS entry set above.
  const DesktopPlaces machine = DesktopPlaces::forMachine();
  ASSERT_TRUE(
      CreateShortcuts(created, ShortcutEntry("P", program, {"Graphics"}), machine, true, true));
  // Only the menu file in usr/share/applications is reported, and nothing reaches the user's
  // desktop.
  EXPECT_EQ(created, QStringList{env.path("usr/share/applications/tarvix-p.desktop")});
  // An empty path means no link was made for the machine's desktop.
  EXPECT_EQ(CreateSpecialFolderLink(kDesktopFolder, program, "Another", machine), QString());
  EXPECT_FALSE(QFileInfo::exists(env.path("home/Desktop/P.desktop")));
}

TEST_F(SystemRoutinesTest, MenuFileNamesAndGroupDirectories) {
  // Each name maps to a lowercase id in which runs of other characters become one hyphen and
  // leading or trailing ones are dropped. So "../../x" gives tarvix-x, and an empty name gives the
  // bare prefix.
  const std::pair<const char*, const char*> ids[] = {
      {"Tarvix CAD for Palm - Desktop", "tarvix-tarvix-cad-for-palm-desktop.desktop"},
      {"Manual (Português)", "tarvix-manual-portugu-s.desktop"},
      {"../../x", "tarvix-x.desktop"},
      {"", "tarvix.desktop"},
  };
  for (const auto& [name, id] : ids)
    EXPECT_EQ(MenuFileId(name, ".desktop"), id) << name;
  // A 300-character name is cut, so the id stays at most 140 characters long.
  EXPECT_LE(MenuFileId(QString(300, 'a'), ".desktop").size(), 140);

  // The backslash-separated group yields one .directory file per level, each id built from the
  // levels so far: tarvix-tarvix, then tarvix-tarvix-tarvix-cad-for-palm.
  const QStringList dirs =
      WriteGroupDirectories(env.path("menu"), "Tarvix\\Tarvix CAD for Palm", "tarvix-tvxdesk");
  ASSERT_EQ(dirs, (QStringList{env.path("menu/tarvix-tarvix.directory"),
                               env.path("menu/tarvix-tarvix-tarvix-cad-for-palm.directory")}));
  for (const QString& file : dirs)
    EXPECT_EQ(validate(file), QString()) << file.toStdString();
  EXPECT_EQ(entryValue(dirs[1], "Name"), "Tarvix CAD for Palm");
  EXPECT_EQ(entryValue(dirs[1], "Type"), "Directory");
  // A plain file where a parent folder must go makes folder creation fail. The result is then an
  // empty list, not a partial one.
  test::writeFile(env.path("blocked"), "a file where the folder would go");
  EXPECT_TRUE(WriteGroupDirectories(env.path("blocked/menu"), "G", "i").isEmpty());
}

TEST_F(SystemRoutinesTest, AnUnwritablePlaceIsReportedAndNotListedAndLinksAreReplaced) {
  const DesktopPlaces user = DesktopPlaces::forUser();
  // A file where the desktop folder should be stops root too.
  test::writeFile(env.path("home/Desktop"), "not a folder");
  // created is filled even when the call fails, but only with the files that were actually
  // written.
  QStringList created;
  // The call reports failure because the desktop copy could not be written, yet the menu file it
  // did write is still listed.
  EXPECT_FALSE(
      CreateShortcuts(created, ShortcutEntry("P", program, {"Graphics"}), user, true, true));
  EXPECT_EQ(created, QStringList{env.path("home/.local/share/applications/tarvix-p.desktop")});
  // A link planted at the link's path is replaced, its target untouched.
  test::writeFile(env.path("victim"), "keep");
  const QString link = env.path("home/.local/share/applications/tarvix-q.desktop");
  // Plants a symbolic link at the exact path the Q shortcut will take.
  ASSERT_TRUE(QFile::link(env.path("victim"), link));
  created.clear();
  EXPECT_TRUE(
      CreateShortcuts(created, ShortcutEntry("Q", program, {"Graphics"}), user, false, true));
  // The victim keeps its contents, so the shortcut is not written through the link, and the link
  // itself gives way to a regular file.
  EXPECT_EQ(test::readFile(env.path("victim")), "keep");
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(test::readFile(link).startsWith("[Desktop Entry]"));
}

TEST_F(SystemRoutinesTest, AssociationsKeepOrReplaceDefaultsAndOtherLines) {
  // The shared MIME database stays readable behind our own first data folder.
  ::setenv("XDG_DATA_DIRS", (env.path("usr/share") + ":/usr/share").toLocal8Bit().constData(), 1);
  // Seeds an unrelated added association, another program's DXF default and an unrelated default,
  // to check which lines the registration keeps.
  test::writeFile(
      env.path("home/.config/mimeapps.list"),
      "[Added Associations]\ntext/plain=editor.desktop;\n"
      "[Default Applications]\nimage/vnd.dxf=othercad.desktop\ntext/html=web.desktop\n");
  // Associations writes through these two objects. The classes-root records are read back from
  // this same settings store below.
  SettingsStore settings;
  ProcessControl processes;
  Associations assoc(settings, processes);
  const QString icon = env.path("opt/dxf_icon.png");
  // A real 32x32 PNG, because the icon is scaled into every theme size.
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(icon, "PNG"));
  // Mode 0 and another program's default: left alone.
  const AssocRule dxf0 = ParseAssocRule(".DXF", "dxf_icon.png;0");
  // Reads the current DXF handler from mimeapps.list; here it is the other program's desktop id.
  const QString present = GetFileTypeCommand(assoc, ".DXF");
  EXPECT_EQ(present, "othercad.desktop");
  EXPECT_FALSE(AssociationWanted(dxf0, present));
  // Mode 1 replaces it; ours for DWT gets its own MIME type.
  ASSERT_EQ(RegisterFileType(assoc, "DXF", program, icon), AssociationStatus::Ok);
  ASSERT_EQ(RegisterFileType(assoc, "DWT", program, icon), AssociationStatus::Ok);
  // Mode 1 takes over another program's default, mode 0 takes a type nobody claims, and mode 2
  // declines even an unclaimed type.
  EXPECT_TRUE(AssociationWanted(ParseAssocRule(".DXF", "i;1"), "othercad.desktop"));
  EXPECT_TRUE(AssociationWanted(ParseAssocRule(".DWG", "i;0"), ""));
  EXPECT_FALSE(AssociationWanted(ParseAssocRule(".DWG", "i;2"), ""));
  const IniFile list(env.path("home/.config/mimeapps.list"), IniEncoding::Utf8);
  EXPECT_EQ(list.readString("Default Applications", "image/vnd.dxf", ""), "tarvix-dxffile.desktop");
  EXPECT_EQ(list.readString("Default Applications", "application/x-tarvix-dwt", ""),
            "tarvix-dwtfile.desktop");
  // Lines for other types, in both groups, survive the rewrite unchanged.
  EXPECT_EQ(list.readString("Default Applications", "text/html", ""), "web.desktop");
  EXPECT_EQ(list.readString("Added Associations", "text/plain", ""), "editor.desktop;");
  // The classes-root records as the file-type registration writes them.
  EXPECT_EQ(settings.readText(SettingsRoot::ClassesRoot, ".DXF", "", ""), "DXFfile");
  EXPECT_EQ(settings.readText(SettingsRoot::ClassesRoot, "DXFfile\\DefaultIcon", "", ""), icon);
  EXPECT_EQ(settings.readText(SettingsRoot::ClassesRoot, "DXFfile\\shell\\open\\command", "", ""),
            "\"" + program + "\" \"%1\"");
  // Once registered, the lookup resolves to the program path instead of a desktop id.
  EXPECT_EQ(GetFileTypeCommand(assoc, ".DXF"), program);
  const QString handler = env.path("home/.local/share/applications/tarvix-dxffile.desktop");
  EXPECT_EQ(validate(handler), QString());
  EXPECT_EQ(execArguments(entryValue(handler, "Exec")), (QStringList{program, "%F"}));
  // Each type's package and its icon in the theme, at every size; the caches rebuilt.
  for (const char* ext : {"dxf", "dwt"}) {
    // One XML package per type in the user's mime/packages folder.
    EXPECT_TRUE(QFile::exists(env.path("home/.local/share/mime/packages/tarvix-%1.xml").arg(ext)));
    // Each installed icon is scaled to its square size, for example 48x48 for size 48.
    for (const int size : FreedesktopTools::iconSizes()) {
      const QImage installed(
          env.path("home/.local/share/icons/hicolor/%1x%1/mimetypes/tarvix-%2.png")
              .arg(size)
              .arg(ext));
      EXPECT_EQ(installed.size(), QSize(size, size)) << ext << " " << size;
    }
  }
  // The rebuilt icons file lists the new type's icon name.
  EXPECT_TRUE(test::readFile(env.path("home/.local/share/mime/icons")).contains("tarvix-dxf"));
  // DXF's recorded files are two, plus one icon for each theme size, and every one of them exists
  // on disk.
  EXPECT_EQ(assoc.filesOf("DXF").size(), 2 + 2 * FreedesktopTools::iconSizes().size());
  for (const QString& file : assoc.filesOf("DXF"))
    EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
  // What the freedesktop tools answer for a drawing, with these folders.
  const QString drawing = env.path("plan.dxf");
  test::writeFile(drawing, "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n");
  QProcess query;
  // xdg-mime is asked for the default of the MIME type and must find the handler written under the
  // sandboxed data folders.
  query.start("xdg-mime", {"query", "default", "image/vnd.dxf"});
  ASSERT_TRUE(query.waitForFinished(20000));
  EXPECT_EQ(QString::fromUtf8(query.readAllStandardOutput()).trimmed(), "tarvix-dxffile.desktop");
  // A name holding a path is refused as invalid.
  EXPECT_EQ(RegisterFileType(assoc, "../x", program, icon), AssociationStatus::InvalidName);

  // Undone: the files, our defaults, and the folders that held nothing else.
  EXPECT_EQ(assoc.unregisterFileType(".DXF"), AssociationStatus::Ok);
  // Each type is undone separately by its dotted extension.
  EXPECT_EQ(assoc.unregisterFileType(".DWT"), AssociationStatus::Ok);
  // Every file recorded for either type is gone after unregistering.
  for (const char* ext : {"DXF", "DWT"})
    for (const QString& file : assoc.filesOf(ext))
      EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
  // The mime and icons folders and the applications cache held only this registration's files, so
  // they are removed entirely.
  for (const char* folder : {"mime", "icons", "applications/mimeinfo.cache"})
    EXPECT_FALSE(QFileInfo::exists(env.path("home/.local/share/") + folder)) << folder;
  const IniFile after(env.path("home/.config/mimeapps.list"), IniEncoding::Utf8);
  // Our DXF default is dropped without restoring the other program's, while the unrelated default
  // stays.
  EXPECT_EQ(after.readString("Default Applications", "image/vnd.dxf", ""), "");
  EXPECT_EQ(after.readString("Default Applications", "text/html", ""), "web.desktop");
}

TEST(WindowsVersionTextTest, FormatsBothFamiliesAndNothingElse) {
  // Outside Windows, the live query returns an empty text.
  EXPECT_EQ(GetWindowsVersionText(), "");
  SystemVersionInfo me{1, 4, 90, 0x04A00BB8u, " ", false, 0, 0};
  // A service text of only spaces adds nothing, and no space separates the edition name from the
  // build word.
  EXPECT_EQ(FormatWindowsVersion(me),
            QString::fromUtf8("Microsoft Windows Millennium EditionCompilação: 3000"));
  // For this release, a service text containing A adds SE to the name.
  SystemVersionInfo se{1, 4, 10, 2222, " A ", false, 0, 0};
  EXPECT_TRUE(FormatWindowsVersion(se).startsWith("Microsoft Windows 98 SE"));
  SystemVersionInfo xp{2, 5, 1, 2600, "Service Pack 2", true, 1, 0};
  EXPECT_EQ(FormatWindowsVersion(xp),
            QString::fromUtf8("Microsoft Windows XP Professional Service Pack 2 Compilação: 2600"));
  SystemVersionInfo vista{2, 6, 0, 6000, "", true, 1, 0x0200};
  // Here only the edition text and the build appear, with two spaces where the empty service text
  // would go.
  EXPECT_EQ(FormatWindowsVersion(vista), QString::fromUtf8("Home Edition  Compilação: 6000"));
  SystemVersionInfo nt4{2, 4, 0, 1381, "Service Pack 6", true, 3, 0x0002};
  // Version 4.0 puts "Versão 4.0" directly against the edition, again with no space between them.
  EXPECT_EQ(FormatWindowsVersion(nt4),
            QString::fromUtf8("Microsoft Windows NT Versão 4.0Advanced Server Service Pack 6 "
                              "Compilação: 1381"));
}

TEST(FolderRoutinesTest, LongNamesMovesAndReplacements) {
  test::TempEnv env;
  QDir().mkpath(env.path("Program Files/Tarvix"));
  // The existing folder's real letter case is returned for a differently cased path, while a file
  // or a missing path yields an empty string.
  EXPECT_EQ(ExpandLongPathName(env.path("program files/TARVIX")), env.path("Program Files/Tarvix"));
  test::writeFile(env.path("file.txt"), "x");
  EXPECT_EQ(ExpandLongPathName(env.path("file.txt")), "");
  EXPECT_EQ(ExpandLongPathName(env.path("missing")), "");

  // Creates every missing level of the path.
  CreateFolderPath(env.path("a/b/c"));
  EXPECT_TRUE(QFileInfo(env.path("a/b/c")).isDir());

  // A tree with a link to a folder outside: the link moves as a link, the outside stays.
  test::writeFile(env.path("outside/secret"), "s");
  test::writeFile(env.path("src/Skin/one/skin.ini"), "new");
  test::writeFile(env.path("src/Skin/top.txt"), "top");
  // A symbolic link inside the moved tree points to a folder outside it.
  ASSERT_TRUE(QFile::link(env.path("outside"), env.path("src/Skin/link")));
  test::writeFile(env.path("dst/Skin/one/skin.ini"), "old");
  // The destination's existing file is overwritten, the link is recreated as a link instead of
  // being followed, and the source tree is removed.
  EXPECT_TRUE(MoveFolderTree(env.path("src/Skin"), env.path("dst/Skin")));
  EXPECT_EQ(test::readFile(env.path("dst/Skin/one/skin.ini")), "new");
  EXPECT_EQ(test::readFile(env.path("dst/Skin/top.txt")), "top");
  EXPECT_TRUE(QFileInfo(env.path("dst/Skin/link")).isSymLink());
  EXPECT_EQ(test::readFile(env.path("outside/secret")), "s");
  EXPECT_FALSE(QFileInfo::exists(env.path("src/Skin")));
  // A missing source counts as success, with nothing moved.
  EXPECT_TRUE(MoveFolderTree(env.path("src/none"), env.path("dst/none")));

  // A failed replacement keeps both files: a folder in the target's place stops root too.
  test::writeFile(env.path("r/new"), "n");
  QDir().mkpath(env.path("r/target/inner"));
  // A non-empty folder at the target makes the replacement fail, and both the new file and the
  // folder remain.
  EXPECT_FALSE(ReplaceFile(env.path("r/new"), env.path("r/target")));
  EXPECT_EQ(test::readFile(env.path("r/new")), "n");
  EXPECT_TRUE(QFileInfo(env.path("r/target/inner")).isDir());
  test::writeFile(env.path("r/old"), "o");
  // A regular target takes the new file's contents, and the new file no longer exists afterwards.
  EXPECT_TRUE(ReplaceFile(env.path("r/new"), env.path("r/old")));
  EXPECT_EQ(test::readFile(env.path("r/old")), "n");
  EXPECT_FALSE(QFile::exists(env.path("r/new")));
}

}  // namespace
}  // namespace tvx::setup
