// Conversion speed against reading speed.
//   convert_speed [--keep DIR]
// Writes a drawing of its own (about 50,000 entities of every kind the table
// holds: lines, arcs, circles, ellipses, polylines with bulges, texts, MTEXT,
// dimensions and inserts of a few blocks, under the row limit), then prints,
// one per line: the entity count, the reader alone (best of 5), the whole
// conversion to .pdb and .csx (best of 5), their ratio, the process's peak
// memory and the file size. With --keep the drawing and the tables stay in DIR.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_dxf.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/model/model.h"
#include "engine/model/units.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/side_file.h"

namespace {

namespace fs = std::filesystem;
using tvx::bench::Clock;
using tvx::bench::DxfText;
using tvx::bench::Seconds;

// Builds a test drawing as DXF text in memory, writes it to disk, then times the DXF reader alone
// and the full table conversion, five runs each, keeping the fastest. The text must be built in
// order: HeaderAndTables, then Blocks, then the ENTITIES section filled by Round, so each block an
// INSERT names already exists. A step hook records cumulative times during each conversion, and
// the steps of the fastest run are printed to the error stream.
constexpr const char* kBlocks[] = {"DOOR", "WINDOW", "TABLE"};

// Block b gets 6 + 4 * b lines (6, 10 and 14), plus one arc and one circle; the handles carry on
// from the shared DxfText counter.
void Blocks(DxfText& w) {
  w.P(0, "SECTION");
  w.P(2, "BLOCKS");
  for (int b = 0; b < 3; ++b) {
    w.P(0, "BLOCK");
    w.P(8, "0");
    w.P(2, kBlocks[b]);
    w.P(70, "0");
    w.XYZ(10, 0, 0);
    for (int i = 0; i < 6 + 4 * b; ++i) {
      w.Head("LINE", "DOORS");
      w.N(10, i * 0.1);
      w.N(20, 0);
      w.N(11, i * 0.1 + 0.5);
      w.N(21, 0.9 + b);
    }
    w.Head("ARC", "DOORS");
    w.N(10, 0.5);
    w.N(20, 0.5);
    w.N(40, 0.4);
    w.N(50, 0);
    w.N(51, 90);
    w.Head("CIRCLE", "0");
    w.N(10, 0.2);
    w.N(20, 0.3);
    w.N(40, 0.1);
    w.P(0, "ENDBLK");
  }
  w.P(0, "ENDSEC");
}

// One round: 24 lines, 8 arcs, 4 circles, 2 ellipses, 2 polylines, 4 texts,
// 2 MTEXT, 1 dimension and 3 inserts: 50 entities.
void Round(DxfText& w, int r, long& Entities) {
  // Rounds are laid on a grid 40 cells wide: round 41 sits at x = 25.123456789, y = 25.987654321,
  // so 1000 rounds fill 25 rows.
  const double x = (r % 40) * 25.123456789, y = (r / 40) * 25.987654321;
  for (int k = 0; k < 24; ++k) {
    // Every third line goes to AXES (k = 0, 3, …, 21): 8 of the 24.
    w.Head("LINE", k % 3 == 0 ? "AXES" : "WALLS");
    w.XYZ(10, x + k * 0.37, y + 0.1234567 * k);
    w.XYZ(11, x + 7.25 + k * 0.5, y + 3.5 - k * 0.25);
  }
  for (int k = 0; k < 8; ++k) {
    w.Head("ARC", "0");
    w.XYZ(10, x + 1.5 + k, y + 1.5);
    w.N(40, 0.25 + 0.125 * k);
    w.N(50, 15.5 + 20 * k);
    w.N(51, 170.25 + 10 * k);
  }
  for (int k = 0; k < 4; ++k) {
    w.Head("CIRCLE", "0");
    w.XYZ(10, x + 4.5 + 2 * k, y + 4.5);
    w.N(40, 0.75 + 0.1 * k);
  }
  for (int k = 0; k < 2; ++k) {
    w.Head("ELLIPSE", "0");
    w.XYZ(10, x + 2 + 5 * k, y + 6);
    w.XYZ(11, 2.5, 0.5 * k);
    w.N(40, 0.4);
    w.N(41, 0);
    w.N(42, 6.283185307179586);
  }
  for (int k = 0; k < 2; ++k) {
    w.Head("LWPOLYLINE", "WALLS");
    w.P(90, "3");
    w.P(70, "0");
    for (int v = 0; v < 3; ++v) {
      w.N(10, x + v * 1.1 + k * 4);
      w.N(20, y + 12 + (v & 1) * 2.2);
      // Only the first vertex carries a bulge, written after its X and Y.
      if (v == 0)
        w.N(42, 0.414213562373095);
    }
  }
  for (int k = 0; k < 4; ++k) {
    w.Head("TEXT", "TEXT");
    w.XYZ(10, x + 0.5 + 3 * k, y + 8.5);
    w.N(40, 0.35);
    // The number r * 4 + k is different for every text in the drawing.
    w.P(1, "Room %%c" + std::to_string(r * 4 + k));
    w.N(50, k * 30.0);
    w.P(7, "STANDARD");
  }
  for (int k = 0; k < 2; ++k) {
    w.MText("TEXT", x + 0.5 + 8 * k, y + 9.5, 0.25,
            "{\\Farial|b1;Area} \\C1;12.5 m\\U+00B2\\PFloor finish " + std::to_string(r));
  }
  w.Head("DIMENSION", "DIMS");
  w.P(100, "AcDbDimension");
  // Each round's dimension names its own block, *D followed by the round number.
  w.P(2, "*D" + std::to_string(r));
  w.XYZ(10, x + 10, y + 1);
  w.XYZ(11, x + 5, y + 1.5);
  w.P(70, "32");
  w.P(3, "STANDARD");
  w.P(100, "AcDbAlignedDimension");
  w.XYZ(13, x, y);
  w.XYZ(14, x + 10, y);
  for (int k = 0; k < 3; ++k) {
    w.Head("INSERT", "DOORS");
    w.P(2, kBlocks[k]);
    w.XYZ(10, x + 15 + 2 * k, y + 15);
  }
  // This count is fixed, not tallied as entities are written, so it must change whenever the loops
  // above do.
  Entities += 50;
}

std::string MakeDrawing(int Rounds, long& Entities) {
  DxfText w;
  // About 8000 bytes per round is reserved so the text is not reallocated again and again while it
  // grows.
  w.S.reserve(static_cast<std::size_t>(Rounds) * 8000);
  w.HeaderAndTables({"0", "WALLS", "DOORS", "TEXT", "DIMS", "AXES"},
                    [](int index) { return index + 1; });
  Blocks(w);
  w.P(0, "SECTION");
  w.P(2, "ENTITIES");
  Entities = 0;
  for (int r = 0; r < Rounds; ++r)
    Round(w, r, Entities);
  w.P(0, "ENDSEC");
  w.P(0, "EOF");
  return std::move(w.S);
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives megabytes.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KB on Linux
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir;
  bool keep = false;
  // Only two forms are accepted: no arguments, or exactly --keep DIR.
  if (argc == 3 && std::strcmp(argv[1], "--keep") == 0) {
    dir = argv[2];
    keep = true;
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: convert_speed [--keep DIR]\n");
    return 2;
  } else {
    dir = fs::temp_directory_path() / "tvx-bench-convert-speed";
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string path = (dir / "speed.dxf").string();
  long entities = 0;
  // 1000 rounds of 50 entities give 50,000 entities.
  if (!tvx::bench::WriteText(path, MakeDrawing(1000, entities))) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  const double size = static_cast<double>(fs::file_size(path));

  tvx::ConversionContext context;
  context.SideFileFolder = dir.string() + "/";
  // Starting at 1e9 lets the first run's time always become the minimum.
  double read = 1e9, convert = 1e9;
  auto readStatus = tvx::DxfReadStatus::CannotOpen;
  tvx::ConvertResult result;
  // Where the conversion's time goes: the time up to each named step, kept
  // from the fastest run and told on the error stream.
  std::vector<std::pair<std::string, double>> steps, bestSteps;
  Clock::time_point started;
  tvx::ConvertHooks hooks;
  // Each step stores the time since `started`, so the values are cumulative rather than per step.
  hooks.OnStep = [&](std::string_view name) {
    steps.emplace_back(std::string(name), Seconds(Clock::now() - started));
  };
  for (int run = 0; run < 5; ++run) {
    // The model is cleared before the read and again after it, so the conversion does not start
    // with the read's entities.
    context.Model.Clear();
    auto t0 = Clock::now();
    readStatus = tvx::ReadDxfFile(context.Model, path, {.LengthUnitOverride = 1});
    read = std::min(read, Seconds(Clock::now() - t0));
    context.Model.Clear();

    steps.clear();
    // `started` and t0 are set from the same instant, so step times count from the start of the
    // conversion.
    started = t0 = Clock::now();
    result = tvx::ConvertDxfToPdb(context, true, true, tvx::kSplitSize, tvx::kBlockRowLimit, path,
                                  "speed.dxf", dir / "speed.pdb", "speed", 1, hooks);
    const double took = Seconds(Clock::now() - t0);
    // The comparison uses the previous minimum, which is why bestSteps is copied before `convert`
    // is updated.
    if (took < convert)
      bestSteps = steps;
    convert = std::min(convert, took);
  }
  if (!keep) {
    for (const char* name : {"speed.dxf", "speed.pdb", "speed.csx"})
      fs::remove(dir / name, ec);
    // This runs after the three files are gone; if anything else is in the folder, removal fails
    // and ec absorbs the error.
    fs::remove(dir, ec);
  }

  std::printf("entities %ld\n", entities);
  std::printf("read_s %.4f\n", read);
  std::printf("convert_s %.4f\n", convert);
  std::printf("ratio %.2f\n", convert / read);
  std::printf("peak_rss_mb %.1f\n", PeakRssMb());
  std::printf("file_mb %.2f\n", size / 1e6);
  // The timings are printed first; only the statuses of the last run decide the exit code.
  if (readStatus != tvx::DxfReadStatus::Ok || result.Status != tvx::ConvertStatus::Ok) {
    std::fprintf(stderr, "read status %d, conversion status %d, rows %d\n", static_cast<int>(readStatus),
                 static_cast<int>(result.Status), result.RowCount);
    return 1;
  }
  std::fprintf(stderr, "rows %d\n", result.RowCount);
  double before = 0;
  // Subtracting the previous cumulative time gives each step's own share: steps ending at 0.1 and
  // 0.3 print as 0.1 and 0.2.
  for (const auto& [name, at] : bestSteps) {
    std::fprintf(stderr, "  %-28s %.4f\n", name.c_str(), at - before);
    before = at;
  }
  return 0;
}
