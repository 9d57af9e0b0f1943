/*
 * Tests ListTableFiles, which turns a folder's table files into rows carrying a caption, kind,
 * file name, size and modification date, and PassesCategoryFilter, which decides whether a drawing
 * name is shown for a filter position. The bool argument selects the Install listing (true) or the
 * Backup listing (false). The two modes accept different names and kinds, as the first two tests
 * show. Files are made with test::WriteFile in a temporary folder, and rows are compared through
 * their captions.
 */
#include "desktop/file_list.h"
#include "desktop/tests/desk_test_env.h"

#include <QDir>
#include <QMap>

namespace tvx {
namespace {

// Keeps the row order, so comparing against a list also checks how ListTableFiles sorts.
QStringList Captions(const std::vector<FileRow>& rows) {
  QStringList out;
  for (const FileRow& r : rows)
    out << r.caption;
  return out;
}

TEST(FileList, InstallKeepsDrawingTablesOnly) {
  QTemporaryDir dir;
  const QString f = dir.path() + u'/';
  // In Install mode the expected rows are only house, plan and b. The two Db tables, the text
  // file, the .csx side file and the folder named like a table are all left out. "b_dxf.PDB" shows
  // that the underscore form and an upper-case extension are both accepted.
  for (const char* name : {"house.dwt.pdb", "plan.dwg.pdb", "b_dxf.PDB", "DbCategorias.pdb",
                           "DbProjCat.pdb", "notes.txt", "plan.dwg.csx"})
    ASSERT_TRUE(test::WriteFile(f + QString::fromLatin1(name), 1500));
  QDir().mkpath(f + QStringLiteral("folder.dwg.pdb"));

  const std::vector<FileRow> rows = ListTableFiles(f, true);
  // Rows come sorted by caption. Kinds run dwg 0, dxf 1, dwt 2, and the size is the file's byte
  // count (1500).
  EXPECT_EQ(Captions(rows), (QStringList{QStringLiteral("b.dxf"), QStringLiteral("house.dwt"),
                                         QStringLiteral("plan.dwg")}));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].kind, 1);
  EXPECT_EQ(rows[1].kind, 2);
  EXPECT_EQ(rows[1].fileName, QStringLiteral("house.dwt.pdb"));
  EXPECT_EQ(rows[2].kind, 0);
  EXPECT_EQ(rows[2].size, 1500);
  EXPECT_TRUE(rows[2].modified.isValid());
}

TEST(FileList, BackupShowsDwgAndDxfOnly) {
  QTemporaryDir dir;
  const QString f = dir.path() + u'/';
  for (const char* name : {"house_dwt.pdb", "house_dwg.pdb", "plan_dxf.pdb"})
    ASSERT_TRUE(test::WriteFile(f + QString::fromLatin1(name)));
  // In Backup mode the dwt table is not listed, even though its name has the same form as the
  // others.
  EXPECT_EQ(Captions(ListTableFiles(f, false)),
            (QStringList{QStringLiteral("house.dwg"), QStringLiteral("plan.dxf")}));
}

TEST(FileList, MissingFolderGivesNoRows) {
  QTemporaryDir dir;
  EXPECT_TRUE(ListTableFiles(dir.filePath(QStringLiteral("none")), true).empty());
  // An empty folder path also gives no rows, just as a folder that does not exist does.
  EXPECT_TRUE(ListTableFiles(QString(), true).empty());
}

TEST(FileList, CategoryFilter) {
  const QMap<QString, QString> rows = {{QStringLiteral("walls.dwg"), QStringLiteral("2")},
                                       {QStringLiteral("doors.dwg"), QStringLiteral("0")}};
  const ProjectCategoryLookup lookup = [&](const QString& n) -> std::optional<QString> {
    for (auto it = rows.begin(); it != rows.end(); ++it)
      if (it.key().compare(n, Qt::CaseInsensitive) == 0)
        return it.value();
    return std::nullopt;
  };
  struct Case {
    const char* name;
    int k;
    bool passes;
  };
  // Read as examples: at -1 and 0 every name passes. At 1, names without a category or with
  // category "0" pass, but walls.dwg with "2" does not. At 3 only walls.dwg passes, matched
  // whatever its case, while it fails at 2.
  const Case cases[] = {
      {"free.dwg", -1, true}, {"free.dwg", 0, true},   {"walls.dwg", 0, true},
      {"free.dwg", 1, true},  {"doors.dwg", 1, true},  {"walls.dwg", 1, false},
      {"walls.dwg", 3, true}, {"WALLS.DWG", 3, true},  {"doors.dwg", 3, false},
      {"free.dwg", 3, false}, {"walls.dwg", 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PassesCategoryFilter(QString::fromLatin1(c.name), c.k, lookup), c.passes)
        << c.name << " at " << c.k;
  // With no lookup function, a name passes at position 1.
  EXPECT_TRUE(PassesCategoryFilter(QStringLiteral("x"), 1, nullptr));
}

}  // namespace
}  // namespace tvx
