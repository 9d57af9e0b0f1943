// Reading speed of the DXF reader.
//   dxf_read [drawing.dxf]
//   dxf_read --write drawing.dxf   (only writes its own drawing there)
// Without an argument it writes a large drawing of its own (every entity kind
// the reader handles, about 60 MB) to a temporary file and reads that. It
// prints, one per line: the size, the entity count written (0 for a given
// file), the read time, MB/s, the time of a plain line count of the same file
// and the ratio of the two; then the time of the extents pass that the read
// ends with, and the ratio without it.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_dxf.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/model/model.h"
#include "engine/model/units.h"

namespace {

using tvx::bench::Clock;
using tvx::bench::Seconds;
using Writer = tvx::bench::DxfText;

// A drawing with `Rounds` rounds of every entity kind.
std::string MakeDrawing(int Rounds, long& Entities) {
  Writer w;
  w.S.reserve(static_cast<std::size_t>(Rounds) * 5200);
  w.HeaderAndTables({"0", "WALLS", "DOORS", "TEXT", "DIMS", "HIDDEN", "AXES", "FURNITURE"},
                    [](int) { return 7; });
  w.P(0, "SECTION");
  w.P(2, "BLOCKS");
  w.P(0, "BLOCK");
  w.P(8, "0");
  w.P(2, "DOOR");
  w.P(70, "2");
  w.N(10, 0);
  w.N(20, 0);
  w.N(30, 0);
  for (int i = 0; i < 20; ++i) {
    w.Head("LINE", "DOORS");
    w.N(10, i);
    w.N(20, 0);
    w.N(11, i);
    w.N(21, 2);
  }
  w.P(0, "ENDBLK");
  w.P(0, "ENDSEC");
  w.P(0, "SECTION");
  w.P(2, "ENTITIES");
  Entities = 0;
  for (int r = 0; r < Rounds; ++r) {
    const double x = (r % 1000) * 10.123456789, y = (r / 1000) * 10.987654321;
    for (int k = 0; k < 6; ++k) {
      w.Head("LINE", "WALLS");
      w.P(100, "AcDbLine");
      w.N(10, x + k * 0.37);
      w.N(20, y + 0.1234567);
      w.N(30, 0);
      w.N(11, x + 7.25 + k);
      w.N(21, y + 3.5 - k * 0.5);
      w.N(31, 0);
      ++Entities;
    }
    w.Head("ARC", "0");
    w.P(100, "AcDbCircle");
    w.N(10, x + 1.5);
    w.N(20, y + 1.5);
    w.N(30, 0);
    w.N(40, 1.25);
    w.P(100, "AcDbArc");
    w.N(50, 15.5);
    w.N(51, 170.25);
    w.Head("CIRCLE", "0");
    w.P(100, "AcDbCircle");
    w.N(10, x + 4.5);
    w.N(20, y + 4.5);
    w.N(30, 0);
    w.N(40, 0.75);
    w.P(210, "0.0");
    w.P(220, "0.0");
    w.P(230, "1.0");
    w.Head("ELLIPSE", "0");
    w.P(100, "AcDbEllipse");
    w.N(10, x + 2);
    w.N(20, y + 6);
    w.N(30, 0);
    w.N(11, 2.5);
    w.N(21, 0.5);
    w.N(31, 0);
    w.N(40, 0.4);
    w.N(41, 0);
    w.N(42, 6.283185307179586);
    w.Head("POINT", "0");
    w.P(100, "AcDbPoint");
    w.N(10, x + 9.1);
    w.N(20, y + 9.2);
    w.N(30, 0);
    w.Head("LWPOLYLINE", "WALLS");
    w.P(100, "AcDbPolyline");
    w.P(90, "8");
    w.P(70, (r & 1) ? "1" : "0");
    for (int v = 0; v < 8; ++v) {
      w.N(10, x + v * 1.1);
      w.N(20, y + (v & 1) * 2.2);
      if (v == 3)
        w.N(42, 0.414213562373095);
    }
    w.Head("POLYLINE", "0");
    w.P(100, "AcDb2dPolyline");
    w.P(66, "1");
    w.N(10, 0);
    w.N(20, 0);
    w.N(30, 0);
    w.P(70, "1");
    for (int v = 0; v < 4; ++v) {
      w.Head("VERTEX", "0");
      w.P(100, "AcDbVertex");
      w.P(100, "AcDb2dVertex");
      w.N(10, x + v * 0.9);
      w.N(20, y + 5 + (v >> 1) * 0.9);
      w.N(30, 0);
      w.P(70, "0");
    }
    w.Head("SEQEND", "0");
    w.Head("SOLID", "0");
    w.P(100, "AcDbTrace");
    w.N(10, x);
    w.N(20, y);
    w.N(30, 0);
    w.N(11, x + 1);
    w.N(21, y);
    w.N(31, 0);
    w.N(12, x);
    w.N(22, y + 1);
    w.N(32, 0);
    w.N(13, x + 1);
    w.N(23, y + 1);
    w.N(33, 0);
    w.Head("3DFACE", "0");
    w.P(100, "AcDbFace");
    w.N(10, x + 2);
    w.N(20, y + 2);
    w.N(30, 0);
    w.N(11, x + 3);
    w.N(21, y + 2);
    w.N(31, 0);
    w.N(12, x + 3);
    w.N(22, y + 3);
    w.N(32, 0);
    w.N(13, x + 2);
    w.N(23, y + 3);
    w.N(33, 0);
    w.P(70, "0");
    w.Head("MLINE", "0");
    w.P(100, "AcDbMline");
    w.P(2, "STANDARD");
    w.N(40, 1);
    w.P(70, "0");
    w.P(71, "1");
    w.P(72, "3");
    w.P(73, "2");
    w.N(10, x);
    w.N(20, y);
    w.N(30, 0);
    for (int v = 0; v < 3; ++v) {
      w.N(11, x + v * 2.0);
      w.N(21, y + v * 0.5);
      w.N(31, 0);
      w.N(12, 1);
      w.N(22, 0);
      w.N(32, 0);
    }
    w.Head("INSERT", "DOORS");
    w.P(100, "AcDbBlockReference");
    w.P(66, "1");
    w.P(2, "DOOR");
    w.N(10, x + 5);
    w.N(20, y + 5);
    w.N(30, 0);
    w.N(50, (r % 4) * 90.0);
    w.Head("ATTRIB", "0");
    w.P(100, "AcDbText");
    w.N(10, x + 5);
    w.N(20, y + 5);
    w.N(30, 0);
    w.N(40, 0.25);
    w.P(1, "D" + std::to_string(r));
    w.P(100, "AcDbAttribute");
    w.P(2, "TAG");
    w.P(70, "0");
    w.Head("SEQEND", "0");
    w.Head("TEXT", "TEXT");
    w.P(100, "AcDbText");
    w.N(10, x + 0.5);
    w.N(20, y + 8.5);
    w.N(30, 0);
    w.N(40, 0.35);
    w.P(1, "Room %%c" + std::to_string(r));
    w.P(7, "STANDARD");
    w.P(100, "AcDbText");
    w.MText("TEXT", x + 0.5, y + 9.5, 0.25,
            "{\\Farial|b1;Area} \\C1;12.5 m\\U+00B2\\PFloor finish");
    w.Head("DIMENSION", "DIMS");
    w.P(100, "AcDbDimension");
    w.P(2, "*D" + std::to_string(r));
    w.N(10, x + 10);
    w.N(20, y + 1);
    w.N(30, 0);
    w.N(11, x + 5);
    w.N(21, y + 1);
    w.N(31, 0);
    w.P(70, "32");
    w.P(1, "");
    w.N(42, 10);
    w.P(3, "STANDARD");
    w.P(100, "AcDbAlignedDimension");
    w.N(13, x);
    w.N(23, y);
    w.N(33, 0);
    w.N(14, x + 10);
    w.N(24, y);
    w.N(34, 0);
    w.N(50, 0);
    w.P(100, "AcDbRotatedDimension");
    w.P(1001, "ACAD");
    w.P(1000, "DSTYLE");
    w.P(1002, "{");
    w.P(1070, "271");
    w.P(1070, "2");
    w.P(1002, "}");
    Entities += 14;  // besides the six lines
  }
  w.P(0, "ENDSEC");
  w.P(0, "EOF");
  return std::move(w.S);
}

// What any reader of the file pays at least: load it and find its lines.
long CountLines(const std::string& Path) {
  std::FILE* f = std::fopen(Path.c_str(), "rb");
  if (f == nullptr)
    return -1;
  std::vector<char> buf(1 << 20);
  long lines = 0;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
    const char* p = buf.data();
    const char* end = p + n;
    while ((p = static_cast<const char*>(
                std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
      ++lines;
      ++p;
    }
  }
  std::fclose(f);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  long entities = 0;
  bool own = false;
  const bool writeOnly = argc > 2 && std::strcmp(argv[1], "--write") == 0;
  if (argc > 1 && !writeOnly) {
    path = argv[1];
  } else {
    const std::string drawing = MakeDrawing(22000, entities);
    path = writeOnly ? std::string(argv[2])
                     : (std::filesystem::temp_directory_path() / "tvx-bench-dxf-read.dxf").string();
    if (!tvx::bench::WriteText(path, drawing)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    if (writeOnly)
      return 0;
    own = true;
  }
  const double size = static_cast<double>(std::filesystem::file_size(path));

  tvx::DrawingModel model;
  // Best of three, each run timed the same way for both measures.
  double read = 1e9, count = 1e9, extents = 1e9, withoutExtents = 1e9;
  long lines = 0;
  auto status = tvx::DxfReadStatus::CannotOpen;
  for (int run = 0; run < 3; ++run) {
    auto t0 = Clock::now();
    lines = CountLines(path);
    count = std::min(count, Seconds(Clock::now() - t0));

    model.Clear();
    t0 = Clock::now();
    status = tvx::ReadDxfFile(model, path, {.LengthUnitOverride = 1});
    const double thisRead = Seconds(Clock::now() - t0);
    read = std::min(read, thisRead);
    // Where the time goes: the extents pass the read ends with, timed again
    // alone on the same model so both figures come from one run.
    t0 = Clock::now();
    model.ComputeExtents(false);
    const double thisExtents = Seconds(Clock::now() - t0);
    extents = std::min(extents, thisExtents);
    withoutExtents = std::min(withoutExtents, thisRead - thisExtents);
  }
  if (own)
    std::filesystem::remove(path);

  std::printf("size_mb %.1f\n", size / 1e6);
  std::printf("entities %ld\n", entities);
  std::printf("lines %ld\n", lines);
  std::printf("status %d\n", static_cast<int>(status));
  std::printf("read_s %.3f\n", read);
  std::printf("read_mb_per_s %.1f\n", size / 1e6 / read);
  std::printf("line_count_s %.4f\n", count);
  std::printf("ratio %.1f\n", read / count);
  std::printf("extents_s %.3f\n", extents);
  std::printf("ratio_without_extents %.1f\n", withoutExtents / count);
  return status == tvx::DxfReadStatus::Ok ? 0 : 1;
}
