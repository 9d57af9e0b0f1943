// The converter's own work with a stand-in for Node.js: which requests it
// takes, how it runs the reader (argument list, time limit) and what each way
// of failing gives. The real reader is exercised in binding_test.cpp.
#include "converter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/cad_converter.h"
#include "engine/tests/test_files.h"

namespace tvx::cadconverter {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_files::Read;
using testing_files::Write;

// Each test gets a fresh folder. It holds a source starting with a release tag and a target with
// known content, so any overwrite shows. It also holds a placeholder script and the path where the
// fake node records its arguments.
class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_files::FreshTestFolder("tvx_converter_");
    source_ = dir_ / "plan.dwg";
    target_ = dir_ / "plan.dxf";
    Write(source_, "AC1015 rest of a drawing");
    Write(target_, "older target");
    script_ = dir_ / "dwg2dxf.mjs";
    Write(script_, "// the reader script is not run by the stand-in");
    record_ = dir_ / "arguments.txt";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A stand-in for Node.js: records its arguments one per line, then runs
  // `body` with $4 the file to write.
  ConverterRuntime FakeNode(const std::string& body, std::chrono::milliseconds limit = 20s) {
    const fs::path node = dir_ / "node";
    // The fake node is a shell script that writes each argument on its own line to arguments.txt
    // and then runs body. owner_all makes it executable.
    Write(node, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record_.string() + "'\n" + body + "\n");
    fs::permissions(node, fs::perms::owner_all);
    // The runtime is built from the node path, the script path and the time limit, in that order.
    return {node, script_, limit};
  }

  std::int32_t Convert(const ConverterRuntime& runtime, std::int32_t version = CadVersion2000,
                       std::int32_t asDxf = 1) {
    // Converts with empty progress callbacks.
    return VersionConvert(runtime, {}, source_.c_str(), version, asDxf, target_.c_str());
  }

  std::vector<fs::path> FilesInDir() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir_))
      files.push_back(e.path().filename());
    return files;
  }

  fs::path dir_;
  fs::path source_;
  fs::path target_;
  fs::path script_;
  fs::path record_;
};

TEST_F(ConverterTest, SourceKindByReleaseTagThenExtension) {
  struct Case {
    const char* name;
    std::string content;
    SourceKind kind;
  };
  // The kind follows the first bytes before the name: an AC tag makes any name a DWG, even
  // misnamed.dxf. A .dwg or .dwt name, in any case, without a usable tag is BadDwg, and anything
  // else is NotDwg.
  const Case cases[] = {
      {"a.dwg", "AC1015xxxx", SourceKind::Dwg},
      {"a.DWT", "AC1032xxxx", SourceKind::Dwg},
      {"misnamed.dxf", "AC1018xxxx", SourceKind::Dwg},
      {"old.dwg", "AC2.10xxxx", SourceKind::Dwg},
      {"garbage.dwg", "0\nSECTION\n", SourceKind::BadDwg},
      {"short.Dwg", "AC10", SourceKind::BadDwg},
      {"empty.dwt", "", SourceKind::BadDwg},
      {"plan.dxf", "  0\nSECTION\n", SourceKind::NotDwg},
      {"noext", "hello", SourceKind::NotDwg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(dir_ / c.name, c.content);
    EXPECT_EQ(KindOfSource(dir_ / c.name), c.kind);
  }
  // A missing path and a folder both count as Unreadable.
  EXPECT_EQ(KindOfSource(dir_ / "missing.dwg"), SourceKind::Unreadable);
  EXPECT_EQ(KindOfSource(dir_), SourceKind::Unreadable);
  const fs::path fifo = dir_ / "pipe.dwg";
  // A FIFO with no writer would block an ordinary open, so KindOfSource must report it as
  // Unreadable instead of waiting.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(KindOfSource(fifo), SourceKind::Unreadable);  // and does not hang
}

TEST_F(ConverterTest, RequestsNotTakenFailWithoutRunningTheReader) {
  const ConverterRuntime runtime = FakeNode("exit 0");
  const fs::path dxf = dir_ / "in.dxf";
  Write(dxf, "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
  struct Case {
    const char* what;
    fs::path source;
    std::int32_t version;
    std::int32_t asDxf;
    std::int32_t expected;
  };
  // Each request must fail before the reader starts, which the absent arguments.txt confirms
  // afterwards. Version 7 has no release form, and an output flag of 2 is neither 0 nor 1.
  const Case cases[] = {
      {"DXF to DXF of no release", dxf, 7, 1, CadConverterUnsupported},
      {"DXF to DWG", dxf, CadVersionR14, 0, CadConverterUnsupported},
      {"DWG to DWG", source_, CadVersionR14, 0, CadConverterUnsupported},
      {"DWG to DXF R12", source_, 12, 1, CadConverterUnsupported},
      {"odd output flag", source_, CadVersion2000, 2, CadConverterBadArguments},
      {"missing source", dir_ / "none.dwg", CadVersion2000, 1, CadConverterSourceUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VersionConvert(runtime, {}, c.source.c_str(), c.version, c.asDxf, target_.c_str()),
              c.expected);
  }
  // A null source and an empty target are both bad arguments.
  EXPECT_EQ(VersionConvert(runtime, {}, nullptr, CadVersion2000, 1, target_.c_str()),
            CadConverterBadArguments);
  EXPECT_EQ(VersionConvert(runtime, {}, source_.c_str(), CadVersion2000, 1, ""),
            CadConverterBadArguments);
  // No case ran the fake node, and none touched the target.
  EXPECT_FALSE(fs::exists(record_));
  EXPECT_EQ(Read(target_), "older target");
}

TEST_F(ConverterTest, MissingNodeOrScriptIsReportedAsReaderMissing) {
  ConverterRuntime runtime = FakeNode("exit 0");
  // Copies of a working runtime each break one part: no node file, no script file, and a node path
  // pointing at the non-executable script. The default-constructed runtime is the one entry_points
  // uses when the library folder is unknown.
  ConverterRuntime noNode = runtime;
  noNode.node = dir_ / "no-node";
  ConverterRuntime noScript = runtime;
  noScript.script = dir_ / "no-script.mjs";
  ConverterRuntime notExecutable = runtime;
  notExecutable.node = script_;
  for (const ConverterRuntime& r : {noNode, noScript, notExecutable, ConverterRuntime{}}) {
    EXPECT_EQ(Convert(r), CadConverterReaderMissing);
  }
  // The reader script's own word that the DWG package is not installed.
  EXPECT_EQ(Convert(FakeNode("exit 3")), CadConverterReaderMissing);
  EXPECT_EQ(Read(target_), "older target");
}

TEST_F(ConverterTest, ReaderGetsItsArgumentsVerbatimWithoutAShell) {
  source_ = dir_ / "it's a \"plan\" $(touch pwned) `x` ;&|*.dwg";
  target_ = dir_ / "out put 'x'.dxf";
  Write(source_, "AC1018 drawing");
  // The body writes to $4, the temporary output path, so the run leaves output to move into place.
  const ConverterRuntime runtime = FakeNode("printf 'DXF' > \"$4\"");
  ASSERT_EQ(Convert(runtime), CadConvertDone);
  EXPECT_EQ(Read(target_), "DXF");

  std::ifstream in(record_);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);)
    args.push_back(line);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "--liftoff-only");
  EXPECT_EQ(args[1], script_.string());
  EXPECT_EQ(args[2], source_.string());
  // Written beside the target under another name, then moved into place.
  EXPECT_EQ(fs::path(args[3]).parent_path(), dir_);
  EXPECT_NE(fs::path(args[3]), target_);
  // The temporary file is gone afterwards, and the target holds the DXF, which shows the move
  // happened.
  EXPECT_FALSE(fs::exists(args[3]));
  // The absence of a pwned file shows the $(...) in the source name was never run by a shell.
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(ConverterTest, EachWayOfFailingHasItsCodeAndKeepsTheTarget) {
  struct Case {
    const char* what;
    std::string body;
    std::int32_t expected;
  };
  // Exit 5 means a bad drawing even after partial output, 4 an unreadable source and 6 a target
  // not written. Exit 1 and death by signal also count as a bad drawing, and exit 0 with no output
  // as a target failure.
  const Case cases[] = {
      {"bad drawing", "printf 'half' > \"$4\"; exit 5", CadConverterBadDrawing},
      {"source unreadable", "exit 4", CadConverterSourceUnreadable},
      {"target not written", "exit 6", CadConverterTargetFailed},
      {"uncaught failure", "exit 1", CadConverterBadDrawing},
      {"killed", "kill -9 $$", CadConverterBadDrawing},
      {"success without output", "exit 0", CadConverterTargetFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Convert(FakeNode(c.body)), c.expected);
    EXPECT_EQ(Read(target_), "older target");
  }
  // No half-written files are left behind.
  for (const fs::path& f : FilesInDir())
    EXPECT_TRUE(f == "plan.dwg" || f == "plan.dxf" || f == "node" || f == "dwg2dxf.mjs" ||
                f == "arguments.txt")
        << f;
}

TEST_F(ConverterTest, TargetFolderMissingFailsBeforeRunningTheReader) {
  // The target's folder is checked before the reader starts, so no arguments file appears.
  target_ = dir_ / "no such folder" / "plan.dxf";
  EXPECT_EQ(Convert(FakeNode("printf 'DXF' > \"$4\"")), CadConverterTargetFailed);
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(ConverterTest, ReaderPastTheTimeLimitIsStoppedWithItsChildren) {
  const fs::path marker = dir_ / "grandchild-alive";
  // The stand-in starts a child of its own that would outlive it.
  const std::string body = "(sleep 1; touch '" + marker.string() + "') & sleep 30";
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Convert(FakeNode(body, 300ms)), CadConverterTimeout);
  // Returning within 10 seconds shows the 30-second sleep was cut short at the 300 ms limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(Read(target_), "older target");
  // Waits past the subshell's one-second sleep, so a surviving child would have created the marker
  // by now.
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ConverterTest, ProgressCallbacksFramedAroundTheConversion) {
  // Plain function pointers cannot capture, so the lambdas record into a static vector. It is
  // cleared first because statics outlive one run.
  static std::vector<std::string> seen;
  seen.clear();
  ProgressCallbacks progress;
  progress.begin = [](std::int32_t n) { seen.push_back("begin " + std::to_string(n)); };
  progress.step = [](std::int32_t n) { seen.push_back("step " + std::to_string(n)); };
  progress.end = [] { seen.push_back("end"); };
  const ConverterRuntime runtime = FakeNode("printf 'DXF' > \"$4\"");
  ASSERT_EQ(VersionConvert(runtime, progress, source_.c_str(), CadVersion2000, 1, target_.c_str()),
            CadConvertDone);
  // A quick reader may or may not be waited on long enough for an early step.
  ASSERT_GE(seen.size(), 3u);
  // begin receives 100, and the last two calls must be step 100 and then end.
  EXPECT_EQ(seen.front(), "begin 100");
  EXPECT_EQ(std::vector<std::string>(seen.end() - 2, seen.end()),
            (std::vector<std::string>{"step 100", "end"}));
  seen.clear();
  // An unsupported request still calls begin and end, with no step between them.
  ASSERT_EQ(VersionConvert(runtime, progress, source_.c_str(), CadVersionR14, 0, target_.c_str()),
            CadConverterUnsupported);
  EXPECT_EQ(seen, (std::vector<std::string>{"begin 100", "end"}));
}

TEST_F(ConverterTest, SlowReaderIsReportedWhileItRuns) {
  static std::vector<std::int32_t> steps;
  steps.clear();
  ProgressCallbacks progress;
  progress.step = [](std::int32_t n) { steps.push_back(n); };
  // Half a second of sleep gives the converter time to report steps while the reader is still
  // running.
  const ConverterRuntime runtime = FakeNode("sleep 0.5; printf 'DXF' > \"$4\"");
  ASSERT_EQ(VersionConvert(runtime, progress, source_.c_str(), CadVersion2000, 1, target_.c_str()),
            CadConvertDone);
  // Told while the reader ran, rising, never the end before it is reached.
  ASSERT_GE(steps.size(), 3u);
  // Steps never fall, the last one is 100, and the one before it lies strictly between 0 and 100.
  EXPECT_EQ(steps.back(), 100);
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
  EXPECT_GT(steps[steps.size() - 2], 0);
  EXPECT_LT(steps[steps.size() - 2], 100);
}

}  // namespace
}  // namespace tvx::cadconverter
