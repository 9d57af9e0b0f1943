/*
 * Writes a file by creating an exclusive temporary next to the target, buffering writes into it,
 * and renaming it over the target only when every step succeeded. Open, Write and Commit must be
 * called in that order. Ok_ records the first failure, so later writes are skipped and Commit
 * removes the temporary instead of renaming it. Abandon and the destructor close and delete a
 * temporary that was never committed.
 */
#include "engine/palmdb/palmdb_file.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace tvx {

namespace {

// Appends ".tmp" and 16 hex digits (the low four nibbles of each of four random values) to the
// full target path, so the temporary sits in the target's folder.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device rd;
  std::string suffix = ".tmp";
  for (int i = 0; i < 4; ++i) {
    const unsigned v = rd();
    for (int k = 0; k < 4; ++k)
      suffix += kHex[(v >> (4 * k)) & 0xF];
  }
  std::filesystem::path tmp = target;
  tmp += suffix;
  return tmp;
}

}  // namespace

AtomicFile::~AtomicFile() {
  Abandon();
}

bool AtomicFile::Open(const std::filesystem::path& target) {
  Abandon();
  Target_ = target;
  for (int attempt = 0; attempt < 8 && File_ == nullptr; ++attempt) {
    Temp_ = TemporaryNameFor(target);
    // "x": exclusive creation, so a name that already exists (or a planted
    // link) is never written through.
    File_ = std::fopen(Temp_.c_str(), "wbx");
    // Only a name clash is retried, up to 8 times; any other error stops at once.
    if (File_ == nullptr && errno != EEXIST)
      break;
  }
  Ok_ = File_ != nullptr;
  return Ok_;
}

void AtomicFile::Write(std::string_view bytes) {
  constexpr std::size_t kBufferSize = std::size_t{1} << 16;
  if (!Ok_)
    return;
  if (Buffer_.capacity() < kBufferSize)
    Buffer_.reserve(kBufferSize);
  // Buffered bytes are flushed first, so a large direct write keeps its place in the byte order.
  if (Buffer_.size() + bytes.size() > kBufferSize)
    Flush();
  // Chunks of 64 KiB or more bypass the buffer and go straight to the file.
  if (bytes.size() >= kBufferSize)
    Ok_ = std::fwrite(bytes.data(), 1, bytes.size(), File_) == bytes.size();
  else
    Buffer_.append(bytes);
}

void AtomicFile::Flush() {
  if (Ok_ && !Buffer_.empty())
    Ok_ = std::fwrite(Buffer_.data(), 1, Buffer_.size(), File_) == Buffer_.size();
  Buffer_.clear();
}

bool AtomicFile::Commit() {
  if (File_ == nullptr)
    return false;
  Flush();
  // fflush and fclose run even after an earlier failure, so the handle is always closed. File_ is
  // then null, so a later Abandon or the destructor will not delete the renamed file.
  Ok_ = (std::fflush(File_) == 0) && Ok_;
  Ok_ = (std::fclose(File_) == 0) && Ok_;
  File_ = nullptr;
  std::error_code ec;
  if (Ok_) {
    std::filesystem::rename(Temp_, Target_, ec);
    Ok_ = !ec;
  }
  if (!Ok_)
    std::filesystem::remove(Temp_, ec);
  Temp_.clear();
  return Ok_;
}

void AtomicFile::Abandon() {
  if (File_ != nullptr) {
    std::fclose(File_);
    File_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(Temp_, ec);
  }
  Temp_.clear();
  Buffer_.clear();
  Ok_ = false;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  AtomicFile file;
  if (!file.Open(target))
    return false;
  file.Write(bytes);
  return file.Commit();
}

}  // namespace tvx
