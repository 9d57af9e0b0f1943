// The machine's settings after root installed the real package, started the installed programs
// (which write the machine-wide language) and removed it again: nothing of the family stays,
// and the settings file goes when nothing else is in it.
#include "setup/tests/package_sandbox.h"

#include <gtest/gtest.h>

#include "platform/tests/test_env.h"

#include <QTest>

#include <unistd.h>

namespace tvx::setup {
namespace {

using test::Sandbox;

const QString kLanguageKey = QStringLiteral("Software\\Tarvix\\Tarvix CAD\\Config");
const QString kOtherKey = QStringLiteral("Software\\Other Vendor\\Viewer");

std::optional<QString> MachineLanguage() {
  return SettingsStore::forTheMachine().readText(SettingsRoot::LocalMachine, kLanguageKey,
                                                 QStringLiteral("Language"));
}

// Starts an installed program as the user running the test, waits until it has written the
// machine-wide language, and ends it. Whether it wrote it.
bool WritesTheMachineLanguage(const QString& program) {
  QProcess p;
  p.start(program, {});
  if (!p.waitForStarted(10000))
    return false;
  // Ends early when the program does.
  static_cast<void>(QTest::qWaitFor(
      [&] { return MachineLanguage() || p.state() == QProcess::NotRunning; }, 60000));
  const bool written = MachineLanguage().has_value();
  p.terminate();
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(5000);
  }
  return written;
}

TEST(PackageMachineSettings, TheRemovalTakesWhatRootsStartsOfTheProgramsWrote) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root installs for the machine: run the tests as root to check it";
  ASSERT_TRUE(QFileInfo(test::kPackage).isExecutable()) << "the package is not built";
  if (!test::kInstallRunBuilt)
    GTEST_SKIP() << "the install run is not built yet";
  test::ensureApplication<QCoreApplication>();

  const struct {
    const char* what;
    bool otherProgramsKey;  // another program keeps a key in the machine's settings
  } cases[] = {{"only our keys", false}, {"beside another program's key", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box(true);
    const QString machineFile = box.path("etc/xdg/tarvix/machine.reg");
    const QString folder = box.path("opt/tarvix/") + test::kProduct;
    const QString log = folder + "/" + test::kProduct + ".ini";
    const test::ProcessResult installed =
        Sandbox::Run(test::kPackage, {"--unattended", "--users", "none"});
    ASSERT_EQ(installed.code, 0) << installed.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(machineFile));
    ASSERT_FALSE(MachineLanguage());
    if (c.otherProgramsKey) {
      ASSERT_EQ(SettingsStore::forTheMachine().writeText(SettingsRoot::LocalMachine, kOtherKey,
                                                         "Path", "/opt/viewer"),
                SettingsStatus::Ok);
    }

    // Each program, started by root, writes the machine-wide language.
    EXPECT_TRUE(WritesTheMachineLanguage(folder + "/tvxdesk"));
    ASSERT_EQ(SettingsStore::forTheMachine().deleteKey(SettingsRoot::LocalMachine,
                                                       "Software\\Tarvix\\Tarvix CAD"),
              SettingsStatus::Ok);
    EXPECT_TRUE(WritesTheMachineLanguage(folder + "/tvxsim"));

    const test::ProcessResult removed =
        Sandbox::Run(box.path("opt/tarvix/Update/tvxremove"), {"--silent", log});
    EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_TRUE(removed.out.contains("Uninstalling successfully completed!"))
        << removed.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(log));
    EXPECT_EQ(QFileInfo::exists(machineFile), c.otherProgramsKey);
    if (c.otherProgramsKey) {
      const SettingsStore machine = SettingsStore::forTheMachine();
      EXPECT_TRUE(machine.subkeys(SettingsRoot::LocalMachine, "Software\\Tarvix").isEmpty())
          << test::ReadAll(machineFile).toStdString();
      EXPECT_EQ(machine.readText(SettingsRoot::LocalMachine, kOtherKey, "Path", {}), "/opt/viewer");
    } else {
      EXPECT_FALSE(QFileInfo::exists(box.path("etc/xdg/tarvix")))
          << QDir(box.path("etc/xdg/tarvix"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .join(' ')
                 .toStdString();
    }
  }
}

}  // namespace
}  // namespace tvx::setup
