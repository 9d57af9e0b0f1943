#include "setup/system_routines.h"
#include "setup/install_rules.h"

#include "platform/tests/test_env.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tvx::setup {
namespace {

// The arguments of an Exec value, read back by the freedesktop quoting rules.
QStringList execArguments(const QString& value) {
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
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (quoted) {
      if (c == '\\' && i + 1 < s.size())
        cur += s[++i];
      else if (c == '"')
        quoted = false;
      else
        cur += c;
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ' ') {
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
  for (QString& a : args)
    a.replace("%%", "%");
  return args;
}

QString entryValue(const QString& file, const QString& key) {
  for (const QString& line : QString::fromUtf8(test::readFile(file)).split('\n'))
    if (line.startsWith(key + "="))
      return line.mid(key.size() + 1);
  return {};
}

// desktop-file-validate's verdict; empty when the file passes.
QString validate(const QString& file) {
  QProcess p;
  p.start("desktop-file-validate", {file});
  p.waitForFinished(10000);
  return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll());
}

class SystemRoutinesTest : public ::testing::Test {
 protected:
  SystemRoutinesTest() {
    env.isolateSystemFolders();
    program = env.path("opt/Tarvix $HOME `id` 100%/tvxdesk");
    test::writeFile(program, "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  test::TempEnv env;
  QString program;
};

TEST_F(SystemRoutinesTest, LinksInEveryPlaceAreValidAndNameTheRightProgram) {
  ASSERT_FALSE(QStandardPaths::findExecutable("desktop-file-validate").isEmpty());
  QStringList created;
  ASSERT_TRUE(CreateShortcuts(created, program, "Tarvix\\Tarvix CAD for Palm",
                              "Tarvix CAD for Palm - Desktop", true, true, true));
  const QString name = "Tarvix CAD for Palm - Desktop.desktop";
  EXPECT_EQ(created, (QStringList{env.path("home/Desktop/") + name,
                                  env.path("home/.local/share/applications/") + name,
                                  env.path("home/.local/share/applications/Tarvix/"
                                           "Tarvix CAD for Palm/") +
                                      name}));
  const QString manual = env.path("opt/help/Manual Español.pdf");
  test::writeFile(manual, "%PDF");
  QStringList docs;
  ASSERT_TRUE(CreateShortcuts(docs, manual, "Tarvix", "Manual/Español", false, true, false));
  created += docs;
  created << CreateSpecialFolderLink(kSendToFolder, program,
                                     "Tarvix CAD for Palm - Desktop (send)");
  created << CreateSpecialFolderLink(kDesktopFolder, program, "Another");
  for (const QString& file : created) {
    EXPECT_EQ(validate(file), QString()) << file.toStdString();
  }
  EXPECT_EQ(execArguments(entryValue(created[0], "Exec")), QStringList{program});
  EXPECT_TRUE(docs[0].endsWith("/Manual_Español.desktop"));
  EXPECT_EQ(entryValue(docs[0], "Type"), "Link");
  const QString sendTo = created[created.size() - 2];
  EXPECT_EQ(entryValue(sendTo, "NoDisplay"), "true");
  EXPECT_EQ(entryValue(sendTo, "MimeType"),
            "image/vnd.dwg;image/vnd.dxf;application/x-tarvix-dwt;");
  EXPECT_EQ(execArguments(entryValue(sendTo, "Exec")), (QStringList{program, "%F"}));
}

TEST_F(SystemRoutinesTest, AnUnwritablePlaceIsReportedAndNotListedAndLinksAreReplaced) {
  // A file where the desktop folder should be stops root too.
  test::writeFile(env.path("home/Desktop"), "not a folder");
  QStringList created;
  EXPECT_FALSE(CreateShortcuts(created, program, "G", "P", true, true, false));
  EXPECT_EQ(created, QStringList{env.path("home/.local/share/applications/P.desktop")});
  // A link planted at the link's path is replaced, its target untouched.
  test::writeFile(env.path("victim"), "keep");
  const QString link = env.path("home/.local/share/applications/Q.desktop");
  ASSERT_TRUE(QFile::link(env.path("victim"), link));
  created.clear();
  EXPECT_TRUE(CreateShortcuts(created, program, "G", "Q", false, true, false));
  EXPECT_EQ(test::readFile(env.path("victim")), "keep");
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(test::readFile(link).startsWith("[Desktop Entry]"));
  // Group parts cannot climb out of the start menu.
  created.clear();
  EXPECT_TRUE(CreateShortcuts(created, program, "..\\..\\..\\x", "R", false, false, true));
  EXPECT_EQ(created, QStringList{env.path("home/.local/share/applications/x/R.desktop")});
}

TEST_F(SystemRoutinesTest, AssociationsKeepOrReplaceDefaultsAndOtherLines) {
  // The shared MIME database stays readable behind our own first data folder.
  ::setenv("XDG_DATA_DIRS", (env.path("usr/share") + ":/usr/share").toLocal8Bit().constData(), 1);
  test::writeFile(
      env.path("home/.config/mimeapps.list"),
      "[Added Associations]\ntext/plain=editor.desktop;\n"
      "[Default Applications]\nimage/vnd.dxf=othercad.desktop\ntext/html=web.desktop\n");
  SettingsStore settings;
  FakeProcessControl processes;
  Associations assoc(settings, processes);
  const QString icon = env.path("opt/dxf_icon.ico");
  // Mode 0 and another program's default: left alone.
  const AssocRule dxf0 = ParseAssocRule(".DXF", "dxf_icon.ico;0");
  const QString present = GetFileTypeCommand(assoc, ".DXF");
  EXPECT_EQ(present, "othercad.desktop");
  EXPECT_FALSE(AssociationWanted(dxf0, present));
  // Mode 1 replaces it; ours for DWT gets its own MIME type.
  ASSERT_EQ(RegisterFileType(assoc, "DXF", program, icon), AssociationStatus::Ok);
  ASSERT_EQ(RegisterFileType(assoc, "DWT", program, icon), AssociationStatus::Ok);
  EXPECT_TRUE(AssociationWanted(ParseAssocRule(".DXF", "i;1"), "othercad.desktop"));
  EXPECT_TRUE(AssociationWanted(ParseAssocRule(".DWG", "i;0"), ""));
  EXPECT_FALSE(AssociationWanted(ParseAssocRule(".DWG", "i;2"), ""));
  const IniFile list(env.path("home/.config/mimeapps.list"), IniEncoding::Utf8);
  EXPECT_EQ(list.readString("Default Applications", "image/vnd.dxf", ""), "tarvix-dxffile.desktop");
  EXPECT_EQ(list.readString("Default Applications", "application/x-tarvix-dwt", ""),
            "tarvix-dwtfile.desktop");
  EXPECT_EQ(list.readString("Default Applications", "text/html", ""), "web.desktop");
  EXPECT_EQ(list.readString("Added Associations", "text/plain", ""), "editor.desktop;");
  // The classes-root records as the file-type registration writes them.
  EXPECT_EQ(settings.readText(SettingsRoot::ClassesRoot, ".DXF", "", ""), "DXFfile");
  EXPECT_EQ(settings.readText(SettingsRoot::ClassesRoot, "DXFfile\\DefaultIcon", "", ""), icon);
  EXPECT_EQ(settings.readText(SettingsRoot::ClassesRoot, "DXFfile\\shell\\open\\command", "", ""),
            "\"" + program + "\" \"%1\"");
  EXPECT_EQ(GetFileTypeCommand(assoc, ".DXF"), program);
  const QString handler = env.path("home/.local/share/applications/tarvix-dxffile.desktop");
  EXPECT_EQ(validate(handler), QString());
  EXPECT_EQ(execArguments(entryValue(handler, "Exec")), (QStringList{program, "%F"}));
  EXPECT_TRUE(QFile::exists(env.path("home/.local/share/mime/packages/tarvix-dwt.xml")));
  EXPECT_EQ(RegisterFileType(assoc, "../x", program, icon), AssociationStatus::InvalidName);
}

TEST(WindowsVersionTextTest, FormatsBothFamiliesAndNothingElse) {
  EXPECT_EQ(GetWindowsVersionText(), "");
  SystemVersionInfo me{1, 4, 90, 0x04A00BB8u, " ", false, 0, 0};
  EXPECT_EQ(FormatWindowsVersion(me),
            QString::fromUtf8("Microsoft Windows Millennium EditionCompilação: 3000"));
  SystemVersionInfo se{1, 4, 10, 2222, " A ", false, 0, 0};
  EXPECT_TRUE(FormatWindowsVersion(se).startsWith("Microsoft Windows 98 SE"));
  SystemVersionInfo xp{2, 5, 1, 2600, "Service Pack 2", true, 1, 0};
  EXPECT_EQ(FormatWindowsVersion(xp),
            QString::fromUtf8("Microsoft Windows XP Professional Service Pack 2 Compilação: 2600"));
  SystemVersionInfo vista{2, 6, 0, 6000, "", true, 1, 0x0200};
  EXPECT_EQ(FormatWindowsVersion(vista), QString::fromUtf8("Home Edition  Compilação: 6000"));
  SystemVersionInfo nt4{2, 4, 0, 1381, "Service Pack 6", true, 3, 0x0002};
  EXPECT_EQ(FormatWindowsVersion(nt4),
            QString::fromUtf8("Microsoft Windows NT Versão 4.0Advanced Server Service Pack 6 "
                              "Compilação: 1381"));
}

TEST(FolderRoutinesTest, LongNamesMovesAndReplacements) {
  test::TempEnv env;
  QDir().mkpath(env.path("Program Files/Tarvix"));
  EXPECT_EQ(ExpandLongPathName(env.path("program files/TARVIX")), env.path("Program Files/Tarvix"));
  test::writeFile(env.path("file.txt"), "x");
  EXPECT_EQ(ExpandLongPathName(env.path("file.txt")), "");
  EXPECT_EQ(ExpandLongPathName(env.path("missing")), "");

  CreateFolderPath(env.path("a/b/c"));
  EXPECT_TRUE(QFileInfo(env.path("a/b/c")).isDir());

  // A tree with a link to a folder outside: the link moves as a link, the outside stays.
  test::writeFile(env.path("outside/secret"), "s");
  test::writeFile(env.path("src/Skin/one/skin.ini"), "new");
  test::writeFile(env.path("src/Skin/top.txt"), "top");
  ASSERT_TRUE(QFile::link(env.path("outside"), env.path("src/Skin/link")));
  test::writeFile(env.path("dst/Skin/one/skin.ini"), "old");
  EXPECT_TRUE(MoveFolderTree(env.path("src/Skin"), env.path("dst/Skin")));
  EXPECT_EQ(test::readFile(env.path("dst/Skin/one/skin.ini")), "new");
  EXPECT_EQ(test::readFile(env.path("dst/Skin/top.txt")), "top");
  EXPECT_TRUE(QFileInfo(env.path("dst/Skin/link")).isSymLink());
  EXPECT_EQ(test::readFile(env.path("outside/secret")), "s");
  EXPECT_FALSE(QFileInfo::exists(env.path("src/Skin")));
  EXPECT_TRUE(MoveFolderTree(env.path("src/none"), env.path("dst/none")));

  // A failed replacement keeps both files: a folder in the target's place stops root too.
  test::writeFile(env.path("r/new"), "n");
  QDir().mkpath(env.path("r/target/inner"));
  EXPECT_FALSE(ReplaceFile(env.path("r/new"), env.path("r/target")));
  EXPECT_EQ(test::readFile(env.path("r/new")), "n");
  EXPECT_TRUE(QFileInfo(env.path("r/target/inner")).isDir());
  test::writeFile(env.path("r/old"), "o");
  EXPECT_TRUE(ReplaceFile(env.path("r/new"), env.path("r/old")));
  EXPECT_EQ(test::readFile(env.path("r/old")), "n");
  EXPECT_FALSE(QFile::exists(env.path("r/new")));
}

}  // namespace
}  // namespace tvx::setup
