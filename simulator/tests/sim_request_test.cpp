/*
 * Checks the sim_request helpers. TargetOfArguments maps command-line arguments to user, folder,
 * page and drawing name. Separate helpers name the install and backup table files and set the size
 * limit for the optimizing notice. CheckedTarget and DrawingIsSafe refuse unusable requests.
 * Requests are made with SimulatorArgs and split again with SplitSimulatorArgs, so each check sees
 * the same text a desktop message carries.
 */
#include "simulator/sim_request.h"

#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QDir>

namespace tvx::sim {
namespace {

TEST(SimRequest, ArgumentCounts) {
  test::TempEnv env;
  struct Case {
    QStringList args;
    QString user, folder;
    std::optional<int> page;
    QString name;
  };
  // Fewer than two arguments give user "Emulador" and the default folder. Page and name are kept
  // only with exactly four arguments and a numeric page; "x" as page, or a fifth argument, drops
  // both but keeps user and folder.
  const Case cases[] = {
      {{}, "Emulador", DefaultUserFolder(), {}, {}},
      {{"Ann"}, "Emulador", DefaultUserFolder(), {}, {}},
      {{"Ann", "/palm/Ann"}, "Ann", "/palm/Ann", {}, {}},
      {{"Ann", "/palm/Ann", "1"}, "Ann", "/palm/Ann", {}, {}},
      {{"Ann", "/palm/Ann", "1", "plan.dwg"}, "Ann", "/palm/Ann", 1, "plan.dwg"},
      {{"Ann", "/palm/Ann", "x", "plan.dwg"}, "Ann", "/palm/Ann", {}, {}},
      {{"Ann", "/palm/Ann", "1", "plan.dwg", "more"}, "Ann", "/palm/Ann", {}, {}},
  };
  for (const Case& c : cases) {
    const SimulatorTarget t = TargetOfArguments(c.args);
    const std::string what = c.args.join('|').toStdString();
    EXPECT_EQ(t.user, c.user) << what;
    EXPECT_EQ(t.folder, c.folder) << what;
    EXPECT_EQ(t.page, c.page) << what;
    EXPECT_EQ(t.name, c.name) << what;
  }
  // The default folder lies in the user's data folder and is never made.
  EXPECT_TRUE(DefaultUserFolder().startsWith(env.path()));
  EXPECT_FALSE(QDir(DefaultUserFolder()).exists());
}

TEST(SimRequest, FileNames) {
  EXPECT_EQ(InstallFileName("plan.dwg"), "plan.dwg.pdb");
  // A trailing ".dwg" or ".dxf" becomes "_dwg" or "_dxf" before ".pdb". A bare ".dwg", a name
  // without that suffix, or "plan.dw" only gets ".pdb"; earlier dots stay.
  const std::pair<QString, QString> backups[] = {
      {"plan.dwg", "plan_dwg.pdb"}, {"a.dxf", "a_dxf.pdb"},     {".dwg", ".dwg.pdb"},
      {"plan", "plan.pdb"},         {"x.y.dwg", "x.y_dwg.pdb"}, {"plan.dw", "plan.dw.pdb"},
  };
  for (const auto& [name, file] : backups)
    EXPECT_EQ(BackupFileName(name), file) << name.toStdString();
  // Page 0 picks Install and the install name; any other page, 1 or 7 alike, picks Backup and the
  // backup name. A trailing slash on the folder is not doubled.
  EXPECT_EQ(DrawingPath("/p/Ann", 0, "plan.dwg"), "/p/Ann/Install/plan.dwg.pdb");
  EXPECT_EQ(DrawingPath("/p/Ann/", 1, "plan.dwg"), "/p/Ann/Backup/plan_dwg.pdb");
  EXPECT_EQ(DrawingPath("/p/Ann", 7, "plan.dwg"), "/p/Ann/Backup/plan_dwg.pdb");
}

TEST(SimRequest, OptimizingNoticeAboveTheLimit) {
  test::TempEnv env;
  // 150000 bytes is the limit itself and gets no notice; one byte more does, and a missing file
  // never does.
  test::writeFile(env.path("exact.pdb"), QByteArray(150000, 'x'));
  test::writeFile(env.path("over.pdb"), QByteArray(150001, 'x'));
  EXPECT_FALSE(NeedsOptimizingNotice(env.path("exact.pdb")));
  EXPECT_TRUE(NeedsOptimizingNotice(env.path("over.pdb")));
  EXPECT_FALSE(NeedsOptimizingNotice(env.path("missing.pdb")));
}

TEST(SimRequest, RequestsAreChecked) {
  test::TempEnv env;
  const QString folder = env.path("Palm/Handheld1");
  QDir().mkpath(folder);
  // Requests are made with page 0, and then the blank pair and "0" are replaced by the given page
  // text. This lets a case pass pages such as "x" or an empty one.
  const auto check = [](const QString& user, const QString& f, const QString& page,
                        const QString& name) {
    return CheckedTarget(SplitSimulatorArgs(
        SimulatorArgs({user, f, 0, name})
            .replace(QStringLiteral("  0 "), QStringLiteral("  ") + page + u' ')));
  };

  const std::optional<SimulatorTarget> good = check("Handheld1", folder, "1", "plan.dwg");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->page, 1);
  EXPECT_EQ(good->name, "plan.dwg");
  // Without page and name the request still passes, with no page and the folder kept as given.
  const std::optional<SimulatorTarget> bare =
      CheckedTarget(SplitSimulatorArgs(SimulatorArgs({"Handheld1", folder, {}, {}})));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->page);
  EXPECT_EQ(bare->folder, folder);

  struct Bad {
    QString user, folder, page, name;
  };
  // Refused: a page that is not a number or is empty, names that climb out of the folder or are
  // ".", ".." or empty, a user of ".." or with a slash, a relative or missing folder, and a name
  // whose quote would shift the pieces.
  const Bad bad[] = {
      {"Handheld1", folder, "x", "plan.dwg"},
      {"Handheld1", folder, "", "plan.dwg"},
      {"Handheld1", folder, "1", "../plan.dwg"},
      {"Handheld1", folder, "1", "a/../../plan.dwg"},
      {"Handheld1", folder, "1", ".."},
      {"Handheld1", folder, "1", "."},
      {"Handheld1", folder, "1", ""},
      {"..", folder, "1", "plan.dwg"},
      {"a/b", folder, "1", "plan.dwg"},
      {"Handheld1", "Palm/Handheld1", "1", "plan.dwg"},
      {"Handheld1", folder + "/missing", "1", "plan.dwg"},
      {"Handheld1", folder, "1", "x\"  1 \"plan.dwg"},
  };
  for (const Bad& b : bad)
    EXPECT_FALSE(check(b.user, b.folder, b.page, b.name))
        << b.user.toStdString() << " " << b.folder.toStdString() << " " << b.page.toStdString()
        << " " << b.name.toStdString();

  // The same checks hold for a drawing named on the command line.
  EXPECT_TRUE(DrawingIsSafe({"Handheld1", folder, 0, "plan.dwg"}));
  EXPECT_FALSE(DrawingIsSafe({"Handheld1", folder, 0, "../plan.dwg"}));
  EXPECT_FALSE(DrawingIsSafe({"Handheld1", "relative", 0, "plan.dwg"}));
  // With no page and no name the drawing check holds even for a user "../x" and a relative folder.
  EXPECT_TRUE(DrawingIsSafe({"../x", "relative", std::nullopt, QString()}));
}

}  // namespace
}  // namespace tvx::sim
