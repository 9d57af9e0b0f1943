// tvx-convert --out DIR FILE.dxf...
// Converts each drawing into a handheld table the way the desktop does
// (layers that are on only, split size 5740, block row limit 500, table
// named by PdbBaseName) and writes DIR/<table>.pdb and DIR/<table>.csx.
// Prints one line per file and a total line; never asks anything.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/model/units.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/side_file.h"
#include "engine/table/table_names.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tvx-convert --out DIR FILE.dxf...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc)
      out = argv[++i];
    else if (arg.rfind("--", 0) == 0)
      return Usage();
    else
      files.push_back(arg);
  }
  if (out.empty() || files.empty())
    return Usage();
  std::error_code ec;
  fs::create_directories(out, ec);
  if (!fs::is_directory(out, ec)) {
    std::fprintf(stderr, "tvx-convert: cannot use %s\n", out.string().c_str());
    return 1;
  }

  tvx::CreateDrawingModel();
  tvx::SideFileFolder = out.string() + "/";
  int ok = 0;
  long long totalRows = 0;
  double totalMs = 0;
  for (const std::string& file : files) {
    const std::string name = fs::path(file).filename().string();
    const std::string table = tvx::PdbBaseName(name);
    tvx::TConvertResult result;
    const auto start = std::chrono::steady_clock::now();
    try {
      result = tvx::ConvertDxfToPdb(true, true, tvx::kSplitSize, tvx::kBlockRowLimit, file, name,
                                    out / (table + ".pdb"), table, 1);
    } catch (const std::exception&) {
      result.Status = tvx::ConvertFailed;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    totalMs += ms;
    if (result.Status == tvx::ConvertOk) {
      ++ok;
      totalRows += result.RowCount;
    }
    std::printf("%s status=%d rows=%d ms=%.1f\n", file.c_str(), result.Status, result.RowCount, ms);
    std::fflush(stdout);
  }
  std::printf("total files=%zu converted=%d rows=%lld ms=%.1f\n", files.size(), ok, totalRows,
              totalMs);
  return 0;
}
