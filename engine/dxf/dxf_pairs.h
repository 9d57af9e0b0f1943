// Group-code/value pairs of a text DXF file, read from the whole file held in
// memory; the one pair reader of the engine and the converter library. Lines end with LF, CRLF or
// CR (decided by the first line end); a UTF-8 byte-order mark is skipped. Values are views into the
// buffer, so a pair costs no allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tvx {

enum class PairResult : uint8_t {
  Ok,       // a pair was read
  End,      // end of the file: no further pair
  BadCode,  // the group-code line is not a decimal integer
};

class DxfPairReader {
 public:
  DxfPairReader() = default;
  explicit DxfPairReader(std::string_view Buffer) { Reset(Buffer); }

  void Reset(std::string_view Buffer);
  // Back to the first line.
  void Rewind();

  // Reads the next two lines: the code line (blanks before the number
  // allowed; after it the line ends or a blank drops the rest; anything else
  // is BadCode) and the value line, whole.
  PairResult Next();

  bool AtEnd() const { return Pos_ >= Size_; }
  int32_t Code() const { return Code_; }
  std::string_view Value() const { return Value_; }
  // True when the file ended right after the code line read last.
  bool ValueMissing() const { return ValueMissing_; }
  // Byte offset of the next line, for progress.
  std::size_t Offset() const { return Pos_; }
  std::size_t Left() const { return Size_ - Pos_; }

 private:
  std::string_view NextLine();

  const char* Data_ = nullptr;
  std::size_t Size_ = 0;
  std::size_t Start_ = 0;  // after a byte-order mark
  std::size_t Pos_ = 0;
  char Eol_ = '\n';  // '\n' (CR before it dropped) or '\r' (LF after it dropped)
  int32_t Code_ = 0;
  std::string_view Value_;
  bool ValueMissing_ = false;
};

// Releases the memory a file was loaded into.
struct FileBytesRelease {
  std::size_t Length = 0;  // of a page mapping; 0 for memory from new[]
  void operator()(char* P) const;
};

// A whole file in memory (not zero-filled first: it is read over at once).
struct FileBytes {
  std::unique_ptr<char, FileBytesRelease> Data;
  std::size_t Size = 0;
  std::string_view View() const { return {Data.get(), Size}; }
};

// Asks the system to back the whole 2 MB pages inside a large block of our own
// memory with huge pages, where it offers them: far fewer page faults while
// the block is first written. Only advice; nothing changes where it is not.
void AdviseHugePages(void* Data, std::size_t Bytes);

// Whole-file load. Returns false when the file cannot be opened or read.
bool LoadFileBytes(const std::string& FileName, FileBytes& Out);
bool LoadFileBytes(const std::string& FileName, std::string& Out);

}  // namespace tvx
