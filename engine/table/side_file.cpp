/*
 * Stores a table's rows as a side file of fixed-size records and reads them back. Each record's
 * numbers sit little-endian at fixed offsets, followed by a length-prefixed text field. Writing
 * streams the encoded records through a small buffer into a temporary file, then renames it onto
 * the target, and removes leftovers on any failure. Reading checks the file's size against the
 * record size and the record limit before decoding anything. The file written is named after the
 * database; the one read is named after the table file, and NameSideFileAsTable moves the first to
 * the name of the second.
 */
#include "engine/table/side_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/model/text_routines.h"

namespace tvx {

namespace {

namespace fs = std::filesystem;

// Low byte first, the order Get16 reads back.
void Put16(std::uint8_t* b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* b, std::size_t at, std::int32_t value) {
  // Going through uint32 keeps the shifts defined for negative values: -1 is written as FF FF FF
  // FF, and Get32 casts it back to -1.
  const auto v = static_cast<std::uint32_t>(value);
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  b[at + 2] = static_cast<std::uint8_t>(v >> 16);
  b[at + 3] = static_cast<std::uint8_t>(v >> 24);
}

// The record's fields into 292 bytes that are zero already.
void PutSideRecord(const SideRecord& r, std::uint8_t* b) {
  Put32(b, SideOffsetX, r.X);
  Put32(b, SideOffsetY, r.Y);
  Put32(b, SideOffsetH, r.H);
  Put32(b, SideOffsetW, r.W);
  Put32(b, SideOffsetZ, r.Z);
  Put16(b, SideOffsetE, r.E);
  Put16(b, SideOffsetE2, r.E2);
  Put16(b, SideOffsetColour, r.Colour);
  Put16(b, SideOffsetLayer, r.Layer);
  Put16(b, SideOffsetBlock, r.Block);
  // Text longer than SideTextCapacity is cut, and the length byte records only the count that was
  // kept.
  const std::size_t n = std::min(r.Text.size(), SideTextCapacity);
  b[SideOffsetText] = static_cast<std::uint8_t>(n);
  std::memcpy(b + SideOffsetText + 1, r.Text.data(), n);
  b[SideOffsetKind] = static_cast<std::uint8_t>(r.Kind);
  b[SideOffsetStyle] = r.Style;
  b[SideOffsetWidth] = r.Width;
}

std::uint16_t Get16(const SideRecordBytes& b, std::size_t at) {
  // The two bytes are combined low first and read as an unsigned 16-bit value.
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::int32_t Get32(const SideRecordBytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// The file-name part of a path written with either separator.
std::string_view FileNamePart(std::string_view path) {
  // Either slash counts as a separator, so "C:\a/b.pdb" gives "b.pdb"; a path with no separator is
  // kept whole.
  const std::size_t sep = path.find_last_of("\\/");
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // A slash is added only when the folder is non-empty and lacks a trailing separator, so an empty
  // folder yields the bare name.
  if (!path.empty() && path.back() != '/' && path.back() != '\\')
    path.push_back('/');
  path.append(name);
  return path;
}

bool MakeFolder(std::string_view folderName) {
  const std::filesystem::path folder(folderName);
  std::error_code ec;
  // The error from creating the folder is ignored and the result is judged by is_directory, so a
  // folder that already exists counts as made.
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec);
}

// Removes a file left at path; never a folder that happens to bear the name.
void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  // symlink_status judges a link by itself rather than its target; errors, including a missing
  // file, are ignored.
  if (!fs::is_directory(fs::symlink_status(path, ec)))
    fs::remove(path, ec);
}

}  // namespace

SideRecordBytes EncodeSideRecord(const SideRecord& r) {
  // Zero-initialised, so the bytes between fields stay zero, as PutSideRecord assumes.
  SideRecordBytes b{};
  PutSideRecord(r, b.data());
  return b;
}

void AppendSideRecord(const SideRecord& record, std::string& out) {
  const std::size_t at = out.size();
  out.resize(at + SideRecordSize);  // filler bytes are zero
  PutSideRecord(record, reinterpret_cast<std::uint8_t*>(out.data() + at));
}

SideRecord DecodeSideRecord(const SideRecordBytes& b) {
  SideRecord r;
  r.X = Get32(b, SideOffsetX);
  r.Y = Get32(b, SideOffsetY);
  r.H = Get32(b, SideOffsetH);
  r.W = Get32(b, SideOffsetW);
  r.Z = Get32(b, SideOffsetZ);
  r.E = Get16(b, SideOffsetE);
  r.E2 = Get16(b, SideOffsetE2);
  r.Colour = Get16(b, SideOffsetColour);
  r.Layer = Get16(b, SideOffsetLayer);
  r.Block = Get16(b, SideOffsetBlock);
  // The length byte is at most 255, so the text never leaves its field.
  const std::size_t n = b[SideOffsetText];
  r.Text.assign(reinterpret_cast<const char*>(b.data()) + SideOffsetText + 1, n);
  r.Kind = static_cast<RowKind>(b[SideOffsetKind]);
  r.Style = b[SideOffsetStyle];
  r.Width = b[SideOffsetWidth];
  return r;
}

std::string SideFilePathForDatabase(std::string_view folder, std::string_view databaseName) {
  // The whole name is kept and ".csx" appended, so "plans.pdb" gives "plans.pdb.csx"; the table
  // path goes through ChangeExtension instead.
  std::string name(FileNamePart(databaseName));
  name.append(".csx");
  return InFolder(folder, name);
}

std::string SideFilePathForTable(std::string_view folder, std::string_view pdbFile) {
  return InFolder(folder, ChangeExtension(FileNamePart(pdbFile), "csx"));
}

SideFileStatus WriteSideRecords(const std::string& path, const DrawingRows& rows) {
  if (rows.size() > MaxSideRecords) {
    // An older file at the path is removed, so no stale side file outlives a refused table.
    RemoveQuietly(path);
    return SideFileStatus::TooLarge;
  }
  // Records go to a temporary file through one small buffer, not as an image
  // of the whole file.
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  // When the open fails, ok stays false: the loop still runs, but flush writes nothing.
  bool ok = f != nullptr;
  constexpr std::size_t kChunkRecords = 256;
  std::vector<std::uint8_t> chunk;
  chunk.reserve(kChunkRecords * SideRecordSize);
  const auto flush = [&] {
    if (ok && !chunk.empty())
      ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
    chunk.clear();
  };
  for (const SideRecord& record : rows) {
    const SideRecordBytes bytes = EncodeSideRecord(record);
    chunk.insert(chunk.end(), bytes.begin(), bytes.end());
    // The buffer is flushed each time it holds 256 records.
    if (chunk.size() >= kChunkRecords * SideRecordSize)
      flush();
  }
  flush();
  if (f != nullptr)
    ok = (std::fclose(f) == 0) && ok;
  if (ok) {
    std::error_code ec;
    // The target is replaced only after the whole temporary file has been written and closed.
    fs::rename(temp, path, ec);
    ok = !ec;
  }
  if (!ok) {
    RemoveQuietly(temp);
    // The target is removed as well, so a failed write leaves no earlier side file behind.
    RemoveQuietly(path);
    return SideFileStatus::WriteFailed;
  }
  return SideFileStatus::Ok;
}

SideFileStatus PrepareSideFile(std::string_view folder, std::string_view databaseName,
                               std::string& path) {
  // Without a user's folder the name would land in the working folder.
  if (folder.empty())
    return SideFileStatus::NoFolder;
  // An existing folder also passes here.
  if (!MakeFolder(folder))
    return SideFileStatus::FolderNotCreatable;
  path = SideFilePathForDatabase(folder, databaseName);
  return SideFileStatus::Ok;
}

void RemoveSideFile(const std::string& path) {
  RemoveQuietly(path);
}

SideFileStatus WriteSideFile(std::string_view folder, std::string_view databaseName,
                             const DrawingRows& rows) {
  std::string path;
  const SideFileStatus prepared = PrepareSideFile(folder, databaseName, path);
  if (prepared != SideFileStatus::Ok)
    return prepared;
  return WriteSideRecords(path, rows);
}

SideFileStatus NameSideFileAsTable(std::string_view folder, std::string_view databaseName,
                                   std::string_view tableName) {
  if (folder.empty())
    return SideFileStatus::NoFolder;
  const std::string written = SideFilePathForDatabase(folder, databaseName);
  const std::string wanted = SideFilePathForDatabase(folder, tableName);
  // When both names give the same path, there is nothing to rename.
  if (written == wanted)
    return SideFileStatus::Ok;
  std::error_code ec;
  fs::rename(written, wanted, ec);
  // A rename that fails, for example because no file was written, reports WriteFailed.
  return ec ? SideFileStatus::WriteFailed : SideFileStatus::Ok;
}

SideFileStatus ReadSideRecords(const std::string& path, DrawingRows& rows) {
  std::error_code ec;
  // A path that is absent or not a regular file, such as a folder, is reported as Missing.
  if (!fs::is_regular_file(path, ec))
    return SideFileStatus::Missing;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec)
    return SideFileStatus::Unreadable;
  if (size == 0)
    return SideFileStatus::Empty;
  // The size is checked before the file is opened, so a truncated file is refused without decoding
  // any record.
  if (size % SideRecordSize != 0)
    return SideFileStatus::PartialRecord;
  if (size / SideRecordSize > MaxSideRecords)
    return SideFileStatus::TooLarge;

  std::ifstream in(path, std::ios::binary);
  if (!in)
    return SideFileStatus::Unreadable;
  const std::size_t count = static_cast<std::size_t>(size / SideRecordSize);
  DrawingRows read;
  read.reserve(count);
  SideRecordBytes bytes{};
  for (std::size_t i = 0; i < count; ++i) {
    // The single record buffer is reused for every read.
    in.read(reinterpret_cast<char*>(bytes.data()), SideRecordSize);
    if (in.gcount() != static_cast<std::streamsize>(SideRecordSize))
      return SideFileStatus::PartialRecord;  // shrank while being read
    read.push_back(DecodeSideRecord(bytes));
  }
  // Grown while being read: not the file whose size was checked.
  if (in.peek() != std::char_traits<char>::eof())
    return SideFileStatus::PartialRecord;
  // The caller's rows are replaced only after a full, exact read; every failure leaves them
  // unchanged.
  rows = std::move(read);
  return SideFileStatus::Ok;
}

SideFileStatus ReadSideFile(std::string_view folder, std::string_view pdbFile, DrawingRows& rows) {
  if (folder.empty())
    return SideFileStatus::NoFolder;
  // Made as the desktop's loader always made it; a folder that cannot be
  // made only means the side file is missing.
  MakeFolder(folder);
  // The result of MakeFolder is ignored here, so a missing folder surfaces as the Missing status.
  return ReadSideRecords(SideFilePathForTable(folder, pdbFile), rows);
}

}  // namespace tvx
