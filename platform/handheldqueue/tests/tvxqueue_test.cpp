/*
 * Loads the built handheld-install library with dlopen, as the installer does, and drives its two
 * C entry points against a temporary environment with recorded sync users. The fixture resolves
 * both symbols in SetUp and offers two helpers. listUsers gathers names through the C callback
 * into a QStringList. queue turns vectors into the arrays-plus-last-index form the library
 * expects.
 */
#include "platform/handheldqueue/tvxqueue.h"

#include "platform/tests/fake_sync_manager.h"
#include "platform/tests/test_env.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tvx {
namespace {

// The built library, loaded as the installer loads it.
class TvxQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here rather
    // than midway through a test. RTLD_LOCAL keeps the library's symbols out of the global
    // namespace.
    handle_ = ::dlopen(TVX_QUEUE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << ::dlerror();
    users_ = reinterpret_cast<GetPalmUserListFn>(::dlsym(handle_, "GetPalmUserListDLL"));
    install_ = reinterpret_cast<PalmFilesInstallFn>(::dlsym(handle_, "PalmFilesInstallDLL"));
    ASSERT_NE(users_, nullptr);
    ASSERT_NE(install_, nullptr);
  }
  void TearDown() override {
    if (handle_)
      ::dlclose(handle_);
  }
  QStringList listUsers(int* count = nullptr) {
    QStringList out;
    // The lambda captures nothing, so it converts to the TvxAddUserName function pointer; the
    // QStringList travels through the void* argument.
    const int n = users_(&out, [](void* list, const char* name) {
      static_cast<QStringList*>(list)->append(QString::fromUtf8(name));
    });
    if (count)
      *count = n;
    return out;
  }
  int queue(const std::vector<QByteArray>& users, const std::vector<QByteArray>& files) {
    std::vector<const char*> u, f;
    for (const QByteArray& s : users)
      u.push_back(s.constData());
    for (const QByteArray& s : files)
      f.push_back(s.constData());
    // The value -99 shows whether the library wrote the result at all.
    int result = -99;
    // An empty vector gives -1, which the library reads as "no elements".
    install_(u.data(), static_cast<int>(u.size()) - 1, f.data(), static_cast<int>(f.size()) - 1,
             &result);
    return result;
  }

  test::TempEnv env_;
  void* handle_ = nullptr;
  GetPalmUserListFn users_ = nullptr;
  PalmFilesInstallFn install_ = nullptr;
};

// Looks up two internal sync-layer symbols by their mangled names and expects neither to be
// visible.
TEST_F(TvxQueueTest, OnlyTheTwoEntryPointsAreExported) {
  // The sync layer compiled into the library stays private to it.
  EXPECT_EQ(::dlsym(handle_, "_ZNK3tvx12HandheldSync5usersEv"), nullptr);
  EXPECT_EQ(::dlsym(handle_, "_ZN3tvx13SettingsStoreC1Ev"), nullptr);
}

TEST_F(TvxQueueTest, ListsTheSyncUsersInTheirOrder) {
  int count = 0;
  // Before RecordSyncUsers there is no sync root, so the list is empty and the count is 0.
  EXPECT_TRUE(listUsers(&count).isEmpty());  // no sync root: no users
  EXPECT_EQ(count, 0);
  // The second user has the folder "joao" and a non-ASCII name, which must survive the UTF-8 round
  // trip unchanged.
  test::RecordSyncUsers(env_.path("palm"),
                        {{"Handheld2", {}}, {QString::fromUtf8("Jo\u00e3o"), "joao"}});
  EXPECT_EQ(listUsers(&count), (QStringList{"Handheld2", QString::fromUtf8("Jo\u00e3o")}));
  EXPECT_EQ(count, 2);
  // A null callback returns -1 at once.
  EXPECT_EQ(users_(nullptr, nullptr), -1);
}

TEST_F(TvxQueueTest, QueuesEveryFileForEveryUserAndCountsWhatFailed) {
  test::RecordSyncUsers(env_.path("palm"), {{"Handheld1", {}}, {"Handheld2", "h2"}});
  test::writeFile(env_.path("files/a.pdb"), "A");
  test::writeFile(env_.path("files/b.prc"), "B");
  const QByteArray a = env_.path("files/a.pdb").toUtf8(), b = env_.path("files/b.prc").toUtf8();
  // Two users times two files makes four pairs, all queued. Handheld1 has no recorded folder, so
  // its name serves as the folder.
  EXPECT_EQ(queue({"Handheld1", "Handheld2"}, {a, b}), 0);
  for (const char* file : {"palm/Handheld1/Install/a.pdb", "palm/Handheld1/Install/b.prc",
                           "palm/h2/Install/a.pdb", "palm/h2/Install/b.prc"})
    EXPECT_TRUE(QFileInfo(env_.path(file)).isFile()) << file;
  EXPECT_EQ(test::readFile(env_.path("palm/h2/Install/b.prc")), "B");

  // An unknown user and a missing file each count once per pair they spoil.
  const QByteArray missing = env_.path("files/none.pdb").toUtf8();
  // The pairs are (Handheld1, a) queued, (Handheld1, missing) failed, (Nobody, a) failed and
  // (Nobody, missing) failed, so 3 fail.
  EXPECT_EQ(queue({"Handheld1", "Nobody"}, {a, missing}), 3);
  // The name "../escape" fails isSafePathComponent and counts as an unknown user, so nothing is
  // written outside the sync root.
  EXPECT_EQ(queue({"../escape"}, {a}), 1);
  EXPECT_FALSE(QFileInfo::exists(env_.path("escape")));
  EXPECT_EQ(queue({}, {a}), 0);
  EXPECT_EQ(queue({"Handheld1"}, {}), 0);

  // Null arrays or texts fail their pairs without a crash; a null result is left alone.
  int result = -1;
  // lastUser 1 gives two null names and lastFile 0 gives one null file, so both pairs fail: 2.
  install_(nullptr, 1, nullptr, 0, &result);
  EXPECT_EQ(result, 2);
  install_(nullptr, 0, nullptr, 0, nullptr);
}

// A failure inside the library returns its failure value and is told on standard error; nothing
// unwinds into the caller.
TEST_F(TvxQueueTest, AFailureInsideTheCallIsToldAndReturnedNeverThrown) {
  test::RecordSyncUsers(env_.path("palm"), {{"Handheld1", {}}});
  testing::internal::CaptureStderr();
  int count = 0;
  // The callback throws; the library must catch the exception, return -1 and report it rather than
  // let it unwind through the C boundary.
  EXPECT_NO_THROW(count = users_(nullptr, [](void*, const char*) {
                    throw std::runtime_error("the list is full");
                  }));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count, -1);
  // The report names the entry point before the exception's message.
  EXPECT_NE(said.find("GetPalmUserListDLL: the list is full"), std::string::npos) << said;
}

}  // namespace
}  // namespace tvx
