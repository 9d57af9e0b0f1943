/*
 * Checks that a simulator target is turned into the argument text and the argument list, and that
 * SplitSimulatorArgs parses that text back into its pieces. CanTravel and the parser both refuse
 * pieces containing a double quote. SimulatorMessage packs the text as UTF-8 with a trailing zero,
 * and SimulatorMessageText reads it back.
 */
#include "ui/simulator_request.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

TEST(SimulatorRequest, ArgsAsTheDesktopWritesThem) {
  SimulatorTarget target{"Ana", "/home/ana/AnaB", std::nullopt, QString()};
  // Without a page only user and folder are quoted, and the text ends with one blank after the
  // folder.
  EXPECT_EQ(SimulatorArgs(target), QStringLiteral(" \"Ana\" \"/home/ana/AnaB\" "));
  EXPECT_EQ(SimulatorArgumentList(target), (QStringList{"Ana", "/home/ana/AnaB"}));

  // Page 0 is still present, so page and name join both the text and the list.
  target.page = 0;
  target.name = "plan.dwg";
  // Two blanks between the folder's closing quote and the page.
  EXPECT_EQ(SimulatorArgs(target), QStringLiteral(" \"Ana\" \"/home/ana/AnaB\"  0 \"plan.dwg\""));
  EXPECT_EQ(SimulatorArgumentList(target), (QStringList{"Ana", "/home/ana/AnaB", "0", "plan.dwg"}));
}

TEST(SimulatorRequest, SplitGivesBackWhatWasSent) {
  // Blanks and non-ASCII letters in folder and name survive the round trip; the page comes back as
  // the text "1".
  const SimulatorTarget sent{"Handheld1", "/tmp/h 1/caf\u00e9", 1, "plan de casa.dwg"};
  const SimulatorRequestText r = SplitSimulatorArgs(SimulatorArgs(sent));
  EXPECT_TRUE(r.wellFormed);
  EXPECT_EQ(r.user, sent.user);
  EXPECT_EQ(r.folder, sent.folder);
  EXPECT_EQ(r.page, "1");
  EXPECT_EQ(r.name, sent.name);

  const SimulatorRequestText bare = SplitSimulatorArgs(SimulatorArgs({"Ann", "/a", {}, {}}));
  EXPECT_TRUE(bare.wellFormed);
  EXPECT_EQ(bare.user, "Ann");
  EXPECT_TRUE(bare.page.isEmpty());
  EXPECT_TRUE(bare.name.isEmpty());
}

TEST(SimulatorRequest, AQuoteInsideAPieceIsRefused) {
  const SimulatorTarget cases[] = {
      {"Ann", "/a", 0, "x\"  1 \"../../etc/passwd.dwg"},
      {"Ann", "/a", 0, "a\"b.dwg"},
      {"A\"nn", "/a", 0, "plan.dwg"},
      {"Ann", "/a\"b", {}, {}},
  };
  for (const SimulatorTarget& t : cases) {
    EXPECT_FALSE(CanTravel(t)) << t.name.toStdString();
    EXPECT_FALSE(SplitSimulatorArgs(SimulatorArgs(t)).wellFormed) << t.name.toStdString();
  }
  // Blanks and apostrophes are allowed.
  EXPECT_TRUE(CanTravel({"Ann", "/a b", 1, "it's.dwg"}));
  for (const char* text :
       {"", "plain", " \"Ann\" \"/a\" 1", " \"Ann\" \"/a\"  0 \"n\" tail", "x\"Ann\" \"/a\" "})
    EXPECT_FALSE(SplitSimulatorArgs(QString::fromUtf8(text)).wellFormed) << text;
}

TEST(SimulatorRequest, MessageCarriesItsZeroAndIsReadOnlyUpToIt) {
  const QByteArray m = SimulatorMessage(QStringLiteral(" \"Jos\u00e9\""));
  EXPECT_EQ(m.back(), '\0');
  // The é takes two UTF-8 bytes, and one more byte is added for the zero.
  EXPECT_EQ(m.size(), QByteArray(" \"Jos\xc3\xa9\"").size() + 1);
  EXPECT_EQ(SimulatorMessageText(m), QStringLiteral(" \"Jos\u00e9\""));
  // A zero inside ends the text; a message without one ends where the delivery does.
  EXPECT_EQ(SimulatorMessageText(QByteArray("ab\0cd", 5)), "ab");
  EXPECT_EQ(SimulatorMessageText(QByteArray("abc")), "abc");
  EXPECT_EQ(SimulatorMessageText(QByteArray()), "");
}

}  // namespace
}  // namespace tvx
