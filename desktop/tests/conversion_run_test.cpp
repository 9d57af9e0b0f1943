/*
 * Drives the main window through conversion, filing, category and export runs inside a temporary
 * root folder. RunWindow records questions, messages and opened documents and can replace the
 * handheld queue's answer; the fixture copies languages, the font template and sample drawings
 * into place and clears the user data folder. Tests call insertFiles or exportSelected and then
 * check tables in Install, side files, catalogue rows, the messages shown once per run, that no
 * temp file is left and that the window leaves its running state. Parameterised suites vary the
 * converter's answers and failures, and library-backed suites skip when the converter library,
 * Node.js or sample drawings are absent.
 */
#include "desktop/categories.h"
#include "desktop/category_dialog.h"
#include "desktop/export_run.h"
#include "desktop/main_window.h"
#include "desktop/tests/desk_test_env.h"
#include "desktop/tests/window_probe.h"
#include "engine/cad_converter.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/palmdb/palmdb.h"
#include "engine/table/drawing_table.h"
#include "engine/table/load_table.h"
#include "engine/table/row_writer.h"
#include "platform/places.h"
#include "ui/texts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>
#include <new>
#include <stdexcept>

namespace tvx {
namespace {

const QString kData = QStringLiteral(TVX_TEST_DATA);

// The window with the user's answers and the system's calls recorded.
class RunWindow : public test::ProbedWindow {
 public:
  using ProbedWindow::ProbedWindow;
  // Handed back by chooseFiles in place of a file dialog.
  QStringList chosen;
  // The reply to every yes/no question; `questions` records each text asked.
  bool answer = true;
  QStringList questions;
  // Every message the window shows, in order; tests compare the whole list, so one message too
  // many fails them.
  QStringList messages;
  std::optional<SyncStatus> queueResult;  // unset: the real queue
  QStringList opened;
  // Called inside showMessage while the run that shows the message is still going, so a test can
  // look at the window at that moment.
  std::function<void()> duringMessage;

 protected:
  QStringList chooseFiles() override { return chosen; }
  bool askYesNo(const QString& text) override {
    questions << text;
    return answer;
  }
  void showMessage(const QString& text) override {
    messages << text;
    if (duringMessage)
      duringMessage();
  }
  // Unset falls through to MainWindow's own queueTable.
  SyncStatus queueTable(const QString& user, const QString& path) override {
    return queueResult ? *queueResult : MainWindow::queueTable(user, path);
  }
  // Only records the path and reports success, so no program is started.
  bool openDocument(const QString& path) override {
    opened << path;
    return true;
  }
};

// Column-0 captions in display order.
QStringList Captions(const QTreeWidget* list) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    out << list->topLevelItem(i)->text(0);
  return out;
}

QStringList Rows(const QString& path) {
  CatalogueTable rows;
  QStringList out;
  // "<unreadable>" makes a failed read show in a list comparison instead of passing as an empty
  // catalogue.
  if (!ReadCatalogue(path, rows))
    return {QStringLiteral("<unreadable>")};
  for (const CatalogueRow& r : rows)
    out << r.Name + u'=' + r.Number;
  return out;
}

class ConversionRunTest : public ::testing::Test {
 protected:
  // The program folder gets the shipped language files and the font template before any window
  // opens, the settings store lives in three files under the root, and the user data folder is
  // cleared so nothing from an earlier test remains.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.path();
    programFolder = root + QStringLiteral("/prog");
    QDir().mkpath(programFolder + QStringLiteral("/Language"));
    test::CopyShippedLanguages(programFolder);
    QFile::copy(QStringLiteral(TVX_SOURCE_DIR "/resources/template/fontef.dxf"),
                programFolder + QStringLiteral("/fontef.dxf"));
    store = SettingsStore(root + QStringLiteral("/user.reg"), root + QStringLiteral("/machine.reg"),
                          root + QStringLiteral("/classes.reg"));
    QDir(Places::userDataFolder()).removeRecursively();
    for (const char* f : {"house.dxf", "plate.dxf", "broken.dxf"})
      QFile::copy(kData + u'/' + QString::fromLatin1(f), root + u'/' + QString::fromLatin1(f));
  }

  // Writes the sync core key: Path points at root/Palm, then UserCount and User0, User1 and so on
  // with the names, so Install(name) resolves under root/Palm/<name>.
  void AddUsers(const QStringList& names) {
    const QString core = QString::fromLatin1(HandheldSync::kCoreKey);
    store.writeText(SettingsRoot::CurrentUser, core, QStringLiteral("Path"), root + "/Palm");
    store.writeText(SettingsRoot::CurrentUser, core, QStringLiteral("UserCount"),
                    QString::number(names.size()));
    for (int i = 0; i < names.size(); ++i)
      store.writeText(SettingsRoot::CurrentUser, core, QStringLiteral("User%1").arg(i), names[i]);
  }

  // The window is built on this test's program folder and settings store, shown, then refreshed
  // before any test step.
  std::unique_ptr<RunWindow> Open() {
    MainWindow::Options o;
    o.programFolder = programFolder;
    o.store = store;
    auto w = std::make_unique<RunWindow>(std::move(o));
    w->show();
    w->refreshOnActivation();
    return w;
  }

  QString Install(const QString& user = QString()) const {
    // An empty user means the default folder; both paths end in '/' so file names append directly.
    return (user.isEmpty() ? Places::defaultFolder() : root + "/Palm/" + user) + "/Install/";
  }
  QString Backup(const QString& user = QString()) const {
    return (user.isEmpty() ? Places::defaultFolder() : root + "/Palm/" + user) + "/Backup/";
  }
  QString In(const char* name) const { return root + u'/' + QString::fromLatin1(name); }
  // Ends in '/'; chopped(1) yields the folder path itself, used where a file must take its place.
  QString Exported() const { return root + QStringLiteral("/export/"); }
  QStringList ExportedFiles() const { return QDir(Exported()).entryList(QDir::Files); }

  // The handheld sends house.dxf back under each caption; all rows selected
  // on the received page.
  void Receive(RunWindow& w, const QStringList& captions) {
    // house.dxf is converted once so its table in Install can be copied under each caption.
    w.insertFiles({In("house.dxf")});
    QDir().mkpath(Backup());
    for (const QString& caption : captions)
      ASSERT_TRUE(QFile::copy(Install() + "house.dxf.pdb",
                              ReceivedTablePath(Places::defaultFolder(), caption)));
    // switchUser rereads the lists, so the received page shows the copies.
    w.switchUser();
    ASSERT_EQ(Captions(w.receivedList()), captions);
    w.settings().ExportFolder = root + QStringLiteral("/export");
    // Page 1 holds the received list; selecting all makes every caption a row to export.
    w.pages()->setCurrentIndex(1);
    w.receivedList()->selectAll();
  }
  QStringList TempLeftovers() const {
    // Hidden files count too, so a leftover dot-file also fails the checks.
    return QDir(Places::tempFolder()).entryList(QDir::Files | QDir::Hidden);
  }

  QTemporaryDir dir;
  QString root;
  QString programFolder;
  SettingsStore store;
};

// A drawing of separate lines, far enough apart that none joins another: one model row each.
void WriteSeparateLines(const QString& path, int count) {
  QByteArray dxf = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < count; ++i) {
    // Line i runs from (10i, 0) to (10i, 5): vertical, five units long and ten apart, so no two
    // touch.
    const QByteArray x = QByteArray::number(i * 10);
    dxf += "0\nLINE\n8\n0\n10\n" + x + "\n20\n0\n30\n0\n11\n" + x + "\n21\n5\n31\n0\n";
  }
  dxf += "0\nENDSEC\n0\nEOF\n";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A short write stops the test here instead of leaving a drawing with fewer lines.
  ASSERT_EQ(file.write(dxf), dxf.size());
}

DrawingRows TableRows(const QString& pdb) {
  DrawingRows rows;
  // EXPECT rather than ASSERT because gtest's ASSERT cannot sit in a function returning a value; a
  // failed read gives no rows and the caller's size check stops the test.
  EXPECT_EQ(ReadDrawingDatabase(pdb.toStdString(), rows), PdbStatus::Ok) << pdb.toStdString();
  return rows;
}

TEST_F(ConversionRunTest, TablesFromTheWindowSplitBehind5740ModelRows) {
  // Worked by hand: the header (row 1) counts the model rows of the first part and points one
  // past the split row, or at the last row when nothing is split; row 2 holds the first model
  // row's index.
  const struct {
    const char* drawing;
    int lines;
    bool split;
  } cases[] = {{"fits.dxf", 5740, false}, {"splits.dxf", 5741, true}};
  auto w = Open();
  // The same window converts both drawings; fits.dxf has 5740 lines, splits.dxf one more.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawing);
    WriteSeparateLines(In(c.drawing), c.lines);
    w->insertFiles({In(c.drawing)});
    const DrawingRows rows = TableRows(Install() + c.drawing + ".pdb");
    ASSERT_GT(rows.size(), 3u);
    const int64_t firstModelRow = rows[2].E;
    const int64_t last = static_cast<int64_t>(rows.size()) - 1;
    EXPECT_EQ(rows[1].Z, 5740);
    // Worked case: with the first model row at index 3, the split drawing expects 3 + 5740 + 1 =
    // 5744, while the one that fits points at its last row.
    EXPECT_EQ(rows[1].E2, c.split ? firstModelRow + 5740 + 1 : last);
  }
  EXPECT_TRUE(w->messages.isEmpty()) << w->messages.join(u'\n').toStdString();
}

TEST_F(ConversionRunTest, BatchConvertsIntoInstallAndFilesTheProjects) {
  auto w = Open();
  // A drawing that cannot be read sits between two good ones.
  w->insertFiles({In("house.dxf"), In("broken.dxf"), In("plate.dxf"), In("notes.txt")});

  // Both good drawings give tables over 78 bytes and side files under CAD, the folder used when no
  // handheld user is set; broken.dxf gives nothing.
  EXPECT_TRUE(QFileInfo(Install() + "house.dxf.pdb").size() > 78);
  EXPECT_TRUE(QFileInfo(Install() + "plate.dxf.pdb").size() > 78);
  EXPECT_FALSE(QFileInfo::exists(Install() + "broken.dxf.pdb"));
  EXPECT_TRUE(QFileInfo::exists(Places::simfileFolder() + "/CAD/house.dxf.csx"));
  EXPECT_TRUE(QFileInfo::exists(Places::simfileFolder() + "/CAD/plate.dxf.csx"));
  EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(u' ').toStdString();

  // With no category chosen every new project is filed under 0.
  EXPECT_EQ(Rows(Install() + kProjectsFile), (QStringList{"house.dxf=0", "plate.dxf=0"}));
  ASSERT_FALSE(Msg(message::kNotCategorized).isEmpty());
  // The categories file is created with just the not-categorised row, named by the language file.
  EXPECT_EQ(Rows(Install() + kCategoriesFile), QStringList{Msg(message::kNotCategorized) + "=0"});
  EXPECT_EQ(Captions(w->sendList()), (QStringList{"house.dxf", "plate.dxf"}));
  // notes.txt is never created, yet it is named as no drawing rather than as a file that cannot be
  // opened: its extension rules it out.
  EXPECT_EQ(w->messages, QStringList{SkippedFilesText(message::kFilesNotConverted,
                                                      {{"broken.dxf", message::kNotADrawing},
                                                       {"notes.txt", message::kNotADrawing}})});
  // After the run the gauge is hidden and the action and folder watcher a run turns off are back;
  // the converter-missing test checks them while the run is still going.
  EXPECT_TRUE(w->stepGauge()->isHidden());
  EXPECT_FALSE(w->isRunning());
  EXPECT_TRUE(w->insertAction()->isEnabled());
  EXPECT_TRUE(w->installWatcher().isActive());
}

TEST_F(ConversionRunTest, FilesThatAreNoDrawingsAreNamedOnceAtTheEnd) {
  auto w = Open();
  // A zero-byte .dxf counts as no drawing.
  ASSERT_TRUE(test::WriteFile(In("empty.dxf"), 0));
  QFile garbage(In("garbage.dxf"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  // 29 bytes repeated 40 times, 1160 bytes with no DXF structure, under a .dxf name.
  garbage.write(QByteArray("\x7f"
                           "ELF and nothing of a drawing\n",
                           29)
                    .repeated(40));
  garbage.close();
  // A name that cannot be opened, whoever runs the test.
  ASSERT_TRUE(QFile::link(root + "/gone.dxf", In("unreadable.dxf")));
  ASSERT_TRUE(test::WriteFile(In("notes.txt"), 20));

  w->insertFiles(
      {In("plate.dxf"), In("garbage.dxf"), In("empty.dxf"), In("unreadable.dxf"), In("notes.txt")});
  // Only plate.dxf makes a table; the pattern also covers a table a .txt would have made.
  EXPECT_EQ(QDir(Install()).entryList({"*.dxf.pdb", "*.txt.pdb"}, QDir::Files),
            QStringList{"plate.dxf.pdb"});
  EXPECT_EQ(Captions(w->sendList()), QStringList{"plate.dxf"});
  EXPECT_EQ(w->messages, QStringList{SkippedFilesText(message::kFilesNotConverted,
                                                      {{"garbage.dxf", message::kNotADrawing},
                                                       {"empty.dxf", message::kNotADrawing},
                                                       {"unreadable.dxf", message::kCannotOpenFile},
                                                       {"notes.txt", message::kNotADrawing}})});
  // Each file on a line of its own, with the words of the language file.
  const QStringList lines = w->messages.value(0).split(u'\n');
  // One heading line and one line per skipped file, each as "name: reason".
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], Msg(message::kFilesNotConverted));
  EXPECT_EQ(lines[3], "unreadable.dxf: " + Msg(message::kCannotOpenFile));
  EXPECT_FALSE(Msg(message::kNotADrawing).isEmpty());
  // The reason must be real text from the language file, neither empty nor a lone dash.
  EXPECT_NE(Msg(message::kNotADrawing), QStringLiteral("-"));
  EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(u' ').toStdString();
}

TEST_F(ConversionRunTest, ExportNamesTheTablesItCouldNotWrite) {
  auto w = Open();
  ASSERT_NO_FATAL_FAILURE(Receive(*w, {"house.dxf", "plan.dxf"}));
  // The export folder's place is taken by a file.
  ASSERT_TRUE(test::WriteFile(Exported().chopped(1), 3));
  // The export folder's path is taken by a 3-byte file, so every table fails with the cannot-save
  // reason and no temp file may remain.
  w->exportSelected();
  EXPECT_EQ(w->messages, QStringList{SkippedFilesText(message::kFilesNotExported,
                                                      {{"house.dxf", message::kCannotSaveFile},
                                                       {"plan.dxf", message::kCannotSaveFile}})});
  EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(u' ').toStdString();
}

TEST_F(ConversionRunTest, RealUserGetsTheTableQueuedAndTheFilterCategory) {
  AddUsers({QStringLiteral("Ana")});
  QDir().mkpath(Install("Ana"));
  ASSERT_TRUE(WriteCatalogue(Install("Ana") + kCategoriesFile, kCategoriesDb,
                             {{QStringLiteral("None"), QStringLiteral("0")},
                              {QStringLiteral("Walls"), QStringLiteral("1")}}));
  auto w = Open();
  ASSERT_EQ(w->filterBox()->count(), 4);  // All, None, Walls, editor
  // Position 2 is Walls, so the new project is filed under 1.
  w->filterBox()->setCurrentIndex(2);
  w->chosen = {In("house.dxf")};
  w->insertChosenFiles();  // Insert asks for the files
  EXPECT_TRUE(QFileInfo::exists(Install("Ana") + "house.dxf.pdb"));
  // For a handheld user the side file goes under that user's name instead of CAD.
  EXPECT_TRUE(QFileInfo::exists(Places::simfileFolder() + "/Ana/house.dxf.csx"));
  EXPECT_EQ(Rows(Install("Ana") + kProjectsFile), QStringList{"house.dxf=1"});
  EXPECT_EQ(Captions(w->sendList()), QStringList{"house.dxf"});
  EXPECT_TRUE(TempLeftovers().isEmpty());
}

TEST_F(ConversionRunTest, MissingTempFolderIsMadeAndAnUnusableOneConvertsNothing) {
  auto w = Open();
  QDir(Places::tempFolder()).removeRecursively();
  // The temp folder was removed just before, and this run makes it again.
  w->insertFiles({In("plate.dxf")});
  EXPECT_TRUE(QFileInfo::exists(Install() + "plate.dxf.pdb"));

  // A file where the folder should be: no table, nothing filed.
  QDir(Places::tempFolder()).removeRecursively();
  ASSERT_TRUE(test::WriteFile(Places::tempFolder(), 3));
  w->insertFiles({In("house.dxf")});
  EXPECT_FALSE(QFileInfo::exists(Install() + "house.dxf.pdb"));
  EXPECT_EQ(Rows(Install() + kProjectsFile), QStringList{"plate.dxf=0"});
}

TEST_F(ConversionRunTest, FailedQueueKeepsTheTableAndSaysSo) {
  AddUsers({QStringLiteral("Ana")});
  auto w = Open();
  // Every queue call reports CopyFailed without touching the real queue.
  w->queueResult = SyncStatus::CopyFailed;
  w->insertFiles({In("plate.dxf")});
  // The table stays in Ana's Install folder and exactly one message names the file.
  EXPECT_TRUE(QFileInfo::exists(Install("Ana") + "plate.dxf.pdb"));
  ASSERT_EQ(w->messages.size(), 1);
  // The file, then who and which folder could not take it.
  const QStringList lines = w->messages[0].split(u'\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("plate.dxf"));
  EXPECT_EQ(lines[1], Msg(message::kCannotSaveFile));
  // The folder is given in native separators after the user's name.
  EXPECT_EQ(lines[2], "Ana: " + QDir::toNativeSeparators(Install("Ana")));

  // Not even the Install folder can take it: it stays in the temp folder.
  w->messages.clear();
  QDir(Install("Ana")).removeRecursively();
  // A 1-byte file now stands where Ana's Install folder was.
  ASSERT_TRUE(test::WriteFile(root + "/Palm/Ana/Install", 1));
  w->insertFiles({In("house.dxf")});
  const QString kept = Places::tempFolder() + "/house.dxf.pdb";
  EXPECT_TRUE(QFileInfo(kept).size() > 78);
  // Two messages: first one naming the table file left in the temp folder, then the skipped list
  // with the cannot-save reason.
  ASSERT_EQ(w->messages.size(), 2);
  EXPECT_TRUE(w->messages[0].contains(QStringLiteral("house.dxf.pdb")));
  EXPECT_EQ(w->messages[1], SkippedFilesText(message::kFilesNotConverted,
                                             {{"house.dxf", message::kCannotSaveFile}}));
}

TEST_F(ConversionRunTest, MissingDwgSupportIsToldOnceAndTheRunGoesOn) {
  auto w = Open();
  int calls = 0;
  // Every converter call reports the reader missing; plate.dxf never reaches it, so the two calls
  // are a.dwg and b.dwt.
  w->setCadConverter(
      [&calls](bool, std::int32_t, const std::filesystem::path&, const std::filesystem::path&) {
        ++calls;
        return CadConvertStatus::ReaderMissing;
      });
  bool closeRefused = false;
  bool actionsOff = false;
  // Runs while the single message is up: records whether the window is still running with its
  // watcher, actions and remove button off, and tries to close it.
  w->duringMessage = [&] {
    actionsOff = !w->installWatcher().isActive() && !w->insertAction()->isEnabled() &&
                 !w->removeButton()->isEnabled() && !w->categoriesAction()->isEnabled() &&
                 !w->exitAction()->isEnabled() && w->isRunning();
    closeRefused = !w->close();
  };
  ASSERT_TRUE(test::WriteFile(In("a.dwg"), 10));
  ASSERT_TRUE(test::WriteFile(In("b.dwt"), 10));
  // One message at the end, still inside the run, names both drawings.
  w->insertFiles({In("plate.dxf"), In("a.dwg"), In("b.dwt")});
  EXPECT_EQ(calls, 2);
  ASSERT_FALSE(Msg(message::kDwgSupportMissing).isEmpty());
  EXPECT_EQ(w->messages, QStringList{SkippedFilesText(message::kFilesNotConverted,
                                                      {{"a.dwg", message::kDwgSupportMissing},
                                                       {"b.dwt", message::kDwgSupportMissing}})});
  EXPECT_TRUE(actionsOff);
  EXPECT_TRUE(closeRefused);
  // The refused close left the window open.
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(QFileInfo::exists(Install() + "plate.dxf.pdb"));
  EXPECT_FALSE(QFileInfo::exists(Install() + "a.dwg.pdb"));
}

// The outcome says how each file's conversion ended.
TEST_F(ConversionRunTest, OutcomeNamesHowTheFileEnded) {
  struct Case {
    const char* file;
    ConversionResult result;
    int skipReason;
    bool converted;
  };
  ASSERT_TRUE(test::WriteFile(In("a.dwg"), 10));
  ASSERT_TRUE(test::WriteFile(In("notes.txt"), 10));
  // absent.dxf is never created, so it is skipped as unopenable; notes.txt exists but is no
  // drawing. ConverterCode is Done except for the converter failure, and nothing throws, so
  // Failure stays empty.
  const Case cases[] = {
      {"plate.dxf", ConversionResult::Ran, 0, true},
      {"a.dwg", ConversionResult::ConverterFailed, message::kDwgSupportMissing, false},
      {"absent.dxf", ConversionResult::Skipped, message::kCannotOpenFile, false},
      {"notes.txt", ConversionResult::Skipped, message::kNotADrawing, false},
  };
  auto w = Open();
  w->setCadConverter([](bool, std::int32_t, const std::filesystem::path&,
                        const std::filesystem::path&) { return CadConvertStatus::ReaderMissing; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // One file at a time, outside a run.
    const ConversionOutcome out = w->confirmAndConvertFile(In(c.file));
    EXPECT_EQ(out.Result, c.result);
    EXPECT_EQ(out.SkipReason, c.skipReason);
    EXPECT_EQ(out.Converted, c.converted);
    EXPECT_EQ(out.ConverterCode, c.result == ConversionResult::ConverterFailed
                                     ? CadConvertStatus::ReaderMissing
                                     : CadConvertStatus::Done);
    EXPECT_TRUE(out.Failure.isEmpty()) << out.Failure.toStdString();
  }
}

// Whatever the converter throws leaves the file out with the conversion's own
// reason, says what went wrong, and the run goes on.
TEST_F(ConversionRunTest, ConverterThatThrowsFailsItsFileAlone) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    QString failure;
  };
  // The texts match DescribeException: what() for a std::exception, fixed phrases for bad_alloc
  // and for anything else.
  const Case cases[] = {
      {"error", [] { throw std::runtime_error("reader crashed"); }, "reader crashed"},
      {"memory", [] { throw std::bad_alloc(); }, "out of memory"},
      {"other", [] { throw 42; }, "an exception of unknown type"},
  };
  ASSERT_TRUE(test::WriteFile(In("a.dwg"), 10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh window per case, so messages of earlier cases don't mix in.
    auto w = Open();
    w->setCadConverter([&c](bool, std::int32_t, const std::filesystem::path&,
                            const std::filesystem::path& target) -> CadConvertStatus {
      // Half a DXF is written to the target before the throw, so the temp check below sees whether
      // it was removed.
      std::ofstream(target, std::ios::binary) << "0\nSECTION\n";
      c.raise();
      return CadConvertStatus::Done;
    });
    const ConversionOutcome out = w->confirmAndConvertFile(In("a.dwg"));
    EXPECT_EQ(out.Result, ConversionResult::Failed);
    EXPECT_EQ(out.Failure, c.failure);
    // Though the converter threw, the reason named is the no-drawing one.
    EXPECT_EQ(out.SkipReason, message::kNotADrawing);
    EXPECT_FALSE(out.Converted);

    // The same converter inside a run: a.dwg is named, plate.dxf still converts, and the run ends.
    w->insertFiles({In("a.dwg"), In("plate.dxf")});
    EXPECT_EQ(w->messages, QStringList{SkippedFilesText(message::kFilesNotConverted,
                                                        {{"a.dwg", message::kNotADrawing}})});
    EXPECT_TRUE(QFileInfo::exists(Install() + "plate.dxf.pdb"));
    EXPECT_FALSE(QFileInfo::exists(Install() + "a.dwg.pdb"));
    EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(u' ').toStdString();
    EXPECT_FALSE(w->isRunning());
    w->close();
  }
}

TEST_F(ConversionRunTest, EntitiesNoTableHoldsAreLeftOutAndCounted) {
  // A line reaching 3e9 units: the drawing converts without it.
  ASSERT_TRUE(QFile::copy(QStringLiteral(TVX_SOURCE_DIR "/engine/tests/data/table/too_wide.dxf"),
                          In("wide.dxf")));
  auto w = Open();
  w->insertFiles({In("wide.dxf")});
  ASSERT_FALSE(Msg(message::kEntitiesLeftOut).isEmpty());
  // One message: the file name, then the left-out text with the count 1.
  EXPECT_EQ(w->messages, QStringList{QStringLiteral("wide.dxf\n") + Msg(message::kEntitiesLeftOut) +
                                     QStringLiteral(" 1")});
  // Leaving an entity out is not also reported as a table too large.
  EXPECT_FALSE(w->messages.join(u'\n').contains(Msg(message::kTableTooLarge)));
  EXPECT_TRUE(QFileInfo::exists(Install() + "wide.dxf.pdb"));
}

// A real DWG drawing through the converter library the build stages, when
// the sample drawings and the DWG reader are there.
TEST_F(ConversionRunTest, SampleDwgConvertsThroughTheConverterLibrary) {
  const char* samples = std::getenv("TVX_DWG_SAMPLES");
  // The environment variable wins over the folder set at build time.
  const QString folder =
      samples != nullptr ? QString::fromLocal8Bit(samples) : QStringLiteral(TVX_DWG_SAMPLES);
  const QString sample = folder + QStringLiteral("/example_2000.dwg");
  const QString library =
      QStringLiteral(TVX_DIST_DIR "/") + QString::fromLatin1(CadConverterLibraryName);
  if (!QFileInfo::exists(sample))
    GTEST_SKIP() << "no sample drawing " << sample.toStdString()
                 << " (configure with -DTVX_DWG_SAMPLES=<folder> or set TVX_DWG_SAMPLES)";
  // Skipped when the DWG reader package under the distribution folder or /usr/bin/node is absent.
  if (!QFileInfo::exists(QStringLiteral(TVX_DIST_DIR "/node_modules/@mlightcad/libredwg-web")) ||
      !QFileInfo::exists(QStringLiteral("/usr/bin/node")))
    GTEST_SKIP() << "Node.js or the DWG reader is not installed";
  ASSERT_TRUE(QFile::copy(sample, In("example_2000.dwg")));
  auto w = Open();
  w->setCadConverter([library](bool asDxf, std::int32_t version,
                               const std::filesystem::path& source,
                               const std::filesystem::path& target) {
    return ConvertCadVersionWith(library.toStdString(), asDxf, version, source, target);
  });
  w->insertFiles({In("example_2000.dwg")});
  EXPECT_EQ(w->messages, QStringList{});
  ASSERT_TRUE(QFileInfo::exists(Install() + "example_2000.dwg.pdb"));
  DrawingModel model;
  // The table loads back with the side files from the window's side file folder and holds more
  // than 100 model rows.
  EXPECT_EQ(LoadHandheldDrawing((Install() + "example_2000.dwg.pdb").toStdString(),
                                QFile::encodeName(w->sideFileFolder()).toStdString(), model),
            LoadStatus::Ok);
  EXPECT_GT(model.RowCount(true), 100);
  EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(u' ').toStdString();
}

TEST_F(ConversionRunTest, DwgGoesThroughATemporaryDxfThatIsRemoved) {
  auto w = Open();
  ASSERT_TRUE(test::WriteFile(In("plan.dwg"), 10));
  w->setCadConverter([this](bool asDxf, std::int32_t version, const std::filesystem::path& source,
                            const std::filesystem::path& target) {
    // A DWG is first turned into DXF at CadVersion2000 in the temp folder, under the drawing's
    // name with .dxf; copying plate.dxf there gives the run a drawing to read.
    EXPECT_TRUE(asDxf);
    EXPECT_EQ(version, CadVersion2000);
    EXPECT_EQ(QString::fromStdString(source.string()), In("plan.dwg"));
    EXPECT_EQ(QString::fromStdString(target.string()), Places::tempFolder() + "/plan.dxf");
    return QFile::copy(In("plate.dxf"), QString::fromStdString(target.string()))
               ? CadConvertStatus::Done
               : CadConvertStatus::CallFailed;
  });
  w->insertFiles({In("plan.dwg")});
  EXPECT_TRUE(QFileInfo::exists(Install() + "plan.dwg.pdb"));
  // The intermediate plan.dxf must be gone after the run.
  EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(u' ').toStdString();
}

TEST_F(ConversionRunTest, LongNamesAskFirstAndAreShortened) {
  auto w = Open();
  // 29 b's and ".dxf" make 33 characters, one over the length that asks.
  const QString name33 = QString(29, u'b') + QStringLiteral(".dxf");
  QFile::copy(In("plate.dxf"), root + u'/' + name33);
  w->answer = false;
  w->insertFiles({root + u'/' + name33});
  // Answering no asks once and leaves nothing in Install.
  EXPECT_EQ(w->questions.size(), 1);
  EXPECT_EQ(QDir(Install()).entryList({"b*"}).size(), 0);

  w->answer = true;
  w->insertFiles({root + u'/' + name33});
  // Yes gives 27 b's; the same file again finds that name taken and gets 24 b's plus "(1)".
  EXPECT_TRUE(QFileInfo::exists(Install() + QString(27, u'b') + ".dxf.pdb"));
  w->insertFiles({root + u'/' + name33});
  EXPECT_TRUE(QFileInfo::exists(Install() + QString(24, u'b') + "(1).dxf.pdb"));
}

TEST_F(ConversionRunTest, AccentedNamesKeepOneNameForTableAndSideFile) {
  auto w = Open();
  const QString name = QStringLiteral("caf\u00e9 plan.dxf");
  ASSERT_TRUE(QFile::copy(In("plate.dxf"), root + u'/' + name));
  w->insertFiles({root + u'/' + name});
  // The blank becomes '_', and table and side file share the name; only one side file exists, none
  // under another spelling.
  const QString table = Install() + QStringLiteral("caf\u00e9_plan.dxf.pdb");
  ASSERT_TRUE(QFileInfo::exists(table));
  EXPECT_TRUE(
      QFileInfo::exists(Places::simfileFolder() + QStringLiteral("/CAD/caf\u00e9_plan.dxf.csx")));
  EXPECT_EQ(QDir(Places::simfileFolder() + "/CAD").entryList(QDir::Files).size(), 1);
  // Inside the database the name is Windows-1252, one byte per letter.
  QFile f(table);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.read(14), QByteArray("caf\xE9_plan.dxf\0", 14));
  EXPECT_EQ(Rows(Install() + kProjectsFile), QStringList{QStringLiteral("caf\u00e9_plan.dxf=0")});
}

TEST_F(ConversionRunTest, UserChangeReloadsThatUsersCatalogue) {
  AddUsers({QStringLiteral("Ana"), QStringLiteral("Bob")});
  for (const char* user : {"Ana", "Bob"}) {
    ASSERT_TRUE(test::WriteFile(Install(QString::fromLatin1(user)) + "shared.dwg.pdb", 5));
    ASSERT_TRUE(WriteCatalogue(Install(QString::fromLatin1(user)) + kCategoriesFile, kCategoriesDb,
                               {{QStringLiteral("None"), QStringLiteral("0")},
                                {QStringLiteral("Walls"), QStringLiteral("1")}}));
  }
  ASSERT_TRUE(WriteCatalogue(Install("Ana") + kProjectsFile, kProjectsDb,
                             {{QStringLiteral("shared.dwg"), QStringLiteral("1")}}));
  // Bob's catalogue is damaged: he starts from nothing.
  ASSERT_TRUE(test::WriteFile(Install("Bob") + kProjectsFile, 40));

  auto w = Open();
  // Ana's catalogue is read at start, so shared.dwg is under 1.
  EXPECT_EQ(w->projectCategoryOf(QStringLiteral("shared.dwg")), QStringLiteral("1"));
  w->userBox()->setCurrentIndex(1);
  // Bob's damaged catalogue does not list shared.dwg, so it is filed under 0 and his file
  // rewritten, while Ana's stays as it was.
  w->switchUser();
  EXPECT_EQ(w->projectCategoryOf(QStringLiteral("shared.dwg")), QStringLiteral("0"));
  EXPECT_EQ(Rows(Install("Bob") + kProjectsFile), QStringList{"shared.dwg=0"});
  EXPECT_EQ(Rows(Install("Ana") + kProjectsFile), QStringList{"shared.dwg=1"});
}

TEST_F(ConversionRunTest, RemoveDeletesTheTablesAndTheirRowsOnly) {
  auto w = Open();
  w->insertFiles({In("house.dxf"), In("plate.dxf")});
  ASSERT_EQ(w->sendList()->topLevelItemCount(), 2);
  // Row 0 is house.dxf; only it goes, with its table, side file and catalogue row.
  w->sendList()->topLevelItem(0)->setSelected(true);
  w->removeSelected();
  EXPECT_FALSE(QFileInfo::exists(Install() + "house.dxf.pdb"));
  EXPECT_FALSE(QFileInfo::exists(Places::simfileFolder() + "/CAD/house.dxf.csx"));
  EXPECT_TRUE(QFileInfo::exists(Install() + "plate.dxf.pdb"));
  EXPECT_EQ(Rows(Install() + kProjectsFile), QStringList{"plate.dxf=0"});
  EXPECT_EQ(Captions(w->sendList()), QStringList{"plate.dxf"});
}

TEST_F(ConversionRunTest, CategoriesEditorRenumbersAndRefilesProjects) {
  auto w = Open();
  // Written after Open, so refreshCategoryFilter must read it again.
  ASSERT_TRUE(WriteCatalogue(Install() + kCategoriesFile, kCategoriesDb,
                             {{QStringLiteral("None"), QStringLiteral("0")},
                              {QStringLiteral("Walls"), QStringLiteral("1")},
                              {QStringLiteral("Doors"), QStringLiteral("2")}}));
  w->insertFiles({In("house.dxf"), In("plate.dxf")});
  w->refreshCategoryFilter();
  // One action per category in the file: action 2 files under Doors (2), action 1 under Walls (1).
  ASSERT_EQ(w->categoryMenu()->actions().size(), 3);
  // File house under Doors and plate under Walls through the popup menu.
  w->sendList()->topLevelItem(0)->setSelected(true);
  w->categoryMenu()->actions().at(2)->trigger();
  w->sendList()->clearSelection();
  w->sendList()->topLevelItem(1)->setSelected(true);
  w->categoryMenu()->actions().at(1)->trigger();
  EXPECT_EQ(Rows(Install() + kProjectsFile), (QStringList{"plate.dxf=1", "house.dxf=2"}));

  // Delete Walls in the editor.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<CategoryDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->rowCount(), 3);
    // Column 1 of the editor holds the names, and row 1 is Walls.
    EXPECT_EQ(d->cell(1, 1), QStringLiteral("Walls"));
    d->setCurrentRow(1);
    d->deleteCurrentRow();
    test::Child<QPushButton>(*d, "okButton").click();
  });
  w->editCategories();
  EXPECT_EQ(Rows(Install() + kCategoriesFile),
            (QStringList{Msg(message::kNotCategorized) + "=0", "Doors=1"}));
  // After deleting Walls, plate drops to 0, house goes from 2 to 1, and the none row takes the
  // language text.
  EXPECT_EQ(Rows(Install() + kProjectsFile), (QStringList{"plate.dxf=0", "house.dxf=1"}));
  // Still four entries: All, the none row, Doors and the editor entry.
  EXPECT_EQ(w->filterBox()->count(), 4);
  EXPECT_EQ(w->filterBox()->itemText(2), QStringLiteral("Doors"));
}

TEST_F(ConversionRunTest, ExportWritesAReadableDxfAndSkipsDamagedTables) {
  auto w = Open();
  w->insertFiles({In("house.dxf")});
  QDir().mkpath(Backup());
  ASSERT_TRUE(QFile::copy(Install() + "house.dxf.pdb", Backup() + "house_dxf.pdb"));
  // 50 bytes of nothing readable under a received table's name.
  ASSERT_TRUE(test::WriteFile(Backup() + "bad_dxf.pdb", 50));
  w->switchUser();
  ASSERT_EQ(Captions(w->receivedList()), (QStringList{"bad.dxf", "house.dxf"}));

  const QString library =
      QStringLiteral(TVX_DIST_DIR "/") + QString::fromLatin1(CadConverterLibraryName);
  // The real library when it is built, else a plain copy of the source file.
  if (QFileInfo::exists(library)) {
    w->setExportConverter([library](bool asDxf, std::int32_t version,
                                    const std::filesystem::path& s,
                                    const std::filesystem::path& t) {
      return ConvertCadVersionWith(QFile::encodeName(library).toStdString(), asDxf, version, s, t);
    });
  } else {
    w->setExportConverter(
        [](bool, std::int32_t, const std::filesystem::path& s, const std::filesystem::path& t) {
          return std::filesystem::copy_file(s, t) ? CadConvertStatus::Done
                                                  : CadConvertStatus::CallFailed;
        });
  }
  w->settings().ExportFolder = root + "/export";
  w->settings().ExportFormat = 2;  // as received: DXF
  // Position 8, the ">=2000" entry.
  w->settings().ExportVersion = 8;
  w->pages()->setCurrentIndex(1);
  w->receivedList()->selectAll();
  ASSERT_TRUE(w->exportButton()->isEnabled());
  w->exportSelected();

  const QString out = root + "/export/house.dxf";
  ASSERT_TRUE(QFileInfo::exists(out));
  EXPECT_FALSE(QFileInfo::exists(root + "/export/bad.dxf"));
  EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(u' ').toStdString();
  QProcess ezdxf;
  // An outside DXF reader must open the result and find entities in model space; this needs
  // python3 with ezdxf.
  ezdxf.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral("-c"),
               QStringLiteral("import sys, ezdxf\n"
                              "doc = ezdxf.readfile(sys.argv[1])\n"
                              "print(len(doc.modelspace()))"),
               out});
  ASSERT_TRUE(ezdxf.waitForFinished(60000));
  EXPECT_EQ(ezdxf.exitCode(), 0) << ezdxf.readAllStandardError().toStdString();
  EXPECT_GT(ezdxf.readAllStandardOutput().trimmed().toInt(), 0);

  // A double click exports the row and opens what it names in the export folder.
  w->receivedList()->clearSelection();
  QFile::remove(out);
  // Row 1 is house.dxf, whose exported file was just removed.
  w->receivedList()->topLevelItem(1)->setSelected(true);
  w->exportAndOpenSelected();
  EXPECT_TRUE(QFileInfo::exists(out));
  EXPECT_EQ(w->opened, QStringList{root + "/export/house.dxf"});
}

// The converter writes DXF (a copy) and answers every DWG request with
// `dwgAnswer`.
struct DwgRunCase {
  const char* name;
  // 0 DWG, 1 DXF, 2 as received, as the settings store it.
  int format;
  CadConvertStatus dwgAnswer;
  int dwgCalls;  // per run
  QStringList exported;
  // Whether the separate DWG-unavailable message appears, once per run.
  bool told;
  QList<SkippedFile> skipped;  // named at the end of each run
};

// gtest prints the case by its name in failures.
void PrintTo(const DwgRunCase& c, std::ostream* os) {
  *os << c.name;
}

class DwgUnavailableTest : public ConversionRunTest,
                           public ::testing::WithParamInterface<DwgRunCase> {};

TEST_P(DwgUnavailableTest, ToldOncePerRunWhileTheRestIsExported) {
  const DwgRunCase& c = GetParam();
  auto w = Open();
  ASSERT_NO_FATAL_FAILURE(Receive(*w, {"a.dwg", "b.dwg", "c.dxf"}));
  int dwgCalls = 0;
  // Only DWG requests reach dwgAnswer; DXF requests are copied, overwriting the first run's files.
  w->setExportConverter([&](bool asDxf, std::int32_t, const std::filesystem::path& s,
                            const std::filesystem::path& t) {
    if (!asDxf) {
      ++dwgCalls;
      return c.dwgAnswer;
    }
    return std::filesystem::copy_file(s, t, std::filesystem::copy_options::overwrite_existing)
               ? CadConvertStatus::Done
               : CadConvertStatus::CallFailed;
  });
  w->settings().ExportFormat = c.format;
  ASSERT_FALSE(Msg(message::kDwgExportUnavailable).isEmpty());
  ASSERT_NE(Msg(message::kDwgExportUnavailable), Msg(message::kDwgSupportMissing));

  // Told again by the next run, never twice in one.
  for (int run = 1; run <= 2; ++run) {
    w->messages.clear();
    w->exportSelected();
    // Calls add up over both runs: after run 2, twice the per-run count.
    EXPECT_EQ(dwgCalls, run * c.dwgCalls);
    QStringList expected;
    if (c.told)
      expected << Msg(message::kDwgExportUnavailable);
    if (!c.skipped.isEmpty())
      expected << SkippedFilesText(message::kFilesNotExported, c.skipped);
    EXPECT_EQ(w->messages, expected);
    EXPECT_EQ(ExportedFiles(), c.exported);
    EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(u' ').toStdString();
    EXPECT_TRUE(w->stepGauge()->isHidden());
    EXPECT_FALSE(w->isRunning());
  }
}

// AllDwg asks DWG even for c.dxf, so all three fail and are told; AllDxf never asks DWG;
// AsReceived asks it for the two DWG rows only. TargetFailed and CallFailed are only named at the
// end, with the cannot-save and no-drawing reasons.
INSTANTIATE_TEST_SUITE_P(
    Formats, DwgUnavailableTest,
    ::testing::Values(
        DwgRunCase{"AllDwg",
                   0,
                   CadConvertStatus::Unsupported,
                   3,
                   {},
                   true,
                   {{"a.dwg", message::kDwgExportUnavailable},
                    {"b.dwg", message::kDwgExportUnavailable},
                    {"c.dxf", message::kDwgExportUnavailable}}},
        DwgRunCase{
            "AllDxf", 1, CadConvertStatus::Unsupported, 0, {"a.dxf", "b.dxf", "c.dxf"}, false, {}},
        // DWG for the DWG rows, DXF for c.dxf.
        DwgRunCase{
            "AsReceived",
            2,
            CadConvertStatus::Unsupported,
            2,
            {"c.dxf"},
            true,
            {{"a.dwg", message::kDwgExportUnavailable}, {"b.dwg", message::kDwgExportUnavailable}}},
        // Other failures are only named at the end.
        DwgRunCase{"DwgTargetFailed",
                   2,
                   CadConvertStatus::TargetFailed,
                   2,
                   {"c.dxf"},
                   false,
                   {{"a.dwg", message::kCannotSaveFile}, {"b.dwg", message::kCannotSaveFile}}},
        DwgRunCase{"DwgCallFailed",
                   0,
                   CadConvertStatus::CallFailed,
                   3,
                   {},
                   false,
                   {{"a.dwg", message::kNotADrawing},
                    {"b.dwg", message::kNotADrawing},
                    {"c.dxf", message::kNotADrawing}}}),
    [](const ::testing::TestParamInfo<DwgRunCase>& info) { return std::string(info.param.name); });

// A converter that fails on b.dxf alone, in one of the ways a library can:
// the table is named with the export's own text, no file of it is left in
// the export folder, and the tables around it are exported.
struct ExportFailureCase {
  const char* name;
  bool writesHalf;  // a part of the file is written first
  // Either answer TargetFailed or throw one of three kinds.
  enum { Answer, ThrowsStd, ThrowsMemory, ThrowsOther } how;
};

void PrintTo(const ExportFailureCase& c, std::ostream* os) {
  *os << c.name;
}

class ExportFailureTest : public ConversionRunTest,
                          public ::testing::WithParamInterface<ExportFailureCase> {};

TEST_P(ExportFailureTest, TableNamedNothingLeftRunGoesOn) {
  const ExportFailureCase& c = GetParam();
  auto w = Open();
  ASSERT_NO_FATAL_FAILURE(Receive(*w, {"a.dxf", "b.dxf", "c.dxf"}));
  w->setExportConverter([&c](bool, std::int32_t, const std::filesystem::path& s,
                             const std::filesystem::path& t) -> CadConvertStatus {
    // Every table but b.dxf is copied, without overwriting.
    if (t.filename() != "b.dxf")
      return std::filesystem::copy_file(s, t) ? CadConvertStatus::Done
                                              : CadConvertStatus::CallFailed;
    if (c.writesHalf)
      std::ofstream(t, std::ios::binary) << "0\nSECTION\n2\nHEADER\n";
    switch (c.how) {
      case ExportFailureCase::ThrowsStd:
        throw std::runtime_error("converter failed");
      case ExportFailureCase::ThrowsMemory:
        throw std::bad_alloc();
      case ExportFailureCase::ThrowsOther:
        throw 42;
      default:
        return CadConvertStatus::TargetFailed;
    }
  });
  w->settings().ExportFormat = 1;
  for (int run = 1; run <= 2; ++run) {
    w->messages.clear();
    w->exportSelected();
    EXPECT_EQ(w->messages, QStringList{SkippedFilesText(message::kFilesNotExported,
                                                        {{"b.dxf", message::kCannotSaveFile}})});
    // b.dxf is absent from the export folder even when half written.
    EXPECT_EQ(ExportedFiles(), (QStringList{"a.dxf", "c.dxf"}));
    EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(u' ').toStdString();
    EXPECT_FALSE(w->isRunning());
    // Removed so the second run's copies, which do not overwrite, succeed.
    QFile::remove(Exported() + "a.dxf");
    QFile::remove(Exported() + "c.dxf");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Converters, ExportFailureTest,
    ::testing::Values(
        ExportFailureCase{"HalfWrittenAndAnswered", true, ExportFailureCase::Answer},
        ExportFailureCase{"ThrowsAnError", false, ExportFailureCase::ThrowsStd},
        ExportFailureCase{"HalfWrittenThenOutOfMemory", true, ExportFailureCase::ThrowsMemory},
        ExportFailureCase{"ThrowsSomethingElse", true, ExportFailureCase::ThrowsOther}),
    [](const ::testing::TestParamInfo<ExportFailureCase>& info) {
      return std::string(info.param.name);
    });

// The export's outcome carries what the converter's exception said.
TEST_F(ConversionRunTest, ExportOutcomeSaysWhatTheConverterThrew) {
  auto w = Open();
  ASSERT_NO_FATAL_FAILURE(Receive(*w, {"b.dxf"}));
  // The job is filled by hand and ExportReceivedTable called outside any run.
  ExportJob job;
  job.UserFolder = Places::defaultFolder();
  job.TempFolder = Places::tempFolder();
  job.TemplateFile = programFolder + QStringLiteral("/fontef.dxf");
  job.ExportFolder = Exported();
  job.ExportFormat = 1;
  job.Convert = [](bool, std::int32_t, const std::filesystem::path&,
                   const std::filesystem::path&) -> CadConvertStatus {
    throw std::runtime_error("disk vanished");
  };
  const ExportOutcome out = ExportReceivedTable(QStringLiteral("b.dxf"), job);
  // The table decoded; the exception shows only as the cannot-save reason and the Failure text.
  EXPECT_TRUE(out.Decoded);
  EXPECT_EQ(out.SkipReason, message::kCannotSaveFile);
  EXPECT_EQ(out.Failure, QStringLiteral("disk vanished"));
  EXPECT_TRUE(ExportedFiles().isEmpty());
}

// A table already exported stays when a later export of it fails.
TEST_F(ConversionRunTest, FailedExportKeepsTheEarlierFile) {
  auto w = Open();
  ASSERT_NO_FATAL_FAILURE(Receive(*w, {"b.dxf"}));
  QDir().mkpath(Exported());
  ASSERT_TRUE(test::WriteFile(Exported() + "b.dxf", 7));
  w->setExportConverter([](bool, std::int32_t, const std::filesystem::path&,
                           const std::filesystem::path&) -> CadConvertStatus {
    throw std::runtime_error("converter failed");
  });
  w->settings().ExportFormat = 1;
  w->exportSelected();
  EXPECT_EQ(w->messages, QStringList{SkippedFilesText(message::kFilesNotExported,
                                                      {{"b.dxf", message::kCannotSaveFile}})});
  // The earlier 7-byte file keeps its size.
  EXPECT_EQ(QFileInfo(Exported() + "b.dxf").size(), 7);
  EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(u' ').toStdString();
}

// The header's $ACADVER value of a DXF file; empty when it has none.
QString AcadVer(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    return {};
  QStringList lines;
  while (!f.atEnd())
    lines << QString::fromLatin1(f.readLine()).trimmed();
  // Lines are taken as code/value pairs from the start: i is a value line, i-1 its code, and i+2
  // must exist. A "9, $ACADVER" pair followed by code 1 gives the line after that.
  for (int i = 1; i + 2 < lines.size(); i += 2)
    if (lines[i - 1] == u"9" && lines[i] == u"$ACADVER" && lines[i + 1] == u"1")
      return lines[i + 2];
  return {};
}

// Through the converter library built beside the program.
class LibraryExportTest : public ConversionRunTest {
 protected:
  void SetUp() override {
    ConversionRunTest::SetUp();
    library = QStringLiteral(TVX_DIST_DIR "/") + QString::fromLatin1(CadConverterLibraryName);
    // GTEST_SKIP here skips the test body; derived fixtures check IsSkipped before going on.
    if (!QFileInfo::exists(library))
      GTEST_SKIP() << "no converter library at " << library.toStdString();
  }
  void UseLibrary(RunWindow& w) const {
    // The path is encoded once for the file system and captured by value.
    w.setExportConverter([lib = QFile::encodeName(library).toStdString()](
                             bool asDxf, std::int32_t version, const std::filesystem::path& s,
                             const std::filesystem::path& t) {
      return ConvertCadVersionWith(lib, asDxf, version, s, t);
    });
  }
  QString library;
};

TEST_F(LibraryExportTest, DxfOfEveryReleaseInTheSettingsList) {
  struct Case {
    int index;
    const char* acadVer;
  };
  // Version list "2.5", "2.6", "9", "10", "11", "12", "13", "14", ">=2000"
  // as codes 25, 26, 9 to 14 and 2000.
  const Case cases[] = {{0, "AC1002"}, {1, "AC1003"}, {2, "AC1004"}, {3, "AC1006"}, {4, "AC1009"},
                        {5, "AC1009"}, {6, "AC1012"}, {7, "AC1014"}, {8, "AC1015"}};
  // Each release goes to its own folder, named by its list position.
  auto w = Open();
  ASSERT_NO_FATAL_FAILURE(Receive(*w, {"house.dxf", "plan.dwg"}));
  UseLibrary(*w);
  w->settings().ExportFormat = 1;
  QStringList written;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const QString folder = Exported() + QString::number(c.index) + u'/';
    w->settings().ExportFolder = folder;
    w->settings().ExportVersion = c.index;
    w->exportSelected();
    EXPECT_TRUE(w->messages.isEmpty());
    EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(u' ').toStdString();
    const QStringList files = QDir(folder).entryList(QDir::Files);
    // plan.dwg also comes out as plan.dxf, since format 1 is DXF.
    ASSERT_EQ(files, (QStringList{"house.dxf", "plan.dxf"}));
    for (const QString& f : files) {
      EXPECT_EQ(AcadVer(folder + f), QString::fromLatin1(c.acadVer)) << f.toStdString();
      written << folder + f;
    }
  }

  // An independent reader opens every release with the drawing's entities.
  QProcess ezdxf;
  ezdxf.start(QStringLiteral("/usr/bin/python3"),
              QStringList{QStringLiteral("-c"),
                          QStringLiteral("import sys, ezdxf\n"
                                         "for f in sys.argv[1:]:\n"
                                         "    print(len(ezdxf.readfile(f).modelspace()))")} +
                  written);
  ASSERT_TRUE(ezdxf.waitForFinished(120000));
  ASSERT_EQ(ezdxf.exitCode(), 0) << ezdxf.readAllStandardError().toStdString();
  const QStringList counts =
      QString::fromLatin1(ezdxf.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(counts.size(), written.size());
  EXPECT_GT(counts[0].toInt(), 0);
  // Both tables are copies of house.dxf's table, so every file must hold the same count as the
  // first.
  EXPECT_EQ(counts.count(counts[0]), counts.size()) << counts.join(u' ').toStdString();
}

TEST_F(LibraryExportTest, DwgRequestIsToldAndDxfRowsStillExported) {
  auto w = Open();
  ASSERT_NO_FATAL_FAILURE(Receive(*w, {"house.dxf", "plan.dwg", "site.dwg"}));
  UseLibrary(*w);
  w->settings().ExportFormat = 2;
  w->settings().ExportVersion = 8;
  w->exportSelected();
  // The unavailable message comes once, first, then the list naming only the DWG rows.
  EXPECT_EQ(w->messages,
            (QStringList{Msg(message::kDwgExportUnavailable),
                         SkippedFilesText(message::kFilesNotExported,
                                          {{"plan.dwg", message::kDwgExportUnavailable},
                                           {"site.dwg", message::kDwgExportUnavailable}})}));
  EXPECT_EQ(ExportedFiles(), QStringList{"house.dxf"});
  // Version position 8 gives AC1015.
  EXPECT_EQ(AcadVer(Exported() + "house.dxf"), QStringLiteral("AC1015"));
  EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(u' ').toStdString();
}

// The real converter library with a stand-in DWG reader that takes its time.
class SlowReaderTest : public LibraryExportTest {
 protected:
  void SetUp() override {
    LibraryExportTest::SetUp();
    // The base may have skipped already; going on would copy a library that is not there.
    if (IsSkipped())
      return;
    if (!QFileInfo(QStringLiteral("/usr/bin/node")).isExecutable())
      GTEST_SKIP() << "no Node.js";
    const QString folder = root + QStringLiteral("/lib/");
    QDir().mkpath(folder);
    // The real library is copied into root/lib beside a script that waits 2500 ms and then copies
    // plate.dxf to process.argv[3].
    slowLibrary = folder + QString::fromLatin1(CadConverterLibraryName);
    ASSERT_TRUE(QFile::copy(library, slowLibrary));
    QFile script(folder + QStringLiteral("dwg2dxf.mjs"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(
        "import { copyFileSync } from 'node:fs';\n"
        "setTimeout(() => copyFileSync(" +
        ("'" + In("plate.dxf") + "'").toUtf8() + ", process.argv[3]), 2500);\n");
    script.close();
    ASSERT_TRUE(test::WriteFile(In("site.dwg"), 0));
    QFile dwg(In("site.dwg"));
    ASSERT_TRUE(dwg.open(QIODevice::WriteOnly));
    // site.dwg is made, then overwritten with a short text.
    dwg.write("AC1015 and the rest of a drawing");
  }
  QString slowLibrary;
};

// Counts the window's paint events.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      ++paints;
    // Returning false lets every event go on to the window.
    return false;
  }
};

TEST_F(SlowReaderTest, WindowRepaintsAndGaugeMovesWhileTheReaderRuns) {
  auto w = Open();
  RunWindow* window = w.get();
  w->setCadConverter([lib = QFile::encodeName(slowLibrary).toStdString(), window](
                         bool asDxf, std::int32_t version, const std::filesystem::path& s,
                         const std::filesystem::path& t) {
    return ConvertCadVersionWith(
        lib, asDxf, version, s, t, [window] { window->pumpEvents(); }, &window->runProgress().Cad);
  });
  PaintCounter counter;
  w->installEventFilter(&counter);
  // Looks at the gauge while the reader runs: only events reach this timer.
  QList<int> values;
  int paintsWhileReading = 0;
  QTimer probe;
  probe.setInterval(100);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    // Samples only during the reader step: running, a Cad total set and nothing read yet.
    if (!w->isRunning() || w->runProgress().Cad.Total == 0 || w->runProgress().Read.Total != 0)
      return;
    EXPECT_EQ(w->stepGauge()->maximum(), 100);
    values << w->stepGauge()->value();
    paintsWhileReading = counter.paints;
  });
  probe.start();
  w->insertFiles({In("site.dwg")});
  probe.stop();

  EXPECT_TRUE(QFileInfo(Install() + "site.dwg.pdb").size() > 78);
  EXPECT_TRUE(w->messages.isEmpty()) << w->messages.join(u'|').toStdString();
  // 2500 ms at 100 ms leave room for about 25 samples; at least 5, rising, with two distinct
  // values, show the gauge moving.
  ASSERT_GE(values.size(), 5);
  EXPECT_LT(values.front(), values.back());
  EXPECT_GE(QSet<int>(values.begin(), values.end()).size(), 2);
  EXPECT_GT(paintsWhileReading, 0);
}

}  // namespace
}  // namespace tvx
