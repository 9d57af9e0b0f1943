// The rules file staged into the program folder: it parses without a bad entry and every file
// it names ships in the folder (and so in the payload).
#include "setup/install_rules.h"

#include "setup/common/setup_language.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace tvx::setup {
namespace {

// The folder the shipped files are staged into. Shipped resolves every relative path from the
// rules against it.
const QString kDist = QStringLiteral(TVX_DIST_DIR);

QString Shipped(const QString& relative) {
  return kDist + QLatin1Char('/') + relative;
}

class ShippedRulesTest : public ::testing::Test {
 protected:
  // A fresh rules file is built for each test. Tests read parsed values through values() and raw
  // entries through ini().
  InstallRuleFile rules_{Shipped(QStringLiteral("defregtvx.ini"))};
  const IniFile& ini() const { return rules_.file(); }
  // An absent section or key reads as an empty string, so a missing entry fails the later file
  // checks instead of stopping the test.
  QString value(const char* section, const QString& key) const {
    return ini().value(QLatin1String(section), key).value_or(QString());
  }
};

TEST_F(ShippedRulesTest, TheProductValuesAreTheShippedOnes) {
  ASSERT_TRUE(QFileInfo::exists(rules_.file().path()));
  ASSERT_EQ(rules_.status(), RulesStatus::Ok);
  const InstallRules& r = rules_.values();
  EXPECT_EQ(r.productName, "Tarvix CAD for Palm");
  // The folder name and the settings name must both repeat the product name exactly.
  EXPECT_EQ(r.folderName, r.productName);
  EXPECT_EQ(r.iniName, r.productName);
  EXPECT_EQ(r.productCode, "3");
  EXPECT_EQ(r.version, TVX_PRODUCT_VERSION);
  EXPECT_EQ(r.windowClass, "TFordeskmain");
  EXPECT_EQ(r.groupName, "Tarvix");
  EXPECT_TRUE(r.handheld);
  EXPECT_FALSE(r.reboot);
  EXPECT_EQ(r.requiredMemory, 32);
  EXPECT_EQ(r.requiredColours, 8);
  EXPECT_TRUE(QFileInfo(Shipped(r.mainProgram)).isExecutable()) << r.mainProgram.toStdString();
  EXPECT_TRUE(QFileInfo::exists(Shipped(r.languageFile))) << r.languageFile.toStdString();
  // Every path stays below its folder, or the installer would refuse its own rules.
  const std::optional<RulePathProblem> escaping = FindEscapingRulePath(rules_);
  // gtest evaluates the streamed message only when the expectation fails, so *escaping is read
  // only when it holds a value.
  EXPECT_FALSE(escaping.has_value()) << RulePathProblemText(*escaping).toStdString();
  // The names with accents are Windows-1252 bytes in the file.
  QFile raw(rules_.file().path());
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QByteArray bytes = raw.readAll();
  EXPECT_TRUE(bytes.contains("\\Diret\xf3rio=#@#;0"));
  // Rules out the lead byte UTF-8 uses for most accented Latin letters, so the accented names are
  // not stored as UTF-8.
  EXPECT_FALSE(bytes.contains("\xc3"));
}

TEST_F(ShippedRulesTest, EveryFileTheStepsNameShips) {
  const QStringList shortcuts = ini().keys(QStringLiteral("Atalhos"));
  // Exactly four shortcut entries. Only the first is checked for the flags "111", but each one is
  // checked for a shipped file.
  ASSERT_EQ(shortcuts.size(), 4);
  EXPECT_EQ(ParseShortcutRule(value("Atalhos", shortcuts[0])).flags, "111");
  for (const QString& key : shortcuts) {
    SCOPED_TRACE(key.toStdString());
    const ShortcutRule s = ParseShortcutRule(value("Atalhos", key));
    EXPECT_TRUE(QFileInfo(Shipped(s.file)).isFile()) << s.file.toStdString();
  }
  for (const QString& key : ini().keys(QStringLiteral("SendTo")))
    EXPECT_TRUE(QFileInfo(Shipped(value("SendTo", key))).isExecutable()) << key.toStdString();

  const QStringList palm = ini().keys(QStringLiteral("Palm"));
  EXPECT_FALSE(palm.isEmpty());
  for (const QString& key : palm) {
    // Handheld database names are relative to the Palm Files folder, not to the program folder
    // itself.
    const QString file = QStringLiteral("Palm Files/") + value("Palm", key);
    QFile pdb(Shipped(file));
    ASSERT_TRUE(pdb.open(QIODevice::ReadOnly)) << file.toStdString();
    // A Palm database: type and creator at offset 60.
    const QByteArray header = pdb.read(68);
    EXPECT_EQ(header.mid(60, 8), "DATACADv") << file.toStdString();
  }

  const QStringList assoc = ini().keys(QStringLiteral("Assoc"));
  // Keys come back in the file's order, so this also fixes the order of the three extensions.
  EXPECT_EQ(assoc, (QStringList{".DWG", ".DWT", ".DXF"}));
  for (const QString& key : assoc) {
    SCOPED_TRACE(key.toStdString());
    const AssocRule a = ParseAssocRule(key, value("Assoc", key));
    // Every extension uses mode 0, which takes the type only when no other program holds the
    // default.
    EXPECT_EQ(a.mode, 0);
    EXPECT_FALSE(QImage(Shipped(a.icon)).isNull()) << a.icon.toStdString();
  }
  // The steps this product does not take.
  for (const char* none : {"Mover", "DLL", "WinService", "Update"})
    EXPECT_FALSE(ini().sectionExists(QLatin1String(none))) << none;
}

TEST_F(ShippedRulesTest, RegistryAndLogEntriesParse) {
  const QStringList keys = ini().keys(QStringLiteral("Registro"));
  ASSERT_EQ(keys.size(), 8);
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    const RegistryRule r =
        ParseRegistryRule(key, value("Registro", key), SettingsRoot::LocalMachine);
    EXPECT_EQ(r.status, EntryStatus::Ok);
    EXPECT_NE(r.root, SettingsRoot::ClassesRoot);
    EXPECT_EQ(r.keyPath, QString::fromUtf8("Software\\Tarvix\\Tarvix CAD for Palm"));
  }
  for (const QString& key : ini().keys(QStringLiteral("Ini"))) {
    SCOPED_TRACE(key.toStdString());
    const QString v = value("Ini", key);
    // Every Ini value, Dir lines included, must contain a semicolon before any flag is looked for.
    ASSERT_TRUE(v.contains(QLatin1Char(';')));
    // Dir lines are never copied into the log.
    if (!key.startsWith(QLatin1String("Dir"), Qt::CaseInsensitive)) {
      // The flag is the text after the first ';'. For example,
      // "HKEY_CURRENT_USER\Software\Tarvix\x;1" yields 1, which must parse as an integer and be 0
      // or 1.
      const std::optional<int> flag = IniFile::parseInteger(v.mid(v.indexOf(QLatin1Char(';')) + 1));
      ASSERT_TRUE(flag.has_value());
      EXPECT_TRUE(v.startsWith(QLatin1String("HKEY_LOCAL_MACHINE\\Software\\Tarvix\\")) ||
                  v.startsWith(QLatin1String("HKEY_CURRENT_USER\\Software\\Tarvix\\")));
      EXPECT_TRUE(*flag == 0 || *flag == 1);
    }
  }
}

}  // namespace
}  // namespace tvx::setup
