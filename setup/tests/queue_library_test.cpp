/*
 * Checks the queue library's loader and what a loaded library reports. Loading is refused for a
 * bare name, a relative path, a missing file, a file that is not a library, or a library without
 * both exports. A loaded library lists the recorded sync users and copies files into each user's
 * Install folder, returning how many files were not queued.
 */
#include "setup/queue_library.h"

#include "platform/tests/fake_sync_manager.h"
#include "platform/tests/test_env.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tvx::setup {
namespace {

TEST(QueueLibraryTest, LoadsOnlyByAbsolutePathAndWithBothExports) {
  test::TempEnv env;
  const struct {
    const char* what;
    QString path;
  } refused[] = {
      {"bare name", QStringLiteral("libtvxqueue.so")},
      {"relative", QDir::current().relativeFilePath(QStringLiteral(TVX_QUEUE_LIBRARY))},
      {"missing", env.path("libtvxqueue.so")},
      {"not a library", env.path("fake.so")},
      {"without the exports", QStringLiteral(TVX_OTHER_LIBRARY)},
  };
  // The file is written after the table is built but before the loop, so the "not a library" case
  // finds a file that exists yet cannot be loaded.
  test::writeFile(env.path("fake.so"), "not ELF");
  for (const auto& c : refused)
    EXPECT_EQ(QueueLibrary::load(c.path), nullptr) << c.what;
  EXPECT_NE(QueueLibrary::load(QStringLiteral(TVX_QUEUE_LIBRARY)), nullptr);
}

TEST(QueueLibraryTest, ReadsUsersAndTheCountOfFilesNotQueued) {
  test::TempEnv env;
  const auto lib = QueueLibrary::load(QStringLiteral(TVX_QUEUE_LIBRARY));
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->userList(), QStringList());
  test::RecordSyncUsers(env.path("palm"), {{"Handheld1", {}}, {"Handheld2", {}}});
  EXPECT_EQ(lib->userList(), (QStringList{"Handheld1", "Handheld2"}));
  test::writeFile(env.path("t.pdb"), "T");
  EXPECT_EQ(lib->installFiles({"Handheld1", "Handheld2"}, {env.path("t.pdb")}), 0);
  EXPECT_TRUE(QFileInfo::exists(env.path("palm/Handheld2/Install/t.pdb")));
  // Two users and two files make four pairs, and only Handheld1 with t.pdb can be queued, so 4 - 1
  // = 3: Ghost with both files, and Handheld1 with the missing no.pdb.
  EXPECT_EQ(lib->installFiles({"Handheld1", "Ghost"}, {env.path("t.pdb"), env.path("no.pdb")}), 3);
}

}  // namespace
}  // namespace tvx::setup
