// setup_shortcuts: the install run's shortcut and program-group steps over rules files of
// growing length, each in a fresh temporary home. Prints, per rule count, the step's wall time and
// its time per rule: a step linear in the rules keeps the time per rule flat.
//   shortcuts_<rules>_rules_ms, shortcuts_<rules>_us_per_rule
#include "platform/associations.h"
#include "platform/dll_registration.h"
#include "platform/process_control.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "platform/tests/test_env.h"
#include "setup/install_steps.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

using namespace tvx;
using namespace tvx::setup;

// Milliseconds for one run of the step over `count` rules, three links each; -1 on failure.
double ShortcutStepMs(int count) {
  test::TempEnv env;
  env.isolateSystemFolders();
  const QString folder = env.path("home/.local/share/tarvix/Product/");
  QDir().mkpath(folder);
  QByteArray rules = "[Principal]\nNome=Product\nPrinc=tvxdesk\nIni=Product\n[Atalhos]\n";
  for (int i = 0; i < count; ++i)
    rules += "Entry " + QByteArray::number(i) + "=tvxdesk#111\n";
  test::writeFile(env.path("rules.ini"), rules);
  InstallState state;
  state.ruleFile = std::make_shared<InstallRuleFile>(env.path("rules.ini"));
  state.installFolder = folder;
  state.groupName = QStringLiteral("Tarvix");
  state.shortcutPlaces = {true, true, true};
  state.tempFolder = env.path("private");
  QDir().mkpath(state.tempFolder);
  SettingsStore settings;
  ProcessControl processes;
  Associations associations(settings, processes);
  Services services(processes);
  DllRegistration dlls(settings, SettingsRoot::CurrentUser);
  InstallSystem system{settings, associations, services, dlls};
  InstallLog log(folder + QStringLiteral("Product.ini"));
  RunContext run{.state = state,
                 .system = system,
                 .rules = state.ruleFile->values(),
                 .ruleFile = state.ruleFile->file(),
                 .log = log,
                 .installFolder = folder,
                 .status = [](int) {}};
  QElapsedTimer clock;
  clock.start();
  // The group's entries go into its submenu in the step that follows.
  bool ok = CreateRuleShortcuts(run);
  InstallProgramMenu(run);
  ok = ok && run.failures.isEmpty();
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  if (!ok || log.ini().keys(QStringLiteral("Atalho")).size() != qsizetype(count) * 3) {
    std::fprintf(stderr, "setup_shortcuts: %d rules: %s\n", count,
                 qPrintable(run.failures.join(QLatin1Char('\n'))));
    return -1;
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  for (const int count : {250, 1000, 4000, 20000}) {
    const double ms = ShortcutStepMs(count);
    if (ms < 0)
      return 1;
    std::printf("shortcuts_%d_rules_ms %.1f\n", count, ms);
    std::printf("shortcuts_%d_us_per_rule %.1f\n", count, ms * 1000.0 / count);
  }
  return 0;
}
