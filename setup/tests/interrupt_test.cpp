// An installer interrupted while it writes a payload file: the half-written file inside the
// install folder goes with the private temporary folder, whichever of the three signals ends it.
// Each run is a child process of its own, killed at a known point: the entry's data is complete
// but the file still has its temporary name.
#include "platform/tests/test_env.h"
#include "platform/tests/zip_maker.h"
#include "platform/zip.h"
#include "setup/private_temp_folder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace tvx::setup {
namespace {

QStringList EntriesBelow(const QString& folder) {
  QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  names.sort();
  return names;
}

TEST(InstallInterrupt, ASignalDuringAnEntryRemovesItsHalfWrittenFile) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    test::TempEnv env;
    env.set("TMPDIR", env.path("tmp"));
    const QString archive = env.path("payload.zip");
    test::writeFile(archive, test::MakeZip({{"done.txt", "complete"},
                                            {"Help/", "", 040755},
                                            {"Help/manual.pdf", QByteArray(100000, 'p')}}));
    const QString target = env.path("inst");
    test::writeFile(target + "/earlier.txt", "kept");
    test::writeFile(env.path("canary"), "canary");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child: the installer's interrupt handling, then the extraction, stopped as the
      // manual is about to be renamed into place.
      const auto temp = PrivateTempFolder::make();
      if (!temp)
        ::_exit(2);
      temp->removeOnSignals();
      ExtractZip(archive, target, {QStringLiteral("*")}, {}, {},
                 [signal](const ZipEntryResult& e) {
                   if (e.name == QLatin1String("Help/manual.pdf"))
                     std::raise(signal);
                   return true;
                 },
                 {.making = MarkHalfWrittenFile, .done = ClearHalfWrittenFile});
      ::_exit(3);  // the signal did not end it
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(EntriesBelow(target), (QStringList{"Help", "done.txt", "earlier.txt"}));
    EXPECT_TRUE(EntriesBelow(target + "/Help").isEmpty());
    EXPECT_EQ(test::readFile(target + "/done.txt"), "complete");
    EXPECT_EQ(test::readFile(target + "/earlier.txt"), "kept");
    EXPECT_TRUE(EntriesBelow(env.path("tmp")).isEmpty());
    EXPECT_EQ(test::readFile(env.path("canary")), "canary");
  }
}

}  // namespace
}  // namespace tvx::setup
