// tvx-convert --out DIR FILE...
//   Converts each drawing (DXF, or DWG/DWT through the converter library)
//   into a handheld table the way the desktop does (layers that are on only,
//   split size 5740, block row limit 500, table named by PdbBaseName, the
//   names inside it in Windows-1252) and writes DIR/<table>.pdb and
//   DIR/<table>.csx.
// tvx-convert --to-dxf CODE --out DIR FILE.pdb...
//   Turns each table back into DXF as the export run does: loaded, written
//   through the template, then converted by the converter library to the
//   DXF of release CODE (25, 26, 9 to 14, 2000) as DIR/<name>.dxf.
// The template, the converter library and the English language file are
// taken from the program folder, build/dist beside this program's folder.
// Prints one line per file and a total line; never asks anything.
#include <unistd.h>

#include <QString>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/cad_converter.h"
#include "engine/language.h"
#include "engine/model/model.h"
#include "engine/model/units.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/export.h"
#include "engine/table/side_file.h"
#include "engine/table/table_names.h"
#include "platform/text_codec.h"

namespace fs = std::filesystem;

namespace {

// Status of a table that could not be loaded or written as DXF.
constexpr int kNotDecoded = 1;

int Usage() {
  std::fprintf(stderr,
               "usage: tvx-convert --out DIR FILE...\n"
               "       tvx-convert --to-dxf CODE --out DIR FILE.pdb...\n");
  return 2;
}

fs::path ProgramFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && fs::is_directory(self.parent_path().parent_path() / "dist", ec))
    return self.parent_path().parent_path() / "dist";
#ifdef TVX_DIST_DIR
  return TVX_DIST_DIR;
#else
  return {};
#endif
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// A folder of this run for the temporary DXF of a DWG drawing.
fs::path ScratchFolder() {
  static const fs::path folder = [] {
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec) / ("tvx-convert-" + std::to_string(getpid()));
    fs::create_directories(p, ec);
    return p;
  }();
  return folder;
}

struct DrawingResult {
  tvx::ConvertResult Table;
  int Status = 0;
};

// One drawing as the desktop's conversion run takes it: a DWG or DWT first
// becomes a temporary DXF through the converter library, whose failure code
// is the drawing's status.
DrawingResult ConvertDrawing(tvx::ConversionContext& context, const fs::path& library,
                              const std::string& file, const fs::path& out) {
  DrawingResult r;
  const std::string name = fs::path(file).filename().string();
  const std::string table = tvx::PdbBaseName(name);
  // The names inside the table are Windows-1252, mapped as the desktop maps them.
  const std::string drawingName = tvx::ToWindows1252(QString::fromStdString(name));
  const std::string databaseName = tvx::ToWindows1252(QString::fromStdString(table));
  const int kind = tvx::FileKindOfExtension(name);
  std::string dxf = file;
  fs::path temporary;
  if (kind == 0 || kind == 2) {
    temporary = ScratchFolder() / (fs::path(file).stem().string() + ".dxf");
    std::error_code ec;
    fs::remove(temporary, ec);
    const tvx::CadConvertStatus converted =
        tvx::ConvertCadVersionWith(library, true, tvx::CadVersion2000, file, temporary);
    r.Status = static_cast<int>(converted);
    if (converted != tvx::CadConvertStatus::Done) {
      fs::remove(temporary, ec);
      return r;
    }
    dxf = temporary.string();
  }
  try {
    r.Table = tvx::ConvertDxfToPdb(context, true, true, tvx::kSplitSize, tvx::kBlockRowLimit, dxf,
                                   drawingName, out / (table + ".pdb"), databaseName, kind);
  } catch (const std::exception& e) {
    r.Table.Status = tvx::ConvertStatus::Failed;
    r.Table.Failure = e.what();
  }
  r.Status = static_cast<int>(r.Table.Status);
  // As in the desktop, the table does not depend on its side file.
  if (r.Table.Status == tvx::ConvertStatus::Ok)
    tvx::NameSideFileAsTable(context.SideFileFolder, databaseName, table);
  if (!temporary.empty()) {
    std::error_code ec;
    fs::remove(temporary, ec);
  }
  return r;
}

int ConvertToTables(const fs::path& library, const std::vector<std::string>& files,
                    const fs::path& out) {
  tvx::ConversionContext context;
  context.SideFileFolder = out.string() + "/";
  int ok = 0;
  long long totalRows = 0;
  double totalMs = 0;
  for (const std::string& file : files) {
    const auto start = std::chrono::steady_clock::now();
    const DrawingResult r = ConvertDrawing(context, library, file, out);
    const double ms = MillisecondsSince(start);
    totalMs += ms;
    if (r.Status == static_cast<int>(tvx::ConvertStatus::Ok)) {
      ++ok;
      totalRows += r.Table.RowCount;
    }
    std::printf("%s status=%d rows=%d", file.c_str(), r.Status, r.Table.RowCount);
    if (r.Table.LeftOut > 0)
      std::printf(" left_out=%d", r.Table.LeftOut);
    std::printf(" ms=%.1f\n", ms);
    std::fflush(stdout);
  }
  std::printf("total files=%zu converted=%d rows=%lld ms=%.1f\n", files.size(), ok, totalRows,
              totalMs);
  return 0;
}

int ConvertToDxf(const fs::path& program, int code, const std::vector<std::string>& files,
                 const fs::path& out) {
  // The table's own database is read, as it comes back from the handheld.
  tvx::ConversionContext context;  // no side-file folder
  const fs::path library = program / tvx::CadConverterLibraryName;
  const fs::path templateFile = program / "fontef.dxf";
  int ok = 0;
  double totalMs = 0;
  for (const std::string& file : files) {
    const auto start = std::chrono::steady_clock::now();
    const fs::path target = out / (fs::path(file).stem().string() + ".dxf");
    const fs::path written = ScratchFolder() / (fs::path(file).stem().string() + ".dxf");
    int status = kNotDecoded;
    std::error_code ec;
    try {
      if (tvx::ConvertPdbToDxf(context, file, written, templateFile))
        status = static_cast<int>(tvx::ConvertCadVersionWith(library, true, code, written, target));
    } catch (const std::exception&) {
      status = kNotDecoded;
    }
    fs::remove(written, ec);
    const double ms = MillisecondsSince(start);
    totalMs += ms;
    if (status == 0)
      ++ok;
    std::printf("%s status=%d ms=%.1f\n", file.c_str(), status, ms);
    std::fflush(stdout);
  }
  std::printf("total files=%zu converted=%d ms=%.1f\n", files.size(), ok, totalMs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out;
  int toDxf = -1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--to-dxf" && i + 1 < argc) {
      const std::string code = argv[++i];
      const auto r = std::from_chars(code.data(), code.data() + code.size(), toDxf);
      if (r.ec != std::errc() || r.ptr != code.data() + code.size() || toDxf < 0)
        return Usage();
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      files.push_back(arg);
    }
  }
  if (out.empty() || files.empty())
    return Usage();
  std::error_code ec;
  fs::create_directories(out, ec);
  if (!fs::is_directory(out, ec)) {
    std::fprintf(stderr, "tvx-convert: cannot use %s\n", out.string().c_str());
    return 1;
  }

  const fs::path program = ProgramFolder();
  // The notes layer row is named from the language file, as in the desktop.
  tvx::Language language(program, "Tarvix CAD");
  if (fs::exists(language.LanguageFolder() / "English.lce", ec)) {
    language.SetCurrentLanguage("English");
    tvx::SetLanguageService(&language);
  }
  const int result = toDxf >= 0
                         ? ConvertToDxf(program, toDxf, files, out)
                         : ConvertToTables(program / tvx::CadConverterLibraryName, files, out);
  tvx::SetLanguageService(nullptr);
  fs::remove_all(ScratchFolder(), ec);
  return result;
}
