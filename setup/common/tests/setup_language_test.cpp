/*
 * Checks how setup language files are read. Each record in these files holds one text and a 16-bit
 * number. The fixture writes a hand-made file into a temporary folder and points
 * CurrentSetupLanguage at it. The tests then look texts up by number and numbers up by text. A
 * number or text that is not found gives the last record scanned, so the 60-character ruler that
 * closes the file appears in those results. The shipped-file test opens each file in TVX_DIST_DIR
 * and checks two things: every installer text is present, and the bytes follow the fixed record
 * layout.
 */
#include "setup/common/setup_language.h"

#include "engine/language.h"
#include "engine/message_numbers.h"
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace tvx::setup {
namespace {

// Returns one record as the bytes a language file stores. A failing MakeLanguageRecord is reported
// as a test failure, and r is still encoded and returned after it.
QByteArray record(std::uint16_t id, const std::string& text) {
  LanguageText r;
  EXPECT_TRUE(MakeLanguageRecord(id, text, 0, r));
  const LanguageRecordBytes b = EncodeLanguageRecord(r);
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

using namespace message::installer;

// The numbers of the hand-made file's records: one accented text, one text twice, one last
// ordinary record, and a number the file lacks.
constexpr std::uint16_t kAccented = 103;
// kTwice and kTwiceAgain carry the same text, so a lookup by that text shows which of the two
// wins.
constexpr std::uint16_t kTwice = 104;
constexpr std::uint16_t kTwiceAgain = 105;
constexpr std::uint16_t kLast = 113;
// Kept as int, like the two numbers below, because these are passed straight to ReadLanguageText
// and no record of the fixture carries 114.
constexpr int kMissing = 114;
// Larger than 65535, the largest 16-bit record number, so no record can ever match it.
constexpr int kBeyondAnyRecord = 70000;

class SetupLanguageTest : public ::testing::Test {
 protected:
  SetupLanguageTest() {
    // Sixty characters, so a result of size 60 identifies this ruler in the lookups below.
    const std::string ruler = "123456789012345678901234567890123456789012345678901234567890";
    // The file is written as InstrecPT, while CurrentSetupLanguage asks for InstRecPT, so the name
    // must match in any case. The accented literal is split so the "a" of "ar" is not read as more
    // hex digits of the \xE7 escape. Two records carry number 0, the first of them empty.
    test::writeFile(env.path("tmp/InstrecPT.lce"),
                    record(0, "") + record(0, "zero") +
                        record(kAccented,
                               "Avan\xE7"
                               "ar") +
                        record(kTwice, "Twice") + record(kTwiceAgain, "Twice") +
                        record(kLast, "Last") + record(kLanguageId, "PT") +
                        record(kLanguageCode, "pt") + record(kRuler, ruler));
    CurrentSetupLanguage() = {env.path("tmp"), "InstRecPT.lce"};
  }
  // Clears the shared choice so no later test reads from this fixture's temporary folder.
  ~SetupLanguageTest() override { CurrentSetupLanguage() = {}; }
  test::TempEnv env;
};

TEST_F(SetupLanguageTest, LookupsFollowTheRecordScan) {
  EXPECT_EQ(ReadLanguageText(kLanguageName), "");
  EXPECT_EQ(ReadLanguageText(kAccented), QString::fromUtf8("Avançar"));
  // No record carries kMissing, so the scan ends on the last record, the 60-character ruler.
  EXPECT_EQ(ReadLanguageText(kMissing).size(), 60);  // absent: the ruler of the last record
  // Numbers no record can hold, above 16 bits or negative, give the same ruler rather than an
  // empty text.
  EXPECT_EQ(ReadLanguageText(kBeyondAnyRecord), ReadLanguageText(kMissing));
  EXPECT_EQ(ReadLanguageText(-1), ReadLanguageText(kMissing));
  // The first record with the text wins: 104, not 105.
  EXPECT_EQ(FindLanguageTextId("Twice"), kTwice);
  EXPECT_EQ(FindLanguageTextId(QString::fromUtf8("Avançar")), kAccented);
  // The match is case-sensitive. "twice" matches nothing and gives the number of the last record,
  // kRuler, and an absent text below does the same.
  EXPECT_EQ(FindLanguageTextId("twice"), kRuler);
  EXPECT_EQ(FindLanguageTextId(QString::fromUtf8("日本")), kRuler);
}

TEST_F(SetupLanguageTest, TheFileIsFoundInAnyCaseAndAMissingOneGivesEmptyTexts) {
  // Differs only in case from the file on disk, and the text is still read.
  CurrentSetupLanguage().fileName = "instrecpt.LCE";
  EXPECT_EQ(ReadLanguageText(kLast), "Last");
  // No such file exists in tmp, so texts come back empty and numbers come back as 0.
  CurrentSetupLanguage().fileName = "InstRecESP.lce";
  EXPECT_EQ(ReadLanguageText(kLast), "");
  EXPECT_EQ(FindLanguageTextId("Last"), 0);
  // An existing but empty file answers exactly like a missing one.
  test::writeFile(env.path("tmp/InstRecESP.lce"), "");
  EXPECT_EQ(ReadLanguageText(kLast), "");
  EXPECT_EQ(FindLanguageTextId("Last"), 0);
}

}  // namespace
}  // namespace tvx::setup

namespace tvx::setup {
namespace {

// Every text the installer's window and unattended run ask for.
constexpr std::array kInstallerTexts = {kInstall,
                                        kInstallFailed,
                                        kInstallTitle,
                                        kInvalidFolder,
                                        kWelcomeLine1,
                                        kWelcomeLine2,
                                        kWelcomeLine3,
                                        kWelcomeLine4,
                                        kWelcomeLine5,
                                        kLanguageChoiceLine1,
                                        kLanguageChoiceLine2,
                                        kFolderTextLine1,
                                        kFolderTextLine2,
                                        kFolderTextLine3,
                                        kGroupTextLine1,
                                        kGroupTextLine2,
                                        kGroupTextLine3,
                                        kGroupTextLine4,
                                        kUsersTextLine1,
                                        kUsersTextLine2,
                                        kShortcutsTextLine1,
                                        kShortcutsTextLine2,
                                        kSummaryTextLine1,
                                        kSummaryTextLine2,
                                        kSummaryTextLine3,
                                        kHandheldNoteLine1,
                                        kHandheldNoteLine2,
                                        kHandheldNoteLine3,
                                        kHandheldNoteLine4,
                                        kHandheldNoteLine5,
                                        kFolderTitle,
                                        kGroupTitle,
                                        kShortcutsTitle,
                                        kUsersTitle,
                                        kSummaryTitle,
                                        kError,
                                        kHandheldStepsLine1,
                                        kHandheldStepsLine2,
                                        kHandheldStepsLine3,
                                        kHandheldStepsLine4,
                                        kHandheldStepsLine5,
                                        kWelcomeTitle,
                                        kNext,
                                        kBack,
                                        kCancel,
                                        kSpaceRequired,
                                        kSpaceAvailable,
                                        kFolderLabel,
                                        kBrowse,
                                        kNewGroup,
                                        kExistingGroup,
                                        kUsersLabel,
                                        kShortcutsLabel,
                                        kDesktop,
                                        kStartMenu,
                                        kProgramGroup,
                                        kInstallSucceeded,
                                        kDone,
                                        kRestartNeeded,
                                        kStartupErrorBefore,
                                        kStartupErrorAfter,
                                        kProductRunningLine1,
                                        kProductRunningLine2,
                                        kExtractingFiles,
                                        kRegisteringLibraries,
                                        kInstallingServices,
                                        kInstallingHandheldFiles,
                                        kCreatingShortcuts,
                                        kCreatingSettings,
                                        kConcluded,
                                        kRemovingTempFiles,
                                        kCancelInstallQuestion};

// The shipped files: every number the installer asks for has its own text, never the ruler.
TEST(ShippedSetupLanguageTest, EveryNumberHasItsTextAndTheTrailerCloses) {
  // For each shipped file: its name, the text of its kLanguageCode record and its text for
  // kInstall.
  const struct {
    const char* file;
    const char* code;
    const char* install;
  } files[] = {{"InstRecENG.lce", "ENG", "Install"},
               {"InstRecESP.lce", "ESP", "Instalar"},
               {"InstrecPT.lce", "PT", "Instalar"}};
  const QString ruler = "123456789012345678901234567890123456789012345678901234567890";
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    // TVX_DIST_DIR is a compile-time definition used as a string, the folder holding the shipped
    // files.
    const QString path = QString(TVX_DIST_DIR) + "/" + f.file;
    ASSERT_TRUE(QFile::exists(path));
    CurrentSetupLanguage() = {TVX_DIST_DIR, f.file};
    EXPECT_EQ(ReadLanguageText(kLanguageName), "");
    EXPECT_EQ(ReadLanguageText(kInstall), f.install);
    for (const int n : kInstallerTexts) {
      const QString text = ReadLanguageText(n);
      EXPECT_FALSE(text.isEmpty()) << n;
      EXPECT_NE(text, ruler) << n;
      // Numbers ascend and the first match wins, so a text used twice finds the same or an earlier
      // number, never a later one.
      EXPECT_EQ(FindLanguageTextId(text) <= n, true) << n;  // the first record with that text
    }
    // Proves that no shipped file carries kMissing, so its lookup falls through to the ruler.
    EXPECT_EQ(ReadLanguageText(kMissing), ruler);
    EXPECT_EQ(ReadLanguageText(kLanguageCode), f.code);
    EXPECT_EQ(ReadLanguageText(kRuler), ruler);
    // The records: an empty 0, then 0 and ascending numbers, then the three trailer numbers.
    const QByteArray bytes = test::readFile(path);
    // Records are a fixed 64 bytes, so any remainder means a broken file.
    ASSERT_EQ(bytes.size() % 64, 0);
    std::vector<int> ids;
    for (qsizetype at = 0; at < bytes.size(); at += 64) {
      // Byte 61 is filler and must be 0. Bytes 62 and 63 are the number, low byte first: 0x71 then
      // 0x00 gives 113.
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
      EXPECT_EQ(p[61], 0) << "filler";
      ids.push_back(p[62] | p[63] << 8);
    }
    // At least five records: the two numbered 0 plus the three trailer numbers.
    ASSERT_GE(ids.size(), 5u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 0);
    // From the second record on, numbers strictly ascend: sorted, with no adjacent duplicate.
    EXPECT_TRUE(std::is_sorted(ids.begin() + 1, ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin() + 1, ids.end()), ids.end());
    EXPECT_EQ(std::vector<int>(ids.end() - 3, ids.end()),
              (std::vector<int>{kLanguageId, kLanguageCode, kRuler}));
  }
  // Clears the shared choice so no later test reads the shipped files.
  CurrentSetupLanguage() = {};
}

}  // namespace
}  // namespace tvx::setup
