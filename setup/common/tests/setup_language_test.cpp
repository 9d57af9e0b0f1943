#include "setup/common/setup_language.h"

#include "engine/language.h"
#include "platform/tests/test_env.h"
#include "setup/common/setup_texts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tvx::setup {
namespace {

QByteArray record(std::uint16_t id, const std::string& text) {
  LanguageText r;
  EXPECT_TRUE(MakeLanguageRecord(id, text, 0, r));
  const LanguageRecordBytes b = EncodeLanguageRecord(r);
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

class SetupLanguageTest : public ::testing::Test {
 protected:
  SetupLanguageTest() {
    const std::string ruler = "123456789012345678901234567890123456789012345678901234567890";
    test::writeFile(env.path("tmp/InstrecPT.lce"), record(0, "") + record(0, "zero") +
                                                       record(103,
                                                              "Avan\xE7"
                                                              "ar") +
                                                       record(104, "Twice") + record(105, "Twice") +
                                                       record(113, "Last") + record(9998, "PT") +
                                                       record(9999, "pt") + record(10000, ruler));
    CurrentSetupLanguage() = {env.path("tmp"), "InstRecPT.lce"};
  }
  ~SetupLanguageTest() override { CurrentSetupLanguage() = {}; }
  test::TempEnv env;
};

TEST_F(SetupLanguageTest, LookupsFollowTheRecordScan) {
  EXPECT_EQ(ReadLanguageText(0), "");
  EXPECT_EQ(ReadLanguageText(103), QString::fromUtf8("Avançar"));
  EXPECT_EQ(ReadLanguageText(114).size(), 60);  // absent: the ruler of the last record
  EXPECT_EQ(ReadLanguageText(70000), ReadLanguageText(114));
  EXPECT_EQ(ReadLanguageText(-1), ReadLanguageText(114));
  EXPECT_EQ(FindLanguageTextId("Twice"), 104);
  EXPECT_EQ(FindLanguageTextId(QString::fromUtf8("Avançar")), 103);
  EXPECT_EQ(FindLanguageTextId("twice"), 10000);
  EXPECT_EQ(FindLanguageTextId(QString::fromUtf8("日本")), 10000);
}

TEST_F(SetupLanguageTest, TheFileIsFoundInAnyCaseAndAMissingOneGivesEmptyTexts) {
  CurrentSetupLanguage().fileName = "instrecpt.LCE";
  EXPECT_EQ(ReadLanguageText(113), "Last");
  CurrentSetupLanguage().fileName = "InstRecESP.lce";
  EXPECT_EQ(ReadLanguageText(113), "");
  EXPECT_EQ(FindLanguageTextId("Last"), 0);
  test::writeFile(env.path("tmp/InstRecESP.lce"), "");
  EXPECT_EQ(ReadLanguageText(113), "");
  EXPECT_EQ(FindLanguageTextId("Last"), 0);
}

}  // namespace
}  // namespace tvx::setup

namespace tvx::setup {
namespace {

// The shipped files: every number the installer asks for has its own text, never the ruler.
TEST(ShippedSetupLanguageTest, EveryNumberHasItsTextAndTheTrailerCloses) {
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
    const QString path = QString(TVX_DIST_DIR) + "/" + f.file;
    ASSERT_TRUE(QFile::exists(path));
    CurrentSetupLanguage() = {TVX_DIST_DIR, f.file};
    EXPECT_EQ(ReadLanguageText(0), "");
    EXPECT_EQ(ReadLanguageText(14), f.install);
    for (const int n : kInstallerTextNumbers) {
      const QString text = ReadLanguageText(n);
      EXPECT_FALSE(text.isEmpty()) << n;
      EXPECT_NE(text, ruler) << n;
      EXPECT_EQ(FindLanguageTextId(text) <= n, true) << n;  // the first record with that text
    }
    EXPECT_EQ(ReadLanguageText(114), ruler);
    EXPECT_EQ(ReadLanguageText(kLanguageCodeText), f.code);
    EXPECT_EQ(ReadLanguageText(kRulerText), ruler);
    // The records: an empty 0, then 0 and ascending numbers, then the three trailer numbers.
    const QByteArray bytes = test::readFile(path);
    ASSERT_EQ(bytes.size() % 64, 0);
    std::vector<int> ids;
    for (qsizetype at = 0; at < bytes.size(); at += 64) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
      EXPECT_EQ(p[61], 0) << "filler";
      ids.push_back(p[62] | p[63] << 8);
    }
    ASSERT_GE(ids.size(), 5u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 0);
    EXPECT_TRUE(std::is_sorted(ids.begin() + 1, ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin() + 1, ids.end()), ids.end());
    EXPECT_EQ(std::vector<int>(ids.end() - 3, ids.end()),
              (std::vector<int>{kLanguageIdText, kLanguageCodeText, kRulerText}));
  }
  CurrentSetupLanguage() = {};
}

}  // namespace
}  // namespace tvx::setup
