/*
 * Tests UpdateRun in-process against an UpdateTestEnv: installed products in a settings store,
 * product folders, and a local HTTP server that answers tracker queries and package downloads.
 * Each test builds an UpdateRun over that store with a RecordingView, which records rows, message
 * boxes, statuses, causes, questions and progress. verify() asks the tracker about each product
 * and fills the rows, marking newer versions as checked. update() then fetches the checked
 * packages, checks them and replaces the product's files. Assertions compare folder snapshots
 * taken before and after, the next check date, and the request targets the server saw.
 */
#include "maintenance/update/update_run.h"

#include "maintenance/update/tests/update_test_env.h"
#include "platform/instance_channel.h"
#include "platform/settings_lock.h"
#include "platform/tests/test_certificate.h"
#include "setup/common/install_log.h"
#include "setup/common/product_folder_lock.h"
#include "setup/common/product_work_area.h"
#include "setup/common/setup_utilities.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/stat.h>

#include <functional>
#include <stdexcept>

namespace tvx::update {
namespace {

using test::Answer;
using test::HttpAnswer;
using test::ShownBox;
using test::Snapshot;
using test::TestText;
using test::UpdateTestEnv;
using test::ZipAnswer;

// The product name installed by most tests, used in settings paths and in expected row and status
// texts.
const QString kProduct = "Tarvix CAD";
// The error box the view records after an update in which a product failed.
const ShownBox kShortErrorBox{BoxKind::Error, "T150", "T181 T182"};
// The information box the view records once an update concluded for a product.
const ShownBox kConcludedBox{BoxKind::Information, "T158", "T160!"};

class UpdateRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication<QCoreApplication>(); }

  // view is declared before run, so run is destroyed before the view it was given.
  struct Run {
    test::RecordingView view;
    std::unique_ptr<UpdateRun> run;
  };
  // The Run is heap-allocated so the view keeps its address after return. Connect and stall limits
  // are cut to 3 s and 1.5 s so that failing cases end quickly.
  static std::unique_ptr<Run> MakeRun(UpdateTestEnv& t) {
    auto r = std::make_unique<Run>();
    r->run = std::make_unique<UpdateRun>(t.store, SettingsRoot::CurrentUser, r->view, TestText);
    r->run->queryLimits.connectMs = r->run->packageLimits.connectMs = 3000;
    r->run->queryLimits.stallMs = r->run->packageLimits.stallMs = 1500;
    return r;
  }
  // Offers 2.0.5.0 of the installed product in `package`, then runs Verify and Update.
  static std::unique_ptr<Run> UpdateTo(UpdateTestEnv& t, const HttpAnswer& package) {
    t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";
    t.packages["/atualizacao/pack205.zip"] = package;
    auto r = MakeRun(t);
    r->run->verify();
    r->run->update();
    return r;
  }
  // For example, Today(15) is the date a successful check writes as the next check.
  static QString Today(int days) { return setup::DateText(QDate::currentDate().addDays(days)); }
};

TEST_F(UpdateRunTest, NothingNewerIsOfferedAndNothingIsFetched) {
  const struct {
    const char* answer;
    const char* available;
  } cases[] = {
      {"retorno=2.0.4.3&pack.zip&1 mb'", "2.0.4.3"},
      {"retorno=2.0.4.3&pack-new-name.zip&1 mb'", "2.0.4.3"},  // same version, new file name
      {"retorno=2.0.3.9&old.zip&1 mb'", "2.0.3.9"},
      {"retorno='", "T156"},
      {"retorno=2.0.4.3'", "T156"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    UpdateTestEnv t;
    const QString folder = t.install(kProduct, 7, "2.0.4.3");
    const auto before = Snapshot(folder);
    t.trackerAnswers["7"] = c.answer;
    auto r = MakeRun(t);
    r->run->verify();
    ASSERT_EQ(r->view.rows.size(), 1u);
    EXPECT_EQ(r->view.rows[0].Available, c.available);
    EXPECT_EQ(r->view.rows[0].Current, "2.0.4.3");
    EXPECT_FALSE(r->view.rows[0].Checked);
    EXPECT_TRUE(r->view.rows[0].Size.isEmpty());
    EXPECT_EQ(r->view.boxes, std::vector<ShownBox>({{BoxKind::Information, "T158", "T161"}}));
    // Exactly two statuses, and no progress beyond the query.
    EXPECT_EQ(r->view.statuses, QStringList({"T151", "T159"}));
    // Finding nothing newer moves the next check 15 days ahead.
    EXPECT_EQ(t.nextCheck(), Today(15));
    // The only request is the tracker query, with key 7 and the client text percent-encoded. No
    // package was fetched.
    EXPECT_EQ(t.server->targets,
              QList<QByteArray>({"/site/tracker2.php?chave1=7&chave2=cli%20ente%261&chave3=0"}));
    EXPECT_EQ(Snapshot(folder), before);
  }
}

TEST_F(UpdateRunTest, AnAnswerWithPackageAndSizeIsOfferedChecked) {
  UpdateTestEnv t;
  t.install(kProduct, 7, "2.0.4.3");
  // The size text is shown exactly as the server wrote it, comma included.
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1,5 mb'";
  auto r = MakeRun(t);
  r->run->verify();
  ASSERT_EQ(r->view.rows.size(), 1u);
  EXPECT_EQ(r->view.rows[0].Product, kProduct);
  EXPECT_EQ(r->view.rows[0].Available, "2.0.5.0");
  EXPECT_EQ(r->view.rows[0].Size, "1,5 mb");
  EXPECT_TRUE(r->view.rows[0].Checked);
  EXPECT_TRUE(r->view.boxes.empty());
  // The package name from the answer becomes a path under /atualizacao/ on the same server.
  EXPECT_EQ(r->run->products()[0].DownloadPath, "/atualizacao/pack205.zip");
  // Something newer was found but not yet installed, so verify leaves the next check date alone.
  EXPECT_EQ(t.nextCheck(), "2026-01-01");
}

TEST_F(UpdateRunTest, AServerThatCannotBeAskedEndsVerifyWithTheErrorAndKeepsTheDate) {
  for (const char* why : {"refused", "stalled", "not found"}) {
    SCOPED_TRACE(why);
    UpdateTestEnv t;
    t.install(kProduct, 7, "2.0.4.3");
    // Refused: no server listens. The other two keep a server that either says nothing or answers
    // 404.
    if (QByteArray(why) == "refused") {
      t.server.reset();
    } else {
      const bool stalled = QByteArray(why) == "stalled";
      t.serveWith([stalled](const QByteArray&) {
        return stalled ? HttpAnswer{{}, false, 0, true} : Answer(404, "<html>no</html>");
      });
    }
    auto r = MakeRun(t);
    r->run->verify();
    ASSERT_EQ(r->view.rows.size(), 1u);
    EXPECT_EQ(r->view.rows[0].Available, "T156");
    EXPECT_FALSE(r->view.rows[0].Checked);
    // The last status is T175 and a single error box is shown. The date is not moved, so the check
    // stays due.
    EXPECT_EQ(r->view.statuses.last(), "T175");
    EXPECT_EQ(r->view.boxes, std::vector<ShownBox>({{BoxKind::Error, "T150", "T163"}}));
    EXPECT_EQ(t.nextCheck(), "2026-01-01");
  }
}

// Each way the tracker query fails says why, beside the one error message of the check.
TEST_F(UpdateRunTest, AFailedQueryNamesItsCause) {
  // A self-made certificate the updater does not trust. The TLS case must fail on it, even though
  // its answer offers an update.
  const test::TestCertificate untrusted = test::MakeCertificate("IP:127.0.0.1");
  ASSERT_FALSE(untrusted.certificate.isNull());
  // Chunk size 1000 in hexadecimal is 4096, the payload's length. The stream never ends.
  const QByteArray chunk = "1000\r\n" + QByteArray(4096, 'c') + "\r\n";
  const struct {
    const char* what;
    HttpAnswer answer;
    bool tls;
    const char* cause;  // how the cause begins
  } cases[] = {
      {"redirect", Answer(302, "moved", "Location: http://127.0.0.1:1/x\r\n"), false, "T194 302"},
      {"silent server", HttpAnswer{{}, false, 0, true}, false, "T193 ("},
      {"over the limit", Answer(200, QByteArray(kMaxAnswerBytes + 1, 'a')), false, "T195 ("},
      {"endless chunked",
       HttpAnswer{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", false, 0, false, 1,
                  chunk},
       false,
       "T195 ("},
      {"bad certificate", Answer(200, "retorno=2.0.5.0&pack.zip&1'"), true, "T192 ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateTestEnv t;
    t.install(kProduct, 7, "2.0.4.3");
    // The environment's server is replaced per case, with TLS only for the certificate case.
    t.server = std::make_unique<test::HttpTestServer>(
        [&](const QByteArray&) { return c.answer; },
        c.tls ? test::TlsServer(untrusted) : nullptr);
    // The Servidor setting is pointed at the replacement server, with https when TLS is used.
    t.store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update", "Servidor",
                      QString::fromLatin1(t.server->base(c.tls ? "https" : "http")));
    auto r = MakeRun(t);
    r->run->verify();
    // Exactly one cause per failed check, and its prefix identifies the kind of failure.
    ASSERT_EQ(r->view.checkCauses.size(), 1);
    EXPECT_TRUE(r->view.checkCauses[0].startsWith(c.cause)) << r->view.checkCauses[0].toStdString();
    EXPECT_EQ(r->view.boxes, std::vector<ShownBox>({{BoxKind::Error, "T150", "T163"}}));
    EXPECT_EQ(t.nextCheck(), "2026-01-01");
  }
}

// Nothing newer, but the next check date cannot be written: said, as a failure.
TEST_F(UpdateRunTest, ANextCheckDateThatCannotBeWrittenIsNamed) {
  UpdateTestEnv t;
  t.install(kProduct, 7, "2.0.4.3");
  t.trackerAnswers["7"] = "retorno=2.0.4.3&pack.zip&1 mb'";
  // A lock wait of 0 makes the store give up at once when it finds the file held.
  t.store.setLockWait(0);
  settings::FileLock held(t.store.fileOf(SettingsRoot::CurrentUser));
  ASSERT_EQ(held.take(0), settings::LockStatus::Held);
  auto r = MakeRun(t);
  r->run->verify();
  // First the usual nothing-newer box, then a second box, an error, naming the settings file that
  // could not be written.
  ASSERT_EQ(r->view.boxes.size(), 2u);
  EXPECT_EQ(r->view.boxes[0], (ShownBox{BoxKind::Information, "T158", "T161"}));
  EXPECT_EQ(r->view.boxes[1],
            (ShownBox{BoxKind::Error, "T150",
                      "the next check date (Prox) cannot be written to " +
                          t.store.fileOf(SettingsRoot::CurrentUser)}));
  EXPECT_EQ(t.nextCheck(), "2026-01-01");
}

TEST_F(UpdateRunTest, AnAnswerThatIsNotTheServersIsCouldNotCheck) {
  // The explicit length of 13 keeps the embedded NUL bytes that a C-string constructor would cut
  // off.
  const QByteArray binary("\x00\xff\x10retorno\x00='", 13);
  for (const QByteArray& page :
       {QByteArray(), QByteArray("<html><body>Service unavailable</body></html>"),
        QByteArray("no answer here"), QByteArray("retorno=2.0.4.-1&odd.zip&1 mb'"),
        QByteArray("retorno=<b>9.9</b>&pack.zip&1'"), QByteArray("retorno=9.0&../pack.zip&1'"),
        // Versions the installed one cannot be compared with.
        QByteArray("retorno=2.0.99999999999999999999999999.0&pack.zip&1'"),
        QByteArray("retorno=2.0.4.3.0&pack.zip&1'"), QByteArray("retorno=2.0.65536.0&pack.zip&1'"),
        binary}) {
    SCOPED_TRACE(page.toStdString());
    UpdateTestEnv t;
    const QString folder = t.install(kProduct, 7, "2.0.4.3");
    const auto before = Snapshot(folder);
    // The test server wraps the answer in a page; these are sent as they stand.
    t.serveWith([&](const QByteArray&) { return Answer(200, page); });
    auto r = MakeRun(t);
    r->run->verify();
    ASSERT_EQ(r->view.rows.size(), 1u);
    EXPECT_EQ(r->view.rows[0].Available, "T156");
    EXPECT_FALSE(r->view.rows[0].Checked);
    EXPECT_FALSE(r->run->anyChecked());
    EXPECT_EQ(r->view.statuses.last(), "T175");
    EXPECT_EQ(r->view.boxes, std::vector<ShownBox>({{BoxKind::Error, "T150", "T191"}}));
    EXPECT_EQ(t.nextCheck(), "2026-01-01");
    // Only the tracker query was sent. A rejected answer never leads to a download.
    EXPECT_EQ(t.server->targets.size(), 1);
    EXPECT_EQ(Snapshot(folder), before);
  }
}

TEST_F(UpdateRunTest, ProductKeysAndTheMachineVersion) {
  UpdateTestEnv t;
  const QString folder = t.install(kProduct, 7, "2.0.4.3");
  t.install("Other", 8, "1.0.0.0", "Other");
  // Keys named Update in any letter case, and keys of other products, must not become rows. The
  // same goes for a key without a version.
  for (const char* notProduct : {"Update", "UPDATE", "kelvaro", "Big Dumitex Tool"})
    t.store.writeText(SettingsRoot::CurrentUser, QString("Software\\Tarvix\\") + notProduct,
                      QStringLiteral("Versão"), "1.0.0.0");
  t.store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\No Version", "Class", "x");
  // The machine-wide key of the same product, same folder written another way.
  const auto machine = SettingsRoot::LocalMachine;
  t.store.writeText(machine, "Software\\Tarvix\\" + kProduct, QStringLiteral("Versão"), "2.0.5.0");
  t.store.writeText(machine, "Software\\Tarvix\\" + kProduct, QStringLiteral("Diretório"),
                    folder + "./Language/..");
  // And of the other product, in a folder that differs only in letter case.
  t.store.writeText(machine, "Software\\Tarvix\\Other", QStringLiteral("Versão"), "3.0.0.0");
  // Other's machine key names a folder that differs only in letter case, so it is treated as a
  // different install.
  t.store.writeText(machine, "Software\\Tarvix\\Other", QStringLiteral("Diretório"),
                    t.env.path("home/.local/share/tarvix/programs/OTHER/"));
  QDir().mkpath(t.env.path("home/.local/share/tarvix/programs/OTHER"));

  auto r = MakeRun(t);
  r->run->verify();
  ASSERT_EQ(r->view.rows.size(), 2u);
  EXPECT_EQ(r->view.rows[0].Product, "Other");
  EXPECT_EQ(r->view.rows[0].Current, "1.0.0.0");
  EXPECT_EQ(r->view.rows[1].Product, kProduct);
  EXPECT_EQ(r->view.rows[1].Current, "2.0.5.0");
  EXPECT_EQ(t.version(kProduct), "2.0.5.0");
  EXPECT_EQ(t.version("Other"), "1.0.0.0");
}

TEST_F(UpdateRunTest, ANewerPackageReplacesAddsRecordsAndReports) {
  UpdateTestEnv t;
  const QString folder = t.install(kProduct, 7, "2.0.4.3");
  auto r = UpdateTo(t, ZipAnswer("good.zip"));

  EXPECT_EQ(test::readFile(folder + "a.txt"), "new a\n");
  EXPECT_EQ(test::readFile(folder + "Language/English.lce"), "new lce\n");
  EXPECT_EQ(test::readFile(folder + "Help/new/guide.txt"), "guide\n");
  EXPECT_EQ(test::readFile(folder + "keep.txt"), "keep\n");
  // The executable bit of bin/tool comes from the package.
  EXPECT_TRUE(QFileInfo(folder + "bin/tool").isExecutable());
  EXPECT_EQ(t.version(kProduct), "2.0.5.0");
  EXPECT_EQ(r->view.rows[0].Available, "T168");
  EXPECT_EQ(r->view.rows[0].Current, "2.0.5.0");
  EXPECT_FALSE(r->view.rows[0].Checked);
  EXPECT_EQ(r->run->products()[0].DownloadStatus, DownloadResult::Updated);
  EXPECT_EQ(r->view.boxes, std::vector<ShownBox>({kConcludedBox}));
  // After the first two statuses, the run reports the product being updated and then the
  // conclusion.
  EXPECT_EQ(r->view.statuses.mid(2), QStringList({"T165 Tarvix CAD", "T160."}));
  EXPECT_EQ(t.nextCheck(), Today(15));
  // The last request notifies the server with the client text, product key and new version.
  EXPECT_EQ(t.server->targets.last(),
            "/site/email.php?subject=10-UPDATE&body=cli%20ente%261;7;2.0.5.0");
  EXPECT_TRUE(t.leftovers().isEmpty()) << t.leftovers().join(",").toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder + ".tvxupdate"));
  EXPECT_FALSE(QFileInfo::exists(folder + ".tvxupdate.lock"));
  // The final progress report is (-1, -1) once the update is over.
  EXPECT_EQ(r->view.progress.back(), std::make_pair(qint64(-1), qint64(-1)));

  // The added files are the uninstaller's to remove, and their folders too, deepest first.
  IniFile log(folder + kProduct + ".ini", IniEncoding::Utf8);
  EXPECT_EQ(log.readString("Files", folder + "Help/new/guide.txt", ""), "1");
  EXPECT_EQ(log.readString("Files", folder + "bin/tool", ""), "1");
  // instlng.lce keeps 0, unlike the files the update added, which are marked 1.
  EXPECT_EQ(log.readString("Files", folder + "instlng.lce", ""), "0");
  // The exact key order of the Dir section is checked, new folders included.
  EXPECT_EQ(log.keys("Dir"), QStringList({"0", "Inst", "1", "2", "3"}));
  EXPECT_EQ(log.readString("Dir", "0", ""), folder + "Help/new/");
  EXPECT_EQ(log.readString("Dir", "1", ""), folder + "Language/");
  EXPECT_EQ(log.readString("Dir", "2", ""), folder + "Help/");
  EXPECT_EQ(log.readString("Dir", "3", ""), folder + "bin/");
  EXPECT_EQ(log.readString("Dir", "Inst", ""), folder);
}

// The new version is in place before its added files go into the install log: a log that
// cannot be read whole is left alone, and the update, kept, names it as its cause.
TEST_F(UpdateRunTest, AnInstallLogThatCannotTakeTheAddedFilesIsNamedBesideTheUpdate) {
  const struct {
    const char* name;
    std::function<void(const QString& log)> spoil;
  } cases[] = {
      {"a folder at its path",
       [](const QString& log) {
         // A folder holding a file takes the log's place, so the log cannot be opened or removed
         // as a file.
         ASSERT_TRUE(QFile::remove(log));
         ASSERT_TRUE(QDir().mkpath(log + "/inside"));
       }},
      {"beyond the read limit",
       [](const QString& log) {
         QFile file(log);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         // The log is grown to one byte past InstallLog::kMaxSize, so it cannot be read whole.
         ASSERT_TRUE(file.resize(setup::InstallLog::kMaxSize + 1));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateTestEnv t;
    const QString folder = t.install(kProduct, 7, "2.0.4.3");
    const QString log = folder + kProduct + ".ini";
    c.spoil(log);
    const auto logBefore = Snapshot(log);
    const qint64 logSize = QFileInfo(log).size();
    auto r = UpdateTo(t, ZipAnswer("good.zip"));

    EXPECT_EQ(test::readFile(folder + "a.txt"), "new a\n");
    EXPECT_EQ(test::readFile(folder + "Help/new/guide.txt"), "guide\n");
    EXPECT_EQ(t.version(kProduct), "2.0.5.0");
    EXPECT_EQ(r->run->products()[0].DownloadStatus, DownloadResult::Updated);
    EXPECT_EQ(r->view.rows[0].Available, "T168");
    EXPECT_EQ(r->view.rows[0].Current, "2.0.5.0");
    // The only cause names the install log, and the update still concludes with the information
    // box.
    EXPECT_EQ(r->view.causes, QStringList({"T180 (install log)"}));
    EXPECT_EQ(r->view.boxes, std::vector<ShownBox>({kConcludedBox}));
    // Both content and size are compared, so the log is shown to be untouched, not rewritten.
    EXPECT_EQ(Snapshot(log), logBefore);
    EXPECT_EQ(QFileInfo(log).size(), logSize);
    EXPECT_FALSE(QFileInfo::exists(folder + ".tvxupdate"));
    EXPECT_FALSE(QFileInfo::exists(folder + ".tvxupdate.lock"));
  }
}

TEST_F(UpdateRunTest, EveryFailedPackageLeavesTheProductAsItWas) {
  // The fixture's bytes give the exact size and SHA-256 used to build the bytes and digest cases.
  const QByteArray good = test::readFile(test::ZipFixture("good.zip"));
  auto sha = [](const QByteArray& b) {
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex();
  };
  // The package is cut 20 bytes short of the full fixture.
  HttpAnswer truncated = Answer(200, good);
  truncated.bytes.chop(20);
  const struct {
    const char* name;
    HttpAnswer package;
    QByteArray extra;  // after the answer's closing quote
    DownloadResult status;
    const char* rowText;
    const char* cause;  // how the cause's text begins
  } cases[] = {
      {"truncated", truncated, {}, DownloadResult::Failed, "T150", "T195"},
      {"bytes wrong", ZipAnswer("good.zip"),
       "bytes=" + QByteArray::number(good.size() + 1) + "&sha256=" + sha(good) + "'",
       DownloadResult::Failed, "T150", "T195"},
      {"digest wrong", ZipAnswer("good.zip"),
       "bytes=" + QByteArray::number(good.size()) + "&sha256=" + sha("other") + "'",
       DownloadResult::Failed, "T150", "T196"},
      {"check unreadable", ZipAnswer("good.zip"), "bytes=12&sha256=zz", DownloadResult::Failed,
       "T150", "T196"},
      {"html page",
       Answer(200, "<html><body>Welcome</body></html>"),
       {},
       DownloadResult::Failed,
       "T150",
       "T197"},
      {"empty zip", ZipAnswer("empty.zip"), {}, DownloadResult::Failed, "T150", "T197"},
      {"stalled",
       HttpAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nPK", false},
       {},
       DownloadResult::Failed,
       "T150",
       "T193"},
      {"redirect",
       Answer(302, "", "Location: http://127.0.0.2/atualizacao/pack205.zip\r\n"),
       {},
       DownloadResult::NotFound,
       "T169",
       "T194 302"},
      {"not found",
       Answer(404, "<html>no</html>"),
       {},
       DownloadResult::NotFound,
       "T169",
       "T194 404"},
      {"gone", Answer(410, "<html>no</html>"), {}, DownloadResult::NotFound, "T169", "T194 410"},
      {"server error",
       Answer(500, "<html>no</html>"),
       {},
       DownloadResult::Failed,
       "T150",
       "T194 500"},
      {"parent folder", ZipAnswer("dotdot.zip"), {}, DownloadResult::Failed, "T150", "T197"},
      {"absolute", ZipAnswer("absolute.zip"), {}, DownloadResult::Failed, "T150", "T197"},
      {"backslash parent", ZipAnswer("backslash.zip"), {}, DownloadResult::Failed, "T150", "T197"},
      {"a NUL in a name", ZipAnswer("nul.zip"), {}, DownloadResult::Failed, "T150", "T197"},
      {"a FIFO", ZipAnswer("fifo.zip"), {}, DownloadResult::Failed, "T150", "T197"},
      {"link then a file through it",
       ZipAnswer("link.zip"),
       {},
       DownloadResult::Failed,
       "T150",
       "T197"},
      {"understated size",
       ZipAnswer("understated.zip"),
       {},
       DownloadResult::Failed,
       "T150",
       "T197"},
      {"names that clash", ZipAnswer("clash.zip"), {}, DownloadResult::Failed, "T150", "T197"},
      {"name the log cannot hold",
       ZipAnswer("equals.zip"),
       {},
       DownloadResult::Failed,
       "T150",
       "T197"},
      {"the updater's journal",
       ZipAnswer("journal.zip"),
       {},
       DownloadResult::Failed,
       "T150",
       "T197"},
      {"its journal in other letters",
       ZipAnswer("journal_case.zip"),
       {},
       DownloadResult::Failed,
       "T150",
       "T197"},
      {"its journal in the old form",
       ZipAnswer("journal_old.zip"),
       {},
       DownloadResult::Failed,
       "T150",
       "T197"},
      {"its backups", ZipAnswer("work_backup.zip"), {}, DownloadResult::Failed, "T150", "T197"},
      {"the install log", ZipAnswer("install_log.zip"), {}, DownloadResult::Failed, "T150", "T197"},
      {"names that differ only in case",
       ZipAnswer("case_pair.zip"),
       {},
       DownloadResult::Failed,
       "T150",
       "T197"},
      {"a name that differs only in case from the product's",
       ZipAnswer("case_installed.zip"),
       {},
       DownloadResult::Failed,
       "T150",
       "T197"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateTestEnv t;
    const QString folder = t.install(kProduct, 7, "2.0.4.3");
    // The snapshot covers the folder above the product, so files written outside the product
    // folder also show up as a change.
    const auto before = Snapshot(QDir::cleanPath(folder + ".."));
    t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'" + c.extra;
    t.packages["/atualizacao/pack205.zip"] = c.package;
    auto r = MakeRun(t);
    r->run->verify();
    // The row must be checked, or update() would attempt nothing and the case would prove nothing.
    ASSERT_TRUE(r->view.rows.at(0).Checked);
    r->run->update();
    EXPECT_EQ(Snapshot(QDir::cleanPath(folder + "..")), before);
    // No file may appear at the filesystem root, whatever path the package's entries name.
    EXPECT_FALSE(QFileInfo::exists("/tvx-update-test-evil.txt"));
    EXPECT_EQ(t.version(kProduct), "2.0.4.3");
    EXPECT_TRUE(t.leftovers().isEmpty()) << t.leftovers().join(",").toStdString();
    EXPECT_EQ(r->run->products()[0].DownloadStatus, c.status);
    EXPECT_EQ(r->view.rows[0].Available, c.rowText);
    EXPECT_EQ(r->view.rows[0].Current, "2.0.4.3");
    // Only the error: nothing was concluded, and the next check stays due.
    EXPECT_EQ(r->view.boxes, std::vector<ShownBox>({kShortErrorBox}));
    ASSERT_EQ(r->view.causes.size(), 1);
    EXPECT_TRUE(r->view.causes[0].startsWith(c.cause)) << r->view.causes[0].toStdString();
    // The last status is T174 whenever the update failed.
    EXPECT_EQ(r->view.statuses.last(), "T174");
    EXPECT_EQ(t.nextCheck(), "2026-01-01");
    // An announced check that cannot be read is not worth the download.
    EXPECT_EQ(t.requestsFor("/atualizacao/"), QByteArray(c.name) == "check unreadable" ? 0 : 1);
    EXPECT_EQ(t.requestsFor("/site/email.php"), 0);
  }
}

TEST_F(UpdateRunTest, AServerGoneBeforeTheDownloadFailsIt) {
  UpdateTestEnv t;
  const QString folder = t.install(kProduct, 7, "2.0.4.3");
  const auto before = Snapshot(folder);
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";
  auto r = MakeRun(t);
  r->run->verify();
  // The server disappears between the check and the download, so the download itself fails to
  // connect (T192).
  t.server.reset();
  r->run->update();
  EXPECT_EQ(r->run->products()[0].DownloadStatus, DownloadResult::Failed);
  EXPECT_EQ(Snapshot(folder), before);
  EXPECT_EQ(r->view.boxes, std::vector<ShownBox>({kShortErrorBox}));
  ASSERT_EQ(r->view.causes.size(), 1);
  EXPECT_TRUE(r->view.causes[0].startsWith("T192")) << r->view.causes[0].toStdString();
  EXPECT_EQ(t.nextCheck(), "2026-01-01");
}

TEST_F(UpdateRunTest, SpecialBitsAreNeverWritten) {
  UpdateTestEnv t;
  const QString folder = t.install(kProduct, 7, "2.0.4.3");
  auto r = UpdateTo(t, ZipAnswer("setuid.zip"));
  ASSERT_EQ(r->run->products()[0].DownloadStatus, DownloadResult::Updated);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder + "a.txt").constData(), &st), 0);
  // Masking with 07777 shows that no setuid, setgid or sticky bit was written: a.txt gets 0755 and
  // b.txt 0644.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat(QFile::encodeName(folder + "b.txt").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(UpdateRunTest, AFailureHalfwayThroughTheReplacementRestoresEveryFile) {
  UpdateTestEnv t;
  const QString folder = t.install(kProduct, 7, "2.0.4.3");
  const auto before = Snapshot(folder);
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";
  t.packages["/atualizacao/pack205.zip"] = ZipAnswer("good.zip");
  auto r = MakeRun(t);
  int placed = 0;
  // The hook allows two replacements and refuses the third. The two files already placed must then
  // be restored.
  r->run->beforeReplace = [&](const QString&) { return placed++ < 2; };
  r->run->verify();
  r->run->update();
  // A count of 3 shows the hook stopped at the third file.
  EXPECT_EQ(placed, 3);
  EXPECT_EQ(r->run->products()[0].DownloadStatus, DownloadResult::Failed);
  EXPECT_EQ(Snapshot(folder), before);
  EXPECT_EQ(t.version(kProduct), "2.0.4.3");
}

TEST_F(UpdateRunTest, TwoProductsTheFirstRedirectedTheSecondUpdated) {
  UpdateTestEnv t;
  t.install("Alpha", 1, "1.0.0.0", "Alpha");
  const QString beta = t.install("Beta", 2, "1.0.0.0", "Beta");
  t.trackerAnswers["1"] = "retorno=1.1.0.0&alpha.zip&1 kb'";
  t.trackerAnswers["2"] = "retorno=1.1.0.0&beta.zip&1 kb'";
  t.packages["/atualizacao/alpha.zip"] =
      Answer(302, "", "Location: http://127.0.0.2/atualizacao/alpha.zip\r\n");
  t.packages["/atualizacao/beta.zip"] = ZipAnswer("good.zip");
  auto r = MakeRun(t);
  r->run->verify();
  r->run->update();
  ASSERT_EQ(r->view.rows.size(), 2u);
  EXPECT_EQ(r->view.rows[0].Available, "T169");
  EXPECT_EQ(r->view.rows[1].Available, "T168");
  EXPECT_EQ(test::readFile(beta + "a.txt"), "new a\n");
  // Alpha's error box comes before Beta's concluded box, in product order.
  EXPECT_EQ(r->view.boxes, std::vector<ShownBox>({kShortErrorBox, kConcludedBox}));
  // Alpha failed: its next check stays due.
  EXPECT_EQ(t.nextCheck(), "2026-01-01");
}

TEST_F(UpdateRunTest, ARunningProductIsSkippedOnCancelAndNothingSelectedIsSaid) {
  UpdateTestEnv t;
  const QString folder = t.install(kProduct, 7, "2.0.4.3");
  // The Class value names the instance channel the run uses to find the product running.
  t.store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\" + kProduct, "Class",
                    "TForTestProduct");
  InstanceChannel running("TForTestProduct");
  // Listening on that channel makes the product appear running to the run.
  ASSERT_TRUE(running.listen([](const QByteArray&) { return 0u; }));
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";
  t.packages["/atualizacao/pack205.zip"] = ZipAnswer("good.zip");
  auto r = MakeRun(t);
  r->run->verify();
  r->run->update();
  // The question is asked once, with the product's name. The skip happens before any download.
  EXPECT_EQ(r->view.asked, QStringList({"T166 Tarvix CAD T167"}));
  EXPECT_EQ(t.requestsFor("/atualizacao/"), 0);
  EXPECT_EQ(t.version(kProduct), "2.0.4.3");

  // Nothing checked: nothing attempted.
  r->run->setChecked(0, false);
  r->view.boxes.clear();
  r->run->update();
  EXPECT_EQ(r->view.boxes, std::vector<ShownBox>({{BoxKind::Warning, "T158", "T173"}}));
}

TEST_F(UpdateRunTest, AnAbortedDownloadIsRolledBackAndEndsTheRun) {
  UpdateTestEnv t;
  const QString alpha = t.install("Alpha", 1, "1.0.0.0", "Alpha");
  t.install("Beta", 2, "1.0.0.0", "Beta");
  const auto before = Snapshot(alpha);
  t.trackerAnswers["1"] = "retorno=1.1.0.0&alpha.zip&1 kb'";
  t.trackerAnswers["2"] = "retorno=1.1.0.0&beta.zip&1 kb'";
  HttpAnswer slow = ZipAnswer("good.zip");
  // Eight bytes every 5 ms, so the download is still running when progress first reports.
  slow.trickleMs = 5;
  slow.chunk = 8;
  t.packages["/atualizacao/alpha.zip"] = slow;
  t.packages["/atualizacao/beta.zip"] = ZipAnswer("good.zip");
  auto r = MakeRun(t);
  r->run->packageLimits.stallMs = 10000;  // only the abort may end this download
  r->run->verify();
  // The first progress report with bytes received aborts the run from inside the download.
  r->view.onProgress = [&](qint64 received) {
    if (received > 0)
      r->run->abort();
  };
  r->run->update();
  EXPECT_EQ(r->run->products()[0].DownloadStatus, DownloadResult::Failed);
  EXPECT_EQ(Snapshot(alpha), before);
  // Beta is never requested: an abort ends the whole run, not just the current product.
  EXPECT_EQ(t.requestsFor("/atualizacao/beta.zip"), 0);
  // An aborted run shows no boxes at all.
  EXPECT_TRUE(r->view.boxes.empty());
}

TEST_F(UpdateRunTest, AProductFolderThatIsNotAnAbsoluteFolderFails) {
  // An empty folder, a relative folder and a missing folder all fail before any download.
  for (const char* folder : {"", "relative/folder", "/no/such/folder"}) {
    SCOPED_TRACE(folder);
    UpdateTestEnv t;
    t.install(kProduct, 7, "2.0.4.3");
    t.store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\" + kProduct,
                      QStringLiteral("Diretório"), folder);
    t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";
    t.packages["/atualizacao/pack205.zip"] = ZipAnswer("good.zip");
    auto r = MakeRun(t);
    r->run->verify();
    r->run->update();
    EXPECT_EQ(r->run->products()[0].DownloadStatus, DownloadResult::Failed);
    EXPECT_EQ(t.requestsFor("/atualizacao/"), 0);
    // Nothing is written to the current directory, where a relative or empty folder would resolve.
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/a.txt"));
  }
}

TEST_F(UpdateRunTest, ASlowPackageEndsWithTheTimeOut) {
  const struct {
    const char* name;
    const char* seconds;  // TempoLimite
    const char* rate;     // TaxaMinima
    int rateWindowMs;
    const char* detail;
  } cases[] = {
      {"whole transfer", "1", "", 60000, "too long"},
      {"minimum rate", "", "100000", 500, "minimum rate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateTestEnv t;
    const QString folder = t.install(kProduct, 7, "2.0.4.3");
    const auto before = Snapshot(folder);
    t.store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update", "TempoLimite",
                      c.seconds);
    t.store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update", "TaxaMinima", c.rate);
    HttpAnswer slow = ZipAnswer("good.zip");
    slow.trickleMs = 100;  // ten bytes a second: never stalled, always too slow
    t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";
    t.packages["/atualizacao/pack205.zip"] = slow;
    auto r = MakeRun(t);
    r->run->packageLimits.rateWindowMs = c.rateWindowMs;
    QElapsedTimer clock;
    clock.start();
    r->run->verify();
    r->run->update();
    // The test must end well under 10 seconds, so the limit, not the stall time, ended the
    // download.
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_EQ(r->view.causes.size(), 1);
    EXPECT_TRUE(r->view.causes[0].startsWith("T193")) << r->view.causes[0].toStdString();
    // The cause says which limit ended the download.
    EXPECT_TRUE(r->view.causes[0].contains(c.detail)) << r->view.causes[0].toStdString();
    EXPECT_EQ(r->run->products()[0].DownloadStatus, DownloadResult::Failed);
    EXPECT_EQ(Snapshot(folder), before);
    EXPECT_EQ(t.nextCheck(), "2026-01-01");
  }
}

TEST_F(UpdateRunTest, TheLimitsComeFromTheSettingsOverSoundDefaults) {
  UpdateTestEnv t;
  test::RecordingView view;
  UpdateRun run(t.store, SettingsRoot::CurrentUser, view, TestText);
  // The defaults are one hour (3,600,000 ms) for a package and 1,024 bytes a second.
  EXPECT_EQ(run.packageLimits.totalMs, 3600 * 1000);
  EXPECT_EQ(run.packageLimits.minBytesPerSecond, 1024);
  EXPECT_GT(run.queryLimits.totalMs, 0);
  const auto limits = [&](const char* seconds, const char* rate) {
    t.store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update", "TempoLimite",
                      seconds);
    t.store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update", "TaxaMinima", rate);
    // PackageLimits reads TempoLimite and TaxaMinima, falling back to the given limits for values
    // it does not accept.
    return PackageLimits(t.store, SettingsRoot::CurrentUser, run.packageLimits);
  };
  EXPECT_EQ(limits("90", "10").totalMs, 90000);
  EXPECT_EQ(limits("90", "10").minBytesPerSecond, 10);
  // Empty, zero, negative, non-numeric and exponent forms are all rejected, and both limits keep
  // their defaults.
  for (const char* bad : {"", "0", "-5", "ten", "1e3"}) {
    EXPECT_EQ(limits(bad, bad).totalMs, 3600 * 1000) << bad;
    EXPECT_EQ(limits(bad, bad).minBytesPerSecond, 1024) << bad;
  }
}

TEST_F(UpdateRunTest, EveryCheckFirstUndoesAnInterruptedUpdate) {
  for (const char* recorded : {"2.0.4.3", "2.0.5.0"}) {
    SCOPED_TRACE(recorded);
    UpdateTestEnv t;
    const QString folder = t.install(kProduct, 7, "2.0.4.3");
    const auto before = Snapshot(folder);
    {
      // Stopped dead halfway through the replacement.
      setup::ProductWorkArea area(QFileInfo(folder).canonicalFilePath());
      ASSERT_TRUE(area.prepare("2.0.5.0"));
      test::writeFile(area.stagingFolder() + "/a.txt", "new a\n");
      test::writeFile(area.stagingFolder() + "/b/new.txt", "new\n");
      test::writeFile(area.stagingFolder() + "/keep.txt", "new keep\n");
      int seen = 0;
      // The third replacement throws, as if the process died with some files already placed.
      area.beforeReplace = [&](const QString&) {
        if (seen++ == 2)
          throw std::runtime_error("killed");
        return true;
      };
      EXPECT_THROW(area.place(), std::runtime_error);
    }
    // The folder now really differs, so the check below is shown to restore it.
    ASSERT_NE(Snapshot(folder), before);
    // The recorded version is either the old or the new one. Both must lead to the old files
    // coming back.
    t.store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\" + kProduct,
                      QStringLiteral("Versão"), recorded);
    // Nothing newer on the server: the run still leaves the product whole.
    t.trackerAnswers["7"] = "retorno=2.0.4.3&pack.zip&1 kb'";
    auto r = MakeRun(t);
    r->run->verify();
    EXPECT_TRUE(r->view.problems.isEmpty()) << r->view.problems.join("|").toStdString();
    // Not every file was placed: whatever the settings say, the old version comes back.
    EXPECT_EQ(Snapshot(folder), before);
    // Even while repairing, nothing is downloaded when the server offers nothing newer.
    EXPECT_EQ(t.requestsFor("/atualizacao/"), 0);
  }
}

TEST_F(UpdateRunTest, AFolderHeldByAnotherProgramIsNamedAndLeftAlone) {
  UpdateTestEnv t;
  const QString folder = t.install(kProduct, 7, "2.0.4.3");
  const auto before = Snapshot(folder);
  setup::ProductFolderLock other;
  // Another holder of the product folder lock, taken before the run.
  ASSERT_EQ(other.lock(folder), setup::FolderLockStatus::Locked);
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";
  t.packages["/atualizacao/pack205.zip"] = ZipAnswer("good.zip");
  auto r = MakeRun(t);
  r->run->verify();
  // Exactly one problem, naming the folder, and a failed, unchecked row.
  ASSERT_EQ(r->view.problems.size(), 1);
  EXPECT_TRUE(r->view.problems[0].startsWith("T198 " + folder))
      << r->view.problems[0].toStdString();
  EXPECT_EQ(r->view.rows[0].Available, "T150");
  EXPECT_FALSE(r->view.rows[0].Checked);
  ASSERT_EQ(r->view.boxes.size(), 1u);
  EXPECT_EQ(r->view.boxes[0].kind, BoxKind::Error);
  EXPECT_TRUE(r->view.boxes[0].text.contains(folder));
  EXPECT_EQ(t.nextCheck(), "2026-01-01");
  // Still held when the update starts: the product fails, named, and stays as it was.
  other.unlock();
  r->run->setChecked(0, true);
  ASSERT_EQ(other.lock(folder), setup::FolderLockStatus::Locked);
  r->view.boxes.clear();
  r->run->update();
  other.unlock();  // its lock file goes with it
  EXPECT_EQ(Snapshot(folder), before);
  // The held folder stops the product before its download.
  EXPECT_EQ(t.requestsFor("/atualizacao/"), 0);
}

}  // namespace
}  // namespace tvx::update
