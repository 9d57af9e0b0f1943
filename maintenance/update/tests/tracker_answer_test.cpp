/*
 * Tests ParseTrackerAnswer and IsAcceptablePackageName against fixed pages. The three
 * '&'-separated fields after "retorno=" and before the quote are read in lower case. A page counts
 * as understood only with a four-part 16-bit version and an acceptable file name. An optional
 * bytes/sha256 check after the quote is either read or marked malformed. A fuzz corpus must give
 * only usable fields.
 */
#include "maintenance/update/tracker_answer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace tvx::update {
namespace {

TEST(TrackerAnswerTest, ReadsTheThreeFieldsAfterRetorno) {
  const struct {
    const char* page;
    const char* version;
    const char* file;
    const char* size;
    // Several rows fill the fields yet expect understood false, so callers must test understood
    // rather than empty fields.
    bool understood;
  } cases[] = {
      {"retorno=2.0.5.0&pack205.zip&1,5 mb'", "2.0.5.0", "pack205.zip", "1,5 mb", true},
      {"<html><body>RETORNO=2.0.5.0&Pack205.ZIP&1,5 MB'</body></html>", "2.0.5.0", "pack205.zip",
       "1,5 mb", true},
      // Without "retorno=" the first seven characters go, as the old parse did; but a page
      // without it is no answer of the update server.
      {"xxxxxxx2.1.0.0&a.zip&3 kb'", "2.1.0.0", "a.zip", "3 kb", false},
      {"retorno=2.0.5.0&pack.zip", "2.0.5.0", "pack.zip", "", true},
      {"retorno=2.0.5.0'", "2.0.5.0", "", "", true},
      {"retorno='", "", "", "", true},
      {"", "", "", "", false},
      {"short", "", "", "", false},
      {"<html><body>Service unavailable</body></html>", "body>service unavailable</body></html>",
       "", "", false},
      {"retorno=2.0.4.-1&odd.zip&1 mb'", "2.0.4.-1", "odd.zip", "1 mb", false},
      {"retorno=<script>x</script>'", "<script>x</script>", "", "", false},
      {"retorno=2..0&a.zip&1'", "2..0", "a.zip", "1", false},
      // Only what the installed version can be compared with: four parts of 16 bits.
      {"retorno=2.0.65535.0&a.zip&1'", "2.0.65535.0", "a.zip", "1", true},
      {"retorno=2.0.65536.0&a.zip&1'", "2.0.65536.0", "a.zip", "1", false},
      {"retorno=2.0.99999999999999999999999999.0&a.zip&1'",
       "2.0.99999999999999999999999999.0", "a.zip", "1", false},
      {"retorno=2.0.4.3.0&a.zip&1'", "2.0.4.3.0", "a.zip", "1", false},
      {"retorno=2.0.4&a.zip&1'", "2.0.4", "a.zip", "1", false},
      // Names the updater will not ask for count as no file named, and as no answer.
      {"retorno=2.0.5.0&../etc/passwd&1'", "2.0.5.0", "", "1", false},
      {"retorno=2.0.5.0&.hidden.zip&1'", "2.0.5.0", "", "1", false},
      {"retorno=2.0.5.0&a b.zip&1'", "2.0.5.0", "", "1", false},
      {"retorno=2.0.5.0&a%2fb.zip&1'", "2.0.5.0", "", "1", false},
  };
  // No page in this table has a tail after the quote, so check and checkMalformed stay unset for
  // every row.
  for (const auto& c : cases) {
    const TrackerAnswer a = ParseTrackerAnswer(c.page);
    EXPECT_EQ(a.version, QString::fromLatin1(c.version)) << c.page;
    EXPECT_EQ(a.fileName, QString::fromLatin1(c.file)) << c.page;
    EXPECT_EQ(a.sizeText, QString::fromLatin1(c.size)) << c.page;
    EXPECT_EQ(a.understood, c.understood) << c.page;
    EXPECT_FALSE(a.check) << c.page;
    EXPECT_FALSE(a.checkMalformed) << c.page;
  }
}

TEST(TrackerAnswerTest, ReadsTheAnnouncedLengthAndDigestAfterTheQuote) {
  // 64 hex digits 'a' decode to 32 bytes of 0xaa.
  const QByteArray hex(64, 'a');
  const QByteArray base = "retorno=2.0.5.0&pack205.zip&1,5 mb'";
  // The check is read with page text after it and in upper case too.
  for (const QByteArray& tail :
       {"bytes=1234&sha256=" + hex, "bytes=1234&sha256=" + hex + "'</html>",
        "BYTES=1234&SHA256=" + hex.toUpper()}) {
    const TrackerAnswer a = ParseTrackerAnswer(base + tail);
    ASSERT_TRUE(a.check) << tail.data();
    EXPECT_EQ(a.check->bytes, 1234);
    EXPECT_EQ(a.check->sha256, QByteArray(32, char(0xaa)));
    EXPECT_EQ(a.fileName, "pack205.zip");
  }
  // Begun and unreadable: no package can satisfy it.
  for (const QByteArray& tail :
       {QByteArray("bytes=&sha256=") + hex, "bytes=12x&sha256=" + hex, "bytes=-1&sha256=" + hex,
        "bytes=12&sha256=" + hex.left(63), "bytes=12&sha256=" + hex.left(63) + "g",
        QByteArray("bytes=12"), "bytes=99999999999999999999&sha256=" + hex}) {
    // Each tail begins a check but cannot be read: an empty, non-digit, negative or over-long
    // length, 63 hex digits, a non-hex digit, or no digest. check stays unset and checkMalformed
    // is set.
    const TrackerAnswer a = ParseTrackerAnswer(base + tail);
    EXPECT_FALSE(a.check) << tail.data();
    EXPECT_TRUE(a.checkMalformed) << tail.data();
  }
  // Anything else after the quote is page text, as before.
  const TrackerAnswer plain = ParseTrackerAnswer(base + "</body></html>");
  EXPECT_FALSE(plain.check);
  EXPECT_FALSE(plain.checkMalformed);
}

TEST(TrackerAnswerTest, AcceptablePackageNames) {
  // Names may hold up to 128 characters; none may be empty, start with a dot, hold upper case or a
  // path separator, or go outside ASCII.
  EXPECT_TRUE(IsAcceptablePackageName("pack-2.0_5.zip"));
  EXPECT_TRUE(IsAcceptablePackageName(QString(128, 'a')));
  EXPECT_FALSE(IsAcceptablePackageName(QString(129, 'a')));
  EXPECT_FALSE(IsAcceptablePackageName(""));
  EXPECT_FALSE(IsAcceptablePackageName(".zip"));
  EXPECT_FALSE(IsAcceptablePackageName("Pack.zip"));
  EXPECT_FALSE(IsAcceptablePackageName("a/b.zip"));
  EXPECT_FALSE(IsAcceptablePackageName("a\\b.zip"));
  EXPECT_FALSE(IsAcceptablePackageName(QString::fromUtf8("pá.zip")));
}

// The pages the fuzzer kept: each is either not understood or gives fields the updater may use.
TEST(TrackerAnswerTest, TheFuzzCorpusGivesUsableFieldsOrNone) {
  const QDir corpus(QStringLiteral(TVX_SOURCE_DIR "/maintenance/update/fuzz/corpus-tracker_answer"));
  const QStringList pages = corpus.entryList(QDir::Files);
  // An empty corpus would pass without testing anything, so it must hold pages.
  ASSERT_FALSE(pages.isEmpty());
  for (const QString& name : pages) {
    QFile f(corpus.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray page = f.readAll();
    const TrackerAnswer a = ParseTrackerAnswer(page);
    EXPECT_TRUE(a.fileName.isEmpty() || IsAcceptablePackageName(a.fileName)) << name.toStdString();
    // The version is only checked on understood pages, since other pages fill it with arbitrary
    // text, as the "Service unavailable" row shows.
    if (a.understood) {
      EXPECT_TRUE(a.version.isEmpty() || IsVersionText(a.version)) << name.toStdString();
    }
    EXPECT_FALSE(a.check && a.checkMalformed) << name.toStdString();
    if (a.check) {
      // A read digest is always a SHA-256 of 32 bytes.
      EXPECT_EQ(a.check->sha256.size(), 32) << name.toStdString();
    }
  }
}

}  // namespace
}  // namespace tvx::update
