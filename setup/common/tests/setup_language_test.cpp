#include "setup/common/setup_language.h"

#include "engine/language.h"
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

namespace tvx::setup {
namespace {

QByteArray record(std::uint16_t id, const std::string& text) {
  RLanguageText r;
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
