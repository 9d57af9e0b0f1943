#include "engine/dxf/dxf_pairs.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace tvx {

void DxfPairReader::Reset(std::string_view Buffer) {
  Data_ = Buffer.data();
  Size_ = Buffer.size();
  Start_ = 0;
  if (Size_ >= 3 && std::memcmp(Data_, "\xEF\xBB\xBF", 3) == 0)
    Start_ = 3;
  // The first line end decides the convention; CRLF works in both.
  Eol_ = '\n';
  for (std::size_t i = Start_; i < Size_; ++i) {
    if (Data_[i] == '\n')
      break;
    if (Data_[i] == '\r') {
      if (i + 1 >= Size_ || Data_[i + 1] != '\n')
        Eol_ = '\r';
      break;
    }
  }
  Rewind();
}

void DxfPairReader::Rewind() {
  Pos_ = Start_;
  Code_ = 0;
  Value_ = {};
  ValueMissing_ = false;
}

std::string_view DxfPairReader::NextLine() {
  const char* begin = Data_ + Pos_;
  const std::size_t left = Size_ - Pos_;
  // Lines are mostly a few bytes long: look at the first ones directly before
  // paying for a library call.
  const void* hit = nullptr;
  const std::size_t near = left < 16 ? left : 16;
  std::size_t k = 0;
  while (k < near && begin[k] != Eol_)
    ++k;
  if (k < near)
    hit = begin + k;
  else if (left > near)
    hit = std::memchr(begin + near, Eol_, left - near);
  if (hit == nullptr) {
    Pos_ = Size_;
    std::size_t len = left;
    if (Eol_ == '\n' && len > 0 && begin[len - 1] == '\r')
      --len;
    return {begin, len};
  }
  const char* end = static_cast<const char*>(hit);
  std::size_t len = static_cast<std::size_t>(end - begin);
  Pos_ += len + 1;
  if (Eol_ == '\n') {
    if (len > 0 && begin[len - 1] == '\r')
      --len;
  } else if (Pos_ < Size_ && Data_[Pos_] == '\n') {
    ++Pos_;
  }
  return {begin, len};
}

static inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

PairResult DxfPairReader::Next() {
  if (Pos_ >= Size_)
    return PairResult::End;
  const std::string_view line = NextLine();
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && IsBlank(line[i]))
    ++i;
  if (i == n) {
    // A blank line where a code belongs: only trailing white space ends the file quietly.
    for (std::size_t k = Pos_; k < Size_; ++k) {
      const char c = Data_[k];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\x1a' && c != '\0')
        return PairResult::BadCode;
    }
    Pos_ = Size_;
    return PairResult::End;
  }
  bool negative = false;
  if (line[i] == '-' || line[i] == '+') {
    negative = line[i] == '-';
    ++i;
  }
  int64_t value = 0;
  std::size_t digits = 0;
  while (i < n && line[i] >= '0' && line[i] <= '9') {
    value = value * 10 + (line[i] - '0');
    ++i;
    if (++digits > 10)
      return PairResult::BadCode;
  }
  // The number ends at the line's end or a blank; what follows a blank is dropped.
  if (digits == 0 || (i < n && !IsBlank(line[i])))
    return PairResult::BadCode;
  if (negative)
    value = -value;
  if (value > INT32_MAX || value < INT32_MIN)
    return PairResult::BadCode;
  Code_ = static_cast<int32_t>(value);
  // A file cut after its code line has an empty value.
  ValueMissing_ = Pos_ >= Size_;
  Value_ = ValueMissing_ ? std::string_view{} : NextLine();
  return PairResult::Ok;
}

void FileBytesRelease::operator()(char* P) const {
#if defined(__unix__)
  if (Length != 0) {
    munmap(P, Length);
    return;
  }
#endif
  delete[] P;
}

void AdviseHugePages(void* Data, std::size_t Bytes) {
#if defined(__unix__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(Data);
  const std::uintptr_t from = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t to = (begin + Bytes) & ~(kHuge - 1);
  if (Data != nullptr && from < to)
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)Data;
  (void)Bytes;
#endif
}

// A large file's buffer comes mapped in one go, on huge pages where the system
// offers them: 4 KB pages, faulted in one by one and walked by the parse, cost
// more than the copy from the file cache. Elsewhere it is plain new[].
static std::unique_ptr<char, FileBytesRelease> AllocateFileBuffer(std::size_t Bytes) {
#if defined(__unix__)
  constexpr std::size_t kMapFrom = std::size_t{1} << 21;
  if (Bytes >= kMapFrom) {
    const std::size_t length = (Bytes + kMapFrom - 1) & ~(kMapFrom - 1);
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      AdviseHugePages(p, length);
      return std::unique_ptr<char, FileBytesRelease>(static_cast<char*>(p),
                                                     FileBytesRelease{length});
    }
  }
#endif
  return std::unique_ptr<char, FileBytesRelease>(new (std::nothrow) char[Bytes],
                                                 FileBytesRelease{0});
}

bool LoadFileBytes(const std::string& FileName, FileBytes& Out) {
  Out = FileBytes{};
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(FileName.c_str(), "rb"),
                                                    &std::fclose);
  if (!f)
    return false;
  if (std::fseek(f.get(), 0, SEEK_END) != 0)
    return false;
  const long size = std::ftell(f.get());
  if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0)
    return false;
  const std::size_t n = static_cast<std::size_t>(size);
  std::unique_ptr<char, FileBytesRelease> data = AllocateFileBuffer(n + 1);
  if (!data)
    return false;
  if (n > 0 && std::fread(data.get(), 1, n, f.get()) != n)
    return false;
  Out.Data = std::move(data);
  Out.Size = n;
  return true;
}

bool LoadFileBytes(const std::string& FileName, std::string& Out) {
  Out.clear();
  FileBytes bytes;
  if (!LoadFileBytes(FileName, bytes))
    return false;
  // A file held once but not twice cannot be read.
  try {
    Out.assign(bytes.Data.get(), bytes.Size);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

}  // namespace tvx
