// lcec [--filler N] [--sequential] [--setup] [--records N] SOURCE OUTPUT
//
// Compiles a UTF-8 language source into a .lce file. On any fault nothing is
// written, every faulty line is reported and the exit status is 1.

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tools/lcec/lcec.h"

namespace {

// Printed to stdout for --help and to stderr after an unknown option or a wrong file count.
constexpr std::string_view kUsage =
    "usage: lcec [--filler N] [--sequential] [--setup] [--records N] SOURCE OUTPUT\n"
    "  --filler N     value of the filler byte of every record (0 to 255, 0x.. allowed)\n"
    "  --sequential   numbers must run 0, 1, 2, ... in source order\n"
    "  --setup        the installer layout: an empty 0, then 0 and ascending numbers,\n"
    "                 then 9998, 9999 and 10000 last\n"
    "  --records N    the source must hold exactly N records\n";

void Fail(const std::string& message) {
  std::fprintf(stderr, "lcec: %s\n", message.c_str());
}

// Decimal, or hexadecimal after 0x or 0X, and the whole text must be digits: "0xF6" gives 246,
// while "0x", "12a" and values beyond unsigned long give nullopt. Range limits are left to the
// caller.
std::optional<unsigned long> ParseCount(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned long value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
    return std::nullopt;
  return value;
}

// Reads in binary so CR bytes and a byte-order mark reach ParseSource, which strips them.
bool ReadWhole(const std::filesystem::path& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad())
    return false;
  contents = buffer.str();
  return true;
}

// Writes beside the target and renames, so a failed run never leaves a partial file.
bool WriteWhole(const std::filesystem::path& path, const std::string& contents) {
  // The temporary name is the target plus ".tmp", such as "bad.lce.tmp", in the same folder as the
  // target.
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out)
      return false;
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closing before the check makes a failed flush show up as a failed write.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  // rename replaces an existing output in one step; on failure the temporary file is removed.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return false;
  }
  return true;
}

}  // namespace

// Exit status is 0 after writing or --help, 2 for bad arguments, and 1 when the source cannot be
// read, does not parse or the output cannot be written. Options may come before, between or after
// the two file names; a repeated option keeps its last value.
int main(int argc, char** argv) {
  tvx::lcec::Options options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--sequential") {
      options.sequential = true;
    } else if (arg == "--setup") {
      options.setupTrailer = true;
    } else if (arg == "--filler" || arg == "--records") {
      if (i + 1 >= argc) {
        Fail(std::string(arg) + " needs a value");
        return 2;
      }
      // ++i consumes the value, so it is never taken as a file name.
      const std::optional<unsigned long> value = ParseCount(argv[++i]);
      // --filler must fit a byte; --records takes any count, 0 included, which then demands a
      // source with no records.
      if (!value || (arg == "--filler" && *value > 0xFF)) {
        Fail("bad value for " + std::string(arg) + ": " + argv[i]);
        return 2;
      }
      if (arg == "--filler") {
        options.filler = static_cast<std::uint8_t>(*value);
      } else {
        options.records = *value;
      }
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    } else if (arg.starts_with("--")) {
      Fail("unknown option " + std::string(arg));
      std::fputs(kUsage.data(), stderr);
      return 2;
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.size() != 2) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }

  const std::filesystem::path source = files[0];
  const std::filesystem::path output = files[1];
  std::string contents;
  if (!ReadWhole(source, contents)) {
    Fail("cannot read " + source.string());
    return 1;
  }

  std::vector<tvx::LanguageText> records;
  std::vector<tvx::lcec::Error> errors;
  if (!tvx::lcec::ParseSource(contents, options, records, errors)) {
    for (const tvx::lcec::Error& error : errors) {
      const std::string where =
          error.line ? source.string() + ":" + std::to_string(error.line) : source.string();
      std::fprintf(stderr, "%s: error: %s\n", where.c_str(), error.message.c_str());
    }
    Fail(output.string() + " not written");
    return 1;
  }

  // Reached only after a fault-free parse, so a bad source never creates or changes the output.
  if (!WriteWhole(output, tvx::lcec::EncodeRecords(records))) {
    Fail("cannot write " + output.string());
    return 1;
  }
  return 0;
}
