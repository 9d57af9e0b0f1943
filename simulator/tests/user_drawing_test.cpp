/*
 * Checks that a user's drawing, loaded from a copied table, takes side files only from that user's
 * own folder under the simfile folder. User names that could point outside that folder must give
 * the table's rows alone. SetUp puts the same table in a temporary Install folder for every test,
 * and Lines loads it for a user and turns the model into text for comparison.
 */
#include "simulator/user_drawing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "engine/table/load_table.h"
#include "platform/places.h"
#include "platform/tests/test_env.h"
#include "simulator/drawing/tests/sim_test_files.h"

namespace tvx::sim {
namespace {

QString Fixture(const char* Name) {
  return QStringLiteral(TVX_SOURCE_DIR "/simulator/drawing/tests/data/") + QLatin1String(Name);
}

class UserDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(Env.path("Install"));
    QFile::copy(Fixture("mixed.dxf.pdb"), Pdb());
  }
  QString Pdb() const { return Env.path("Install/mixed.dxf.pdb"); }
  // Another drawing's rows as the user's side file of this table.
  void PutOtherSideFile(const QString& User) const {
    const QString Folder = Places::simfileFolder() + "/" + User;
    QDir().mkpath(Folder);
    QFile::copy(Fixture("blocks.dxf.csx"), Folder + "/mixed.dxf.csx");
  }
  std::string Lines(const QString& User) const {
    DrawingModel M;
    // A failed load fails the test here, so every comparison below is between fully loaded models.
    EXPECT_EQ(LoadUserDrawing(Pdb(), M, User), LoadStatus::Ok);
    return test::Describe(M);
  }

  tvx::test::TempEnv Env;
};

TEST_F(UserDrawing, EachUserReadsOnlyTheirOwnSideFiles) {
  const std::string Database = Lines(QStringLiteral("Handheld2"));
  PutOtherSideFile(QStringLiteral("Handheld1"));
  EXPECT_NE(Lines(QStringLiteral("Handheld1")), Database);
  EXPECT_EQ(Lines(QStringLiteral("Handheld2")), Database);
  // Nothing here creates this folder, so the test expects loading for Handheld2 to have made it.
  EXPECT_TRUE(QDir(Places::simfileFolder() + "/Handheld2").exists());
}

TEST_F(UserDrawing, UnsafeUserNamesReadOnlyTheDatabase) {
  const std::string Database = Lines(QStringLiteral("Handheld2"));
  // A side file where "Simfile/.." would lead.
  QFile::copy(Fixture("blocks.dxf.csx"), Places::userDataFolder() + "/mixed.dxf.csx");
  for (const QString& User : {QStringLiteral(".."), QStringLiteral("a/b"), QString(),
                              QStringLiteral("x\\..\\y"), QStringLiteral("tab\there")}) {
    EXPECT_EQ(Lines(User), Database) << User.toStdString();
  }
  // The name "a/b" must not create a subfolder under the simfile folder either.
  EXPECT_FALSE(QDir(Places::simfileFolder() + "/a").exists());
}

}  // namespace
}  // namespace tvx::sim
