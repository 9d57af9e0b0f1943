/*
 * Checks the category and project catalogue code: how the editor's grid renumbers categories and
 * refiles projects, how a menu position files a project, sorting by a column, writing and reading
 * catalogue files, pruning projects without a table, and shortening long drawing names. Tables are
 * built from name/number pairs and compared as "name=number" strings.
 */
#include "desktop/categories.h"
#include "desktop/conversion_run.h"
#include "desktop/tests/desk_test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tvx {
namespace {

// Names are read as UTF-8 so accented names survive; numbers as Latin-1.
CatalogueTable Projects(std::initializer_list<std::pair<const char*, const char*>> rows) {
  CatalogueTable t;
  for (const auto& [name, number] : rows)
    t.append({QString::fromUtf8(name), QString::fromLatin1(number)});
  return t;
}

QString NumberOf(const CatalogueTable& t, const char* name) {
  const int i = ProjectIndex(t, QString::fromUtf8(name));
  return i < 0 ? QStringLiteral("<none>") : t[i].Number;
}

QStringList Names(const CatalogueTable& t) {
  QStringList out;
  for (const CatalogueRow& r : t)
    out << r.Name + u'=' + r.Number;
  return out;
}

// The result leads with the given none name at 0 and the numbers close up behind the deleted
// category: door.dwg goes from 2 to 1, wall.dwg to 0.
TEST(CategoryEditor, DeletedCategoryUncategorisesItsProjectsAndLaterOnesCloseUp) {
  // Walls (1) and Doors (2); Walls deleted in the editor.
  CatalogueTable projects = Projects({{"wall.dwg", "1"}, {"door.dwg", "2"}, {"loose.dwg", "0"}});
  const CatalogueTable table = ApplyCategoryGrid({{QStringLiteral("Doors"), QStringLiteral("2")}},
                                                 projects, QStringLiteral("None"));
  EXPECT_EQ(Names(table), (QStringList{"None=0", "Doors=1"}));
  EXPECT_EQ(NumberOf(projects, "wall.dwg"), "0");
  EXPECT_EQ(NumberOf(projects, "door.dwg"), "1");
  EXPECT_EQ(NumberOf(projects, "loose.dwg"), "0");
}

// Names sort by character code, '(' before '4' before 'A' before 'Z', and get 1 to 4 in that
// order; so Zeta goes 1 to 4 taking z.dwg along, Alpha 2 to 3, "(paren" 3 to 1.
TEST(CategoryEditor, CategoriesAreSortedByNameAndProjectsFollow) {
  CatalogueTable projects = Projects({{"z.dwg", "1"}, {"a.dwg", "2"}, {"p.dwg", "3"}});
  const CatalogueTable table = ApplyCategoryGrid(
      {{QStringLiteral("Zeta"), QStringLiteral("1")},
       {QStringLiteral("Alpha"), QStringLiteral("2")},
       {QStringLiteral("(paren"), QStringLiteral("3")},
       {QStringLiteral("  "), QStringLiteral("0")}},  // a new row left blank takes its number
      projects, QStringLiteral("None"));
  EXPECT_EQ(Names(table), (QStringList{"None=0", "(paren=1", "4=2", "Alpha=3", "Zeta=4"}));
  EXPECT_EQ(NumberOf(projects, "z.dwg"), "4");
  EXPECT_EQ(NumberOf(projects, "a.dwg"), "3");
  EXPECT_EQ(NumberOf(projects, "p.dwg"), "1");
}

// A single empty row leaves only the none row, and x.dwg's category 1 no longer exists, so it
// drops to 0.
TEST(CategoryEditor, OneBlankRowMeansNoCategories) {
  CatalogueTable projects = Projects({{"x.dwg", "1"}});
  const CatalogueTable table =
      ApplyCategoryGrid({{QString(), QString()}}, projects, QStringLiteral("None"));
  EXPECT_EQ(Names(table), QStringList{"None=0"});
  EXPECT_EQ(NumberOf(projects, "x.dwg"), "0");
}

// Position i takes numbers[i]; every position before or past the list gives "0".
TEST(ProjectCatalogue, FilingTakesTheCategoryAtThePosition) {
  const QList<int> numbers = {0, 1, 2};
  struct Case {
    int index;
    const char* expected;
  };
  // -1 is "All"; 3 (one past the last) is the editor entry; 9 is beyond.
  for (const Case c :
       {Case{-1, "0"}, Case{0, "0"}, Case{1, "1"}, Case{2, "2"}, Case{3, "0"}, Case{9, "0"}}) {
    CatalogueTable t = Projects({{"Plan.DWG", "2"}});
    SetProjectCategory(t, QStringLiteral("plan.dwg"), c.index, numbers);
    ASSERT_EQ(t.size(), 1) << c.index;  // the row is found whatever the letter case
    EXPECT_EQ(t[0].Name, QStringLiteral("plan.dwg"));
    EXPECT_EQ(t[0].Number, QString::fromLatin1(c.expected)) << c.index;
  }
  // With no row for the name a row is added, and an empty number list files even position 2 under
  // "0".
  CatalogueTable none;
  SetProjectCategory(none, QStringLiteral("a.dwg"), 2, {});
  EXPECT_EQ(Names(none), QStringList{"a.dwg=0"});
}

// Numbers compare as text, so "10" sorts before "9"; the returned vector gives each new row's
// former index, c.dwg coming from index 2.
TEST(ProjectCatalogue, SortByCategoryComparesText) {
  CatalogueTable t = Projects({{"b.dwg", "9"}, {"a.dwg", "10"}, {"c.dwg", "0"}, {"a.dwg", "9"}});
  const std::vector<int> order = SortTableByColumn(t, 1);
  EXPECT_EQ(Names(t), (QStringList{"c.dwg=0", "a.dwg=10", "a.dwg=9", "b.dwg=9"}));
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 0}));
}

// Each test gets a fresh temporary folder; the user folder inside it is only a path here.
class CatalogueFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    user = dir.path() + QStringLiteral("/Ana");
  }
  QTemporaryDir dir;
  QString user;
};

TEST_F(CatalogueFiles, WrittenCatalogueReadsBack) {
  const QString path = user + QStringLiteral("/Install/DbProjCat.pdb");
  const CatalogueTable rows =
      Projects({{"plan.dwg", "0"}, {"casa \xC3\xA9.dxf", "3"}, {"big.dwg", "255"}});
  ASSERT_TRUE(WriteCatalogue(path, kProjectsDb, rows));
  CatalogueTable back;
  ASSERT_TRUE(ReadCatalogue(path, back));
  EXPECT_EQ(Names(back), Names(rows));
  EXPECT_EQ(FindCatalogueFile(user, QStringLiteral("DbProjCat.pdb")), path);

  // The file names itself inside: name, type and creator of the catalogue.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The name is NUL-ended in the first bytes, and the eight bytes from offset 60 hold type and
  // creator together.
  const QByteArray head = f.read(78);
  EXPECT_EQ(head.left(10), QByteArray("DbProjCat\0", 10));
  EXPECT_EQ(head.mid(60, 8), QByteArray("DATACADv"));
}

TEST_F(CatalogueFiles, DamagedCatalogueReadsAsFailureWithNoRows) {
  const QString path = user + QStringLiteral("/Install/DbProjCat.pdb");
  ASSERT_TRUE(WriteCatalogue(path, kProjectsDb, Projects({{"plan.dwg", "1"}, {"door.dwg", "2"}})));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  // Written in turn: plain text, the first 80 bytes alone, and the whole file with the two bytes
  // at offset 76 replaced.
  const QList<QByteArray> damaged = {QByteArray("not a database"), bytes.left(80),
                                     bytes.left(76) + QByteArray("\x7F\xFF", 2) + bytes.mid(78)};
  for (const QByteArray& b : damaged) {
    f.resize(0);
    f.seek(0);
    f.write(b);
    f.flush();
    // Each read starts from a table holding a stale row, so the check proves a failed read empties
    // it.
    CatalogueTable rows = Projects({{"stale.dwg", "1"}});
    EXPECT_FALSE(ReadCatalogue(path, rows)) << b.size();
    EXPECT_TRUE(rows.isEmpty());
  }
  CatalogueTable rows;
  EXPECT_FALSE(ReadCatalogue(user + QStringLiteral("/Install/missing.pdb"), rows));
}

TEST_F(CatalogueFiles, ProjectsWithoutTablesAreDroppedAndEachTableCountsOnce) {
  ASSERT_TRUE(test::WriteFile(user + QStringLiteral("/Install/plan.dwg.pdb")));
  ASSERT_TRUE(test::WriteFile(user + QStringLiteral("/Backup/plan_dwg.pdb")));
  ASSERT_TRUE(test::WriteFile(user + QStringLiteral("/Backup/door_dxf.pdb")));
  // plan.dwg is listed twice but filed once; gone.dwg and abc have no table and are pruned;
  // door.dxf keeps its 1.
  CatalogueTable t = Projects({{"door.dxf", "1"}});
  AddListedProjects(
      t, {QStringLiteral("plan.dwg"), QStringLiteral("door.dxf"), QStringLiteral("plan.dwg"),
          QStringLiteral("gone.dwg"), QStringLiteral("abc")});
  SortTableByColumn(t, 0);
  PruneProjects(t, user);
  EXPECT_EQ(Names(t), (QStringList{"door.dxf=1", "plan.dwg=0"}));
  // Tables are found in either form: underscore name in Backup, dotted name in Install.
  EXPECT_EQ(ProjectPdbPath(user, QStringLiteral("door.dxf")),
            user + QStringLiteral("/Backup/door_dxf.pdb"));
  EXPECT_EQ(ProjectPdbPath(user, QStringLiteral("plan.dwg")),
            user + QStringLiteral("/Install/plan.dwg.pdb"));
  EXPECT_TRUE(ProjectPdbPath(user, QStringLiteral("   ")).isEmpty());
}

TEST_F(CatalogueFiles, ShortenedNamesKeepTheDatabaseNameLimitInBytes) {
  const QString install = user + QStringLiteral("/Install/");
  const QString name32 = QString(28, u'a') + QStringLiteral(".dwg");
  // 28 a's plus ".dwg" make 32 characters and need no question; 29 make 33 and do.
  EXPECT_FALSE(NeedsShorteningQuestion(name32.toStdString()));
  EXPECT_TRUE(NeedsShorteningQuestion((QString(29, u'a') + QStringLiteral(".dwg")).toStdString()));
  EXPECT_EQ(ShortenedDrawingName(QStringLiteral("short.dwg"), install),
            QStringLiteral("short.dwg"));
  // Shortening the 32-character name still cuts it to 27 a's plus the extension.
  EXPECT_EQ(ShortenedDrawingName(name32, install), QString(27, u'a') + QStringLiteral(".dwg"));

  // Accented letters are one byte each in the database name.
  const QString accented = QString(30, QChar(0xE9)) + QStringLiteral(".dxf");
  EXPECT_EQ(ShortenedDrawingName(accented, install),
            QString(27, QChar(0xE9)) + QStringLiteral(".dxf"));

  // Taken candidates: "(1)" ... "(9)" keep 24 characters, "(10)" on keeps 23.
  ASSERT_TRUE(test::WriteFile(install + QString(27, u'a') + QStringLiteral(".dwg.pdb")));
  // With the 27-character name and "(1)" to "(9)" taken, "(10)" needs one character more, so the
  // stem drops to 23 and the result lands exactly on the limit.
  for (int n = 1; n <= 9; ++n)
    ASSERT_TRUE(
        test::WriteFile(install + QString(24, u'a') + QStringLiteral("(%1).dwg.pdb").arg(n)));
  const QString tenth = ShortenedDrawingName(name32, install);
  EXPECT_EQ(tenth, QString(23, u'a') + QStringLiteral("(10).dwg"));
  EXPECT_EQ(TableNameBytes(tenth.toStdString()), kTableNameLimit);
}

}  // namespace
}  // namespace tvx
