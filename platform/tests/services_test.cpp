/*
 * Checks Services and DllRegistration. Services is tried against a ScriptedProcesses double rather
 * than real processes, so every program start is recorded with its arguments and wait, and is
 * answered by a function the test sets. The fixture writes an executable script at an awkward
 * path, sets the systemctl path and the waits, and hands the double to Services. Tests then check
 * which calls reach the double, with which argument lists, and which ServiceStatus each exit code
 * or kStillActive becomes. DllRegistration is checked against settings files under a TempEnv.
 */
#include "platform/services.h"
#include "platform/dll_registration.h"

#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

namespace tvx {
namespace {

// Records every call and answers through `answer`.
class ScriptedProcesses : public FakeProcessControl {
 public:
  // Appends the program and arguments to the inherited started list and the wait to waits. Without
  // an answer function, every run exits 0.
  std::uint32_t runAndWait(const QString& program, const QStringList& args, int waitMs) override {
    started.append({program, args});
    waits.append(waitMs);
    return answer ? answer(args) : 0;
  }
  std::function<std::uint32_t(const QStringList&)> answer;
  QList<int> waits;
};

class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() {
    // The service program is a shell script made executable. Its path holds blanks, a semicolon
    // and $(x), so an argument list joined into one command string would be broken apart.
    test::writeFile(program, "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    services.setSystemctl("/usr/bin/systemctl");
    services.setWaits(60000, 300, 10);
  }
  // A root process talks to the system manager; any other user passes --user to systemctl.
  QStringList manager() const { return ::geteuid() == 0 ? QStringList() : QStringList{"--user"}; }
  test::TempEnv env;
  const QString program = env.path("with blanks; $(x)/svc");
  ScriptedProcesses processes;
  Services services{processes};
};

TEST_F(ServicesTest, ServiceProgramsGetTheirArgumentsAsAListAndAnswer) {
  EXPECT_EQ(services.installProgram(program), ServiceStatus::Ok);
  EXPECT_EQ(services.uninstallProgram(program), ServiceStatus::Ok);
  ASSERT_EQ(processes.started.size(), 2);
  EXPECT_EQ(processes.started[0].program, program);
  // Arguments arrive as separate list items, /install /silent and /uninstall /silent, and the
  // program path arrives unchanged.
  EXPECT_EQ(processes.started[0].args, (QStringList{"/install", "/silent"}));
  EXPECT_EQ(processes.started[1].args, (QStringList{"/uninstall", "/silent"}));
  // The first of the waits set in the fixture is the one installProgram passes to runAndWait.
  EXPECT_EQ(processes.waits[0], 60000);

  processes.answer = [](const QStringList&) { return 3u; };
  // A nonzero exit such as 3 maps to Failed, and kStillActive maps to TimedOut. A missing or
  // relative program is refused as NotStarted before anything starts, so the call count stays the
  // same.
  EXPECT_EQ(services.installProgram(program), ServiceStatus::Failed);
  processes.answer = [](const QStringList&) { return ProcessControl::kStillActive; };
  EXPECT_EQ(services.installProgram(program), ServiceStatus::TimedOut);
  const int calls = processes.started.size();
  EXPECT_EQ(services.installProgram(env.path("missing")), ServiceStatus::NotStarted);
  EXPECT_EQ(services.installProgram("relative/svc"), ServiceStatus::NotStarted);
  EXPECT_EQ(processes.started.size(), calls);
}

TEST_F(ServicesTest, StartAndStopGoThroughSystemctlAndWaitForTheState) {
  bool active = false;
  // A minimal systemctl: is-active exits 0 only while the flag is set, and any other call sets the
  // flag exactly when its list holds the item start.
  processes.answer = [&](const QStringList& args) -> std::uint32_t {
    if (args.contains("is-active"))
      return active ? 0 : 3;
    active = args.contains("start");
    return 0;
  };
  EXPECT_EQ(services.start("", "tarvix-sync.service"), ServiceStatus::Ok);
  // The start request is the second call recorded. It puts -- before the unit name, so the name
  // can never be taken as an option.
  EXPECT_EQ(processes.started[1].program, "/usr/bin/systemctl");
  const QStringList startArgs = manager() + QStringList{"start", "--", "tarvix-sync.service"};
  EXPECT_EQ(processes.started[1].args, startArgs);
  // Already running: the start request fails without waiting.
  const int calls = processes.started.size();
  // With the service already active, a second start makes only one call and answers Failed.
  EXPECT_EQ(services.start("", "tarvix-sync.service"), ServiceStatus::Failed);
  EXPECT_EQ(processes.started.size(), calls + 1);
  EXPECT_EQ(services.stop("", "tarvix-sync.service"), ServiceStatus::Ok);
  EXPECT_FALSE(active);
  // A host other than the empty one is answered NotStarted.
  EXPECT_EQ(services.start("otherhost", "tarvix-sync"), ServiceStatus::NotStarted);
}

TEST_F(ServicesTest, WaitsAreBounded) {
  // systemctl says it started the service, which never becomes active.
  processes.answer = [](const QStringList& args) -> std::uint32_t {
    // The start call succeeds but is-active always exits 3, so the state wait runs out and start
    // answers TimedOut. A systemctl that itself never finishes makes stop time out too.
    return args.contains("is-active") ? 3 : 0;
  };
  EXPECT_EQ(services.start("", "stuck"), ServiceStatus::TimedOut);
  processes.answer = [](const QStringList&) { return ProcessControl::kStillActive; };
  EXPECT_EQ(services.stop("", "stuck"), ServiceStatus::TimedOut);
  EXPECT_EQ(Services::kStateWaitMs, 30000);
  EXPECT_EQ(Services::kProgramWaitMs, 60000);
}

TEST_F(ServicesTest, BadServiceNamesNeverReachSystemctl) {
  // Empty names, names starting with -, and names holding blanks, ;, /, $, a newline or backticks
  // are refused before any process starts, so started stays empty.
  for (const char* name : {"", "-x", "--now", "a b", "a;b", "a/b", "$(id)", "a\nb", "x`id`"}) {
    EXPECT_EQ(services.start("", name), ServiceStatus::InvalidName) << name;
    EXPECT_EQ(services.stop("", name), ServiceStatus::InvalidName) << name;
  }
  EXPECT_TRUE(processes.started.isEmpty());
  // @, _, - and . are accepted inside a name.
  EXPECT_TRUE(Services::isValidName("user@1000.service"));
  EXPECT_TRUE(Services::isValidName("a_b-c.d"));
}

TEST(DllRegistrationTest, RecordsLibrariesInTheSettingsOnly) {
  test::TempEnv env;
  SettingsStore settings;
  DllRegistration dlls(settings, SettingsRoot::LocalMachine);
  const QString lib = env.path("lib/my lib.dll");
  // A library file that does not exist is Missing, and so is unregistering one that is no longer
  // registered.
  EXPECT_EQ(dlls.registerServer(lib), DllStatus::Missing);
  test::writeFile(lib, "x");
  EXPECT_EQ(dlls.registerServer(lib), DllStatus::Ok);
  EXPECT_TRUE(dlls.isRegistered(lib));
  // Registration is kept per root: an entry made under the machine root is not seen through the
  // current-user root.
  EXPECT_FALSE(DllRegistration(settings, SettingsRoot::CurrentUser).isRegistered(lib));
  EXPECT_EQ(dlls.unregisterServer(lib), DllStatus::Ok);
  EXPECT_FALSE(dlls.isRegistered(lib));
  EXPECT_EQ(dlls.unregisterServer(lib), DllStatus::Missing);
  // A machine root that cannot be written is reported: a file where its folder should be.
  test::writeFile(env.path("file"), "not a folder");
  // The machine file m.reg is placed under a plain file, so its folder cannot be made and
  // registering reports WriteFailed.
  SettingsStore blocked(env.path("u.reg"), env.path("file/m.reg"), env.path("c.reg"));
  EXPECT_EQ(DllRegistration(blocked, SettingsRoot::LocalMachine).registerServer(lib),
            DllStatus::WriteFailed);
}

}  // namespace
}  // namespace tvx
