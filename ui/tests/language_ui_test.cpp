/*
 * Checks that LanguageUi lists the language files of a program folder as menu entries in sorted
 * order and marks one of them. It also checks that the choice loads that file's texts for
 * MessageText, that the choice is saved and restored, and that the manual action opens the right
 * PDF. Each test builds a fresh program folder in SetUp and drives the UI through Start, menu
 * triggers or ChooseLanguage. Results are read back through the settings store, the change counter
 * and an Opener that records URLs. A last test checks the Windows-1252 codec the language files
 * rely on.
 */
#include "ui/language_ui.h"

#include "platform/tests/test_env.h"
#include "ui/codec.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QSignalSpy>
#include <QUrl>

#include <map>

namespace tvx::ui {
namespace {

const QString kKey = QStringLiteral("Software\\Tarvix\\Tarvix CAD");
// LanguageUi is given kKey, and saved() and save() read and write the "Language" value under this
// Config subkey.
const QString kConfigKey = kKey + QStringLiteral("\\Config");

// Receives the file URLs that QDesktopServices is asked to open and records them, so tests can see
// which manual was chosen without launching a viewer.
class Opener : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

class LanguageUiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication<QApplication>(); }

  void SetUp() override {
    program = env.path("program");
    // Number 11 differs per language; a number the files lack gives the last record.
    writeLanguage("English", {{0, ""}, {11, "Notes"}, {12, "last of English"}});
    // The accented word is written as single raw bytes rather than UTF-8, so reading it back must
    // go through the Windows-1252 decoding.
    writeLanguage(QString::fromUtf8("Português"), {{11, "Notas"}, {12, "Atualiza\xe7\xe3o"}});
    writeLanguage(QString::fromUtf8("Español"), {{11, "Notas (es)"}});
    // Registered by slot name; TearDown removes it so the handler never outlives this fixture's
    // opener.
    QDesktopServices::setUrlHandler("file", &opener, "open");
  }
  void TearDown() override { QDesktopServices::unsetUrlHandler("file"); }

  // Records are encoded in ascending id order because std::map iterates sorted, then concatenated
  // into program/Language/<name>.lce. A failing ASSERT_TRUE only returns from this helper, so the
  // test goes on with a shorter file.
  void writeLanguage(const QString& name, const std::map<int, std::string>& texts) {
    QByteArray bytes;
    for (const auto& [id, text] : texts) {
      LanguageText r;
      ASSERT_TRUE(
          MakeLanguageRecord(static_cast<std::uint16_t>(id), text, kDesktopLanguageFiller, r));
      const LanguageRecordBytes b = EncodeLanguageRecord(r);
      bytes.append(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    }
    test::writeFile(program + "/Language/" + name + ".lce", bytes);
  }

  std::unique_ptr<LanguageUi> make(QMenu* menu, QAction* manual = nullptr) {
    // The callback counts how often the active language changes; tests compare `changes` to the
    // number of loads expected.
    return std::make_unique<LanguageUi>(
        kKey, "Tarvix CAD", menu, manual, [this] { ++changes; }, SettingsStore(), program);
  }

  QString saved() const {
    return SettingsStore().readText(SettingsRoot::CurrentUser, kConfigKey, "Language", "<none>");
  }
  void save(const QString& name) {
    SettingsStore().writeText(SettingsRoot::CurrentUser, kConfigKey, "Language", name);
  }
  static QStringList captions(const QMenu& menu) {
    QStringList c;
    for (QAction* a : menu.actions())
      c << a->text();
    return c;
  }
  static int checkedCount(const QMenu& menu) {
    int n = 0;
    for (QAction* a : menu.actions())
      n += a->isChecked();
    return n;
  }

  test::TempEnv env;
  QString program;
  int changes = 0;
  Opener opener;
};

TEST_F(LanguageUiTest, FirstStartListsTheLanguagesAndTakesTheFirst) {
  QMenu menu;
  auto lang = make(&menu);
  lang->Start();
  EXPECT_EQ(captions(menu),
            QStringList({"English", QString::fromUtf8("Español"), QString::fromUtf8("Português")}));
  EXPECT_TRUE(menu.actions()[0]->isChecked());
  EXPECT_EQ(checkedCount(menu), 1);
  EXPECT_EQ(lang->CurrentFile(), QString("English.lce"));
  EXPECT_EQ(lang->SelectedIndex(), 0);
  // Start loads the first language once; 242 is absent from the English file, so its last record's
  // text comes back.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(MessageText(11), QString("Notes"));
  EXPECT_EQ(MessageText(242), QString("last of English"));
  EXPECT_EQ(saved(), QString("English"));
  // The choice is written under both the current-user and the local-machine roots.
  EXPECT_EQ(SettingsStore().readText(SettingsRoot::LocalMachine, kConfigKey, "Language"),
            QString("English"));
}

TEST_F(LanguageUiTest, SavedChoiceIsMarkedIgnoringCase) {
  const struct {
    const char* saved;
    int index;
    const char* file;
  } cases[] = {
      {"english", 0, "English.lce"},
      {"PORTUGUÊS", 2, "Português.lce"},
      {"Español", 1, "Español.lce"},
      {"Klingon", 0, "English.lce"},  // no match: the first in sorted order
  };
  for (const auto& c : cases) {
    save(QString::fromUtf8(c.saved));
    QMenu menu;
    auto lang = make(&menu);
    lang->Start();
    EXPECT_EQ(lang->SelectedIndex(), c.index) << c.saved;
    EXPECT_TRUE(menu.actions()[c.index]->isChecked()) << c.saved;
    EXPECT_EQ(lang->CurrentFile(), QString::fromUtf8(c.file)) << c.saved;
    // Chopping the four characters of ".lce" gives the caption, so "english" is saved back as
    // "English", and "Klingon" is replaced by "English".
    EXPECT_EQ(saved(), QString::fromUtf8(c.file).chopped(4)) << c.saved;  // the caption is saved
  }
}

TEST_F(LanguageUiTest, ChoosingALanguageSwitchesTextsAndSavesIt) {
  QMenu menu;
  auto lang = make(&menu);
  lang->Start();
  menu.actions()[2]->trigger();
  EXPECT_EQ(lang->CurrentFile(), QString::fromUtf8("Português.lce"));
  EXPECT_EQ(lang->SelectedIndex(), 2);
  // One change from Start and one from the trigger.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(MessageText(11), QString("Notas"));
  EXPECT_EQ(MessageText(12), QString::fromUtf8("Atualização"));  // Windows-1252 in the file
  EXPECT_EQ(saved(), QString::fromUtf8("Português"));
  EXPECT_EQ(checkedCount(menu), 1);

  // A caption with an accelerator is saved without it.
  menu.actions()[0]->setText("&English");
  menu.actions()[0]->trigger();
  EXPECT_EQ(saved(), QString("English"));
  EXPECT_EQ(lang->CurrentFile(), QString("English.lce"));
}

TEST_F(LanguageUiTest, ProgramWithoutMenuFollowsTheSavedLanguage) {
  save(QString::fromUtf8("Español"));
  // With no menu there are no entries to mark, yet Start still loads the saved language.
  auto lang = make(nullptr);
  lang->Start();
  EXPECT_EQ(MessageText(11), QString("Notas (es)"));
}

TEST_F(LanguageUiTest, NoLanguageFilesLeaveTheMenuEmptyAndTextsEmpty) {
  QDir(program + "/Language").removeRecursively();
  QMenu menu;
  auto lang = make(&menu);
  lang->Start();
  EXPECT_TRUE(menu.actions().isEmpty());
  EXPECT_TRUE(lang->CurrentFile().isEmpty());
  EXPECT_TRUE(MessageText(11).isEmpty());
  // With no files, nothing is loaded, so the callback is never called.
  EXPECT_EQ(changes, 0);
}

TEST_F(LanguageUiTest, UnsavedChoiceStillSwitchesTheLanguageAndIsReported) {
  // The user's settings folder cannot be written.
  test::writeFile(env.path("blocked"), "a file");
  env.set("XDG_CONFIG_HOME", env.path("blocked/config"));
  QMenu menu;
  auto lang = make(&menu);
  lang->Start();
  EXPECT_EQ(lang->CurrentFile(), QString("English.lce"));
  QSignalSpy spy(lang.get(), &LanguageUi::saveFailed);
  // The failure is returned and signalled once, but the switch to the chosen language still
  // happens.
  EXPECT_EQ(lang->ChooseLanguage(menu.actions()[2]), SettingsStatus::AccessDenied);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(lang->CurrentFile(), QString::fromUtf8("Português.lce"));
  EXPECT_EQ(lang->SelectedIndex(), 2);
  EXPECT_EQ(MessageText(11), QString("Notas"));
}

TEST_F(LanguageUiTest, ManualOfTheLanguageElseEnglishElseNothing) {
  QMenu menu;
  QAction manual("Tutorial");
  auto lang = make(&menu, &manual);
  // Saved after construction but before Start, so Start is the first to read it.
  save(QString::fromUtf8("Português"));
  lang->Start();

  manual.trigger();  // neither manual exists
  EXPECT_TRUE(opener.opened.isEmpty());

  test::writeFile(program + "/Help/TarvixCAD_Manual_English.pdf", "%PDF");
  // Only the English manual exists, so it is opened as the fallback.
  manual.trigger();
  test::writeFile(program + QString::fromUtf8("/Help/TarvixCAD_Manual_Português.pdf"), "%PDF");
  // Once the Portuguese manual exists, it is preferred over English.
  manual.trigger();
  ASSERT_EQ(opener.opened.size(), 2);
  EXPECT_EQ(opener.opened[0].toLocalFile(), program + "/Help/TarvixCAD_Manual_English.pdf");
  EXPECT_EQ(opener.opened[1].toLocalFile(),
            program + QString::fromUtf8("/Help/TarvixCAD_Manual_Português.pdf"));
}

TEST(CodecTest, Windows1252BytesRoundTrip) {
  std::string all;
  // Byte b lands at index b - 1, so for example 0x80 is read at index 0x7F.
  for (int b = 1; b < 256; ++b)
    all += static_cast<char>(b);
  const QString text = FromWindows1252(all);
  EXPECT_EQ(text[0x80 - 1], QChar(0x20AC));  // euro sign
  EXPECT_EQ(text[0x99 - 1], QChar(0x2122));  // trade mark
  EXPECT_EQ(text[0x81 - 1], QChar(0x81));    // undefined, kept
  EXPECT_EQ(text[0xE7 - 1], QChar(0xE7));    // c cedilla
  // Undefined bytes are kept as their own code points, so every byte from 1 to 255 comes back
  // unchanged.
  EXPECT_EQ(ToWindows1252(text), all);
  // A character outside the code page is written as '?'.
  EXPECT_EQ(ToWindows1252(QString::fromUtf8("a\u4e2db")), std::string("a?b"));
}

}  // namespace
}  // namespace tvx::ui

#include "language_ui_test.moc"
