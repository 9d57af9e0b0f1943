/*
 * Reads, writes and lists Palm database files whose records share one field layout, with every
 * value carried as text. Reading loads the file, parses the header and record list into views of
 * that image, then decodes each record field by field into a row of cells. Writing encodes each
 * row's cells first to learn the record sizes, then builds the header and record list with
 * matching offsets and appends the records. Dumping walks the file front to back, one listing line
 * per header item and field value. A field list comes from the caller, else a definition file,
 * else a guess from NUL counts.
 */
#include "engine/palmdb/palmdb.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

#include "engine/model/text_routines.h"
#include "engine/palmdb/palmdb_file.h"
#include "engine/palmdb/palmdb_pdx.h"

namespace tvx {

namespace {

struct AttributeEntry {
  std::uint16_t Word;
  const char* Description;  // Windows-1252
};

// Position in this array is the attribute index PalmAttributeWord takes; index 0 holds word 0,
// which sets no flag.
constexpr AttributeEntry kAttributes[] = {
    {0x0000, "0 N\xE3o Aplic\xE1vel"},
    {0x0001, "1 dirty bit"},
    {0x0002, "2 Somente para Leitura"},
    {0x0004, "3 Modifica\xE7\xE3o no bloco AppInfo"},
    {0x0008, "4 Indica que o HotSync deve fazer o backup do banco de dados"},
    {0x0010, "5 Instala o Banco de dados sobre uma c\xF3pia j\xE1 existente no Palm"},
    {0x0020, "6 Faz com que o Palm seja reinicializado ap\xF3s a instala\xE7\xE3o do banco"},
    {0x0040, "7 Torna a  transf. do banco de dados por infravermelho desabilitada"},
    {0x0080, "8 stream"},
    {0x0800, "9 bundle bit"},
};

// Big-endian: the high byte is written first; bits above 16 are dropped.
void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

// The text cut to `size` bytes and padded with NULs to it.
void PutPadded(std::string& out, std::string_view text, std::size_t size) {
  // "ab" with size 4 becomes "ab" and two NULs; "abcdef" with size 4 becomes "abcd".
  text = text.substr(0, std::min(text.size(), size));
  out.append(text);
  out.append(size - text.size(), '\0');
}

// No bounds check: callers must have verified that at + 1 lies inside s.
std::uint32_t Get16(std::string_view s, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 8) |
         static_cast<unsigned char>(s[at + 1]);
}

std::uint32_t Get32(std::string_view s, std::size_t at) {
  return (Get16(s, at) << 16) | Get16(s, at + 2);
}

// Up to the first NUL.
std::string CString(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\0')));
}

std::string Decimal(std::uint64_t v) {
  // 24 bytes hold the 20 digits of the largest 64-bit value.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void Report(PdbStatus* status, PdbStatus value) {
  if (status != nullptr)
    *status = value;
}

// A creator read from a file names a definition file in the database's
// folder; one that could leave that folder is not used.
bool IsPlainFileStem(std::string_view s) {
  // Rejects the empty name, "." and "..", any slash, backslash or colon, and an embedded NUL.
  return !s.empty() && s != "." && s != ".." && s.find_first_of("/\\:") == std::string_view::npos &&
         s.find('\0') == std::string_view::npos;
}

// Field list of a database without one: its definition file next to it, else
// the creator's definition file in its folder.
PdbFieldList FieldsFromDefinition(const std::filesystem::path& fileName, std::string_view creator) {
  // For "data/Draw.pdb" this first tries "data/Draw.pdx", then the creator's ".pdx" in "data".
  std::filesystem::path pdx = fileName;
  pdx.replace_extension(".pdx");
  PdbFieldList fields = ReadPdxFile(pdx);
  if (fields.empty() && IsPlainFileStem(creator))
    fields = ReadPdxFile(fileName.parent_path() / (std::string(creator) + ".pdx"));
  return fields;
}

// Last resort: one 16-bit field per NUL byte of a record, on average.
PdbFieldList GuessedFields(std::string_view recordArea, std::size_t recordCount) {
  PdbFieldList fields;
  if (recordCount == 0)
    return fields;
  // The area runs from the first record to the end of the file, so NULs in every record are
  // counted together.
  const auto nuls =
      static_cast<std::size_t>(std::count(recordArea.begin(), recordArea.end(), '\0'));
  // 12 NULs over 3 records give 4 fields, "Field 0" to "Field 3"; fewer NULs than records give
  // none.
  const std::size_t count = nuls / recordCount;
  for (std::size_t i = 0; i < count; ++i)
    fields.push_back({"Field " + Decimal(i), "", ftInt16, 0});
  return fields;
}

}  // namespace

const char* PdbStatusText(PdbStatus status) {
  switch (status) {
    case PdbStatus::Ok:
      return "ok";
    case PdbStatus::CannotOpen:
      return "the database file cannot be opened or read";
    case PdbStatus::TooLarge:
      return "the database file is too large";
    case PdbStatus::TruncatedHeader:
      return "the database file is shorter than its header";
    case PdbStatus::RecordListPastEnd:
      return "the record list runs past the end of the file";
    case PdbStatus::RecordOutsideFile:
      return "a record lies outside the file";
    case PdbStatus::RecordsOverlap:
      return "records overlap";
    case PdbStatus::RecordTruncated:
      return "a record ends inside a field";
    case PdbStatus::TooManyRecords:
      return "too many records for one database";
    case PdbStatus::RowTooShort:
      return "a row has fewer cells than fields";
    case PdbStatus::BadCell:
      return "a cell cannot be encoded as its field type";
    case PdbStatus::BadDate:
      return "a header date is not a date";
    case PdbStatus::TooBig:
      return "the records exceed the database size";
    case PdbStatus::CannotWrite:
      return "the database file cannot be written";
  }
  // Reached only for a value outside the enum.
  return "";
}

std::uint16_t PalmAttributeWord(int index) {
  // Index 0 and any unknown index both map to 0.
  if (index < 1 || index > 9)
    return 0;
  return kAttributes[index].Word;
}

std::string PalmAttributeDescription(std::uint16_t word) {
  // The first entry with a matching word wins; word 0 yields the first entry's description.
  for (const auto& a : kAttributes)
    if (a.Word == word)
      return a.Description;
  return {};
}

PdbFieldList MakeFieldList(const std::vector<std::string>& Names,
                           const std::vector<std::int32_t>& Types) {
  PdbFieldList fields;
  // The shorter of the two lists sets the field count; extra names or types are ignored.
  const std::size_t n = std::min(Names.size(), Types.size());
  fields.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    fields.push_back({Names[i], "", static_cast<std::uint16_t>(Types[i] & 0xFFFF), 0});
  return fields;
}

void SetTableSize(TextRows& Table, int Rows, int Columns) {
  // Negative counts become 0; existing rows and cells within the new size are kept.
  Table.resize(static_cast<std::size_t>(std::max(Rows, 0)));
  for (auto& row : Table)
    row.resize(static_cast<std::size_t>(std::max(Columns, 0)));
}

PdbStatus LoadPalmFile(const std::filesystem::path& fileName, std::string& image) {
  image.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec))
    return PdbStatus::CannotOpen;
  const std::uintmax_t size = std::filesystem::file_size(fileName, ec);
  if (ec)
    return PdbStatus::CannotOpen;
  // The size is checked before any memory is taken for the image.
  if (size > PdbMaxFileSize)
    return PdbStatus::TooLarge;
  std::ifstream in(fileName, std::ios::binary);
  if (!in)
    return PdbStatus::CannotOpen;
  image.resize(static_cast<std::size_t>(size));
  in.read(image.data(), static_cast<std::streamsize>(size));
  // A short read leaves no partial image behind.
  if (static_cast<std::uintmax_t>(in.gcount()) != size) {
    image.clear();
    return PdbStatus::CannotOpen;
  }
  return PdbStatus::Ok;
}

PdbStatus LoadPalmDatabase(const std::filesystem::path& fileName, std::string& image,
                           PdbHeader& header, std::vector<PdbRecord>& records) {
  const PdbStatus loaded = LoadPalmFile(fileName, image);
  // Resets header and records so a failed load never leaves results from an earlier call.
  if (loaded != PdbStatus::Ok) {
    header = PdbHeader{};
    records.clear();
    return loaded;
  }
  return ParsePalmDatabase(image, header, records);
}

PdbStatus ParsePalmDatabase(std::string_view image, PdbHeader& header,
                            std::vector<PdbRecord>& records) {
  header = PdbHeader{};
  records.clear();
  // The same limit as loading, for images that come from elsewhere.
  if (image.size() > PdbMaxFileSize)
    return PdbStatus::TooLarge;
  if (image.size() < PdbHeaderSize)
    return PdbStatus::TruncatedHeader;
  // Fixed header offsets: name 0, attributes 32, version 34, three dates 36 to 44, then the 32-bit
  // fields, type 60, creator 64, seed 68, next list 72 and the record count at 76.
  header.Name = CString(image.substr(0, PdbNameSize));
  header.Attributes = static_cast<std::uint16_t>(Get16(image, 32));
  header.Version = static_cast<std::uint16_t>(Get16(image, 34));
  header.CreationDate = Get32(image, 36);
  header.ModificationDate = Get32(image, 40);
  header.BackupDate = Get32(image, 44);
  header.ModificationNumber = Get32(image, 48);
  header.AppInfoOffset = Get32(image, 52);
  header.SortInfoOffset = Get32(image, 56);
  header.Type = CString(image.substr(60, 4));
  header.Creator = CString(image.substr(64, 4));
  header.UniqueIdSeed = Get32(image, 68);
  header.NextRecordList = Get32(image, 72);
  header.RecordCount = static_cast<std::uint16_t>(Get16(image, 76));

  const std::size_t n = header.RecordCount;
  // With 2 records the list ends at 78 + 16 = 94, and every record offset must be at least that.
  const std::size_t listEnd = PdbHeaderSize + PdbRecordEntrySize * n;
  if (listEnd > image.size())
    return PdbStatus::RecordListPastEnd;

  std::vector<PdbRecord> list(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t at = PdbHeaderSize + PdbRecordEntrySize * k;
    PdbRecord& r = list[k];
    r.Offset = Get32(image, at);
    r.Attributes = static_cast<std::uint8_t>(image[at + 4]);
    // The unique ID is three bytes: byte 5 is its high byte, bytes 6 and 7 the rest.
    r.UniqueId = (static_cast<std::uint32_t>(static_cast<unsigned char>(image[at + 5])) << 16) |
                 Get16(image, at + 6);
    if (r.Offset < listEnd || r.Offset > image.size())
      return PdbStatus::RecordOutsideFile;
    // Equal offsets pass, giving a record with no bytes.
    if (k > 0 && r.Offset < list[k - 1].Offset)
      return PdbStatus::RecordsOverlap;
  }
  for (std::size_t k = 0; k < n; ++k) {
    // A record's bytes run to the next record's offset; the last one runs to the end of the image.
    const std::size_t end = k + 1 < n ? list[k + 1].Offset : image.size();
    list[k].Bytes = image.substr(list[k].Offset, end - list[k].Offset);
  }
  // records is assigned only on success; an early return leaves it as cleared above.
  records = std::move(list);
  return PdbStatus::Ok;
}

PdbStatus BuildPalmHead(std::string_view DbName, int AttrIndex, std::string_view Version,
                        std::string_view CreationDate, std::string_view ModificationDate,
                        std::string_view BackupDate, std::string_view DbType,
                        std::string_view Creator, const std::vector<std::size_t>& RecordSizes,
                        std::string& head) {
  head.clear();
  const std::size_t n = RecordSizes.size();
  if (n > PdbMaxRecords)
    return PdbStatus::TooManyRecords;
  std::string dates;
  // All three dates are encoded before any header byte is written, so a bad date produces no head.
  for (std::string_view text : {CreationDate, ModificationDate, BackupDate}) {
    auto bytes = EncodeDateTimeField(text);
    if (!bytes)
      return PdbStatus::BadDate;
    dates += *bytes;
  }

  std::string header;
  header.reserve(PdbHeaderSize);
  // The name keeps its terminating NUL: a longer one would run into the
  // attribute word on the handheld.
  PutPadded(header, DbName.substr(0, std::min(DbName.size(), PdbNameSize - 1)), PdbNameSize);
  Put16(header, PalmAttributeWord(AttrIndex));
  header += EncodeIntegerField(Version, ftUInt16);
  header += dates;
  Put32(header, 0);  // modification number
  Put32(header, 0);  // application info block
  Put32(header, 0);  // sort info block
  PutPadded(header, DbType, 4);
  PutPadded(header, Creator, 4);
  Put32(header, 0);  // unique ID seed
  Put32(header, 0);  // next record list
  Put16(header, static_cast<std::uint32_t>(n));

  std::uint64_t total = 0;
  for (const std::size_t size : RecordSizes)
    total += size;
  // The extra 2 bytes are the gap. With sizes 10, 20 and 30 the first record starts at 78 + 24 + 2
  // = 104, and the offsets written are 104, 114 and 134.
  const std::uint64_t first = PdbHeaderSize + PdbRecordEntrySize * n + 2;
  // Offsets are 32-bit, so the last record must end within that range.
  if (first + total > 0xFFFFFFFFull)
    return PdbStatus::TooBig;
  head = std::move(header);
  head.reserve(first);
  std::uint64_t offset = first;
  for (const std::size_t size : RecordSizes) {
    Put32(head, static_cast<std::uint32_t>(offset));
    Put32(head, 0);  // attributes and unique ID
    offset += size;
  }
  // The gap must follow the list so the first offset computed above lands on the first record
  // byte.
  Put16(head, 0);  // gap
  return PdbStatus::Ok;
}

PdbStatus BuildPalmImage(std::string_view DbName, int AttrIndex, std::string_view Version,
                         std::string_view CreationDate, std::string_view ModificationDate,
                         std::string_view BackupDate, std::string_view DbType,
                         std::string_view Creator, const PdbFieldList& Fields, const TextRows& Rows,
                         const PdbPump& pump, std::string& image, PdbWriteProgress* progress) {
  // Every check precedes encoding, so nothing is spent on an image that would be refused.
  image.clear();
  const std::size_t n = Rows.size();
  if (n > PdbMaxRecords)
    return PdbStatus::TooManyRecords;
  for (const auto& row : Rows)
    if (row.size() < Fields.size())
      return PdbStatus::RowTooShort;
  for (std::string_view text : {CreationDate, ModificationDate, BackupDate})
    if (!EncodeDateTimeField(text))
      return PdbStatus::BadDate;

  // Total is set before the loop so a gauge sees the count while Index advances.
  if (progress != nullptr)
    progress->Total = static_cast<std::int32_t>(n);
  std::string records;
  std::vector<std::size_t> sizes(n);
  for (std::size_t r = 0; r < n; ++r) {
    if (progress != nullptr)
      progress->Index = static_cast<std::int32_t>(r);
    if (pump)
      pump();
    // A record's size is the growth of the shared buffer while its cells are encoded, which is
    // exactly what BuildPalmHead turns into offsets.
    const std::size_t before = records.size();
    for (std::size_t c = 0; c < Fields.size(); ++c) {
      // Cells past the field count are ignored; the RowTooShort check above guarantees cell c
      // exists.
      auto bytes = EncodeField(Fields[c].FieldType, Rows[r][c]);
      if (!bytes)
        return PdbStatus::BadCell;
      records += *bytes;
    }
    sizes[r] = records.size() - before;
  }

  const PdbStatus built = BuildPalmHead(DbName, AttrIndex, Version, CreationDate, ModificationDate,
                                        BackupDate, DbType, Creator, sizes, image);
  // image may hold part of a head here, so it is cleared before returning.
  if (built != PdbStatus::Ok) {
    image.clear();
    return built;
  }
  image += records;
  return PdbStatus::Ok;
}

bool WritePalmDatabase(const std::filesystem::path& FileName, std::string_view DbName,
                       bool WritePdx, int AttrIndex, std::string_view Version,
                       std::string_view CreationDate, std::string_view ModificationDate,
                       std::string_view BackupDate, std::string_view DbType,
                       std::string_view Creator, PdbFieldList& Fields, TextRows& Rows,
                       const PdbPump& pump, PdbStatus* status, PdbWriteProgress* progress) {
  // Rows is changed in place before anything is checked, so the caller sees the "-1" cells even
  // when the write fails.
  for (auto& row : Rows)
    for (std::size_t c = 0; c < Fields.size() && c < row.size(); ++c)
      if (row[c].empty() && IsIntegerFieldType(Fields[c].FieldType))
        row[c] = "-1";

  std::string image;
  const PdbStatus built =
      BuildPalmImage(DbName, AttrIndex, Version, CreationDate, ModificationDate, BackupDate, DbType,
                     Creator, Fields, Rows, pump, image, progress);
  if (built != PdbStatus::Ok) {
    Report(status, built);
    return false;
  }

  if (WritePdx) {
    std::filesystem::path pdx = FileName;
    pdx.replace_extension(".pdx");
    const std::filesystem::path creatorPdx =
        FileName.parent_path() / (std::string(Creator) + ".pdx");
    // Both definition files are written before the database, so a failure here leaves an existing
    // database file unchanged.
    if (!WritePdxFile(pdx, Fields) || !WritePdxFile(creatorPdx, Fields)) {
      Report(status, PdbStatus::CannotWrite);
      return false;
    }
  }
  if (!WriteFileAtomically(FileName, image)) {
    Report(status, PdbStatus::CannotWrite);
    return false;
  }
  Report(status, PdbStatus::Ok);
  return true;
}

PdbStatus ReadPalmDatabase(bool Full, const std::filesystem::path& FileName, TextRows& Rows,
                           BoolList& Flags, PdbFieldList& Fields, const PdbPump& pump) {
  Rows.clear();
  Flags.clear();
  std::string image;
  PdbHeader header;
  std::vector<PdbRecord> records;
  const PdbStatus st = LoadPalmDatabase(FileName, image, header, records);
  if (st != PdbStatus::Ok) {
    return st;
  }

  // A field list passed in by the caller takes precedence over any definition file.
  if (Fields.empty())
    Fields = FieldsFromDefinition(FileName, header.Creator);
  if (Fields.empty() && !records.empty())
    Fields = GuessedFields(std::string_view(image).substr(records.front().Offset), records.size());

  // The table is sized before decoding, so a record that fails leaves earlier rows filled and its
  // own and later cells empty.
  SetTableSize(Rows, static_cast<int>(records.size()), static_cast<int>(Fields.size()));
  if (Full) {
    Flags.resize(records.size());
    for (std::size_t r = 0; r < records.size(); ++r)
      Flags[r] = records[r].Attributes == 137 || records[r].Attributes == 64;
  }
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (pump)
      pump();
    // Fields are decoded in order from this record's own bytes, as the record list delimits them.
    std::string_view bytes = records[r].Bytes;
    for (std::size_t c = 0; c < Fields.size(); ++c) {
      auto cell = DecodeField(bytes, Fields[c]);
      if (!cell) {
        return PdbStatus::RecordTruncated;
      }
      Rows[r][c] = std::move(*cell);
    }
  }
  return PdbStatus::Ok;
}

PdbStatus DumpPalmDatabase(bool Full, const std::filesystem::path& FileName, int& FieldCount,
                           PdbFieldList& Fields, std::vector<std::string>& Lines,
                           const PdbPump& pump) {
  Lines.clear();
  FieldCount = 0;
  std::string image;
  const PdbStatus loaded = LoadPalmFile(FileName, image);
  if (loaded != PdbStatus::Ok) {
    return loaded;
  }
  // buf is the unread rest of the image; each item below consumes from its front, so items must be
  // taken in header order.
  std::string_view buf = image;
  auto raw = [&](std::size_t n) -> std::optional<std::string> {
    auto b = TakeBytes(buf, n);
    if (!b)
      return std::nullopt;
    std::string s(*b);
    return TakeField(s, static_cast<int>(n));
  };
  auto number = [&](std::uint16_t type) { return ReadIntegerField(buf, type); };

  // The name is the fixed 32-byte area, listed up to its first NUL.
  auto name = raw(PdbNameSize);
  if (!name)
    return (PdbStatus::TruncatedHeader);
  Lines.push_back(CString(*name));
  auto attr = TakeBytes(buf, 2);
  if (!attr)
    return (PdbStatus::TruncatedHeader);
  // An attribute word with no description lists as an empty line.
  Lines.push_back(PalmAttributeDescription(static_cast<std::uint16_t>(Get16(*attr, 0))));
  auto version = number(ftUInt16);
  if (!version)
    return (PdbStatus::TruncatedHeader);
  Lines.push_back(*version);
  for (int i = 0; i < 3; ++i) {
    auto date = ReadDateTimeField(buf);
    if (!date)
      return (PdbStatus::TruncatedHeader);
    Lines.push_back(*date);
  }
  for (int i = 0; i < 3; ++i) {
    auto v = raw(4);
    if (!v)
      return (PdbStatus::TruncatedHeader);
    Lines.push_back(*v);
  }
  for (int i = 0; i < 2; ++i) {
    auto v = raw(4);
    if (!v)
      return (PdbStatus::TruncatedHeader);
    Lines.push_back(CString(*v));
  }
  // The second of the two 4-byte texts, type then creator, names the creator.
  const std::string creator = Lines.back();
  auto seed = raw(4);
  // Each item is taken only if the one before it was read, so a single check catches a header that
  // ends anywhere in these three.
  auto next = seed ? number(ftUInt32) : std::nullopt;
  auto count = next ? number(ftUInt16) : std::nullopt;
  if (!count)
    return (PdbStatus::TruncatedHeader);
  Lines.push_back(*seed);
  Lines.push_back(*next);
  Lines.push_back(*count);
  std::size_t n = 0;
  // If the count text is not a number, n stays 0 and no records are listed.
  std::from_chars(count->data(), count->data() + count->size(), n);

  // Without Full only record 0's entry is listed; the others are skipped.
  const std::size_t listed = Full ? n : std::min<std::size_t>(n, 1);
  for (std::size_t k = 0; k < listed; ++k) {
    auto offset = number(ftUInt32);
    auto entry = offset ? TakeBytes(buf, 4) : std::nullopt;
    if (!entry)
      return (PdbStatus::RecordListPastEnd);
    Lines.push_back(*offset);
    std::string bytes;
    for (std::size_t i = 0; i < 4; ++i) {
      if (i > 0)
        bytes += ',';
      bytes += Decimal(static_cast<unsigned char>((*entry)[i]));
    }
    Lines.push_back(bytes);
  }
  // Skips the entries not listed; with Full this skips nothing.
  if (!TakeBytes(buf, PdbRecordEntrySize * (n - listed)))
    return (PdbStatus::RecordListPastEnd);
  auto gap = number(ftUInt16);
  if (!gap)
    return (PdbStatus::RecordListPastEnd);
  Lines.push_back(*gap);

  if (Fields.empty())
    Fields = FieldsFromDefinition(FileName, creator);
  // Unlike ReadPalmDatabase, the guess counts NULs from just after the gap, which also covers any
  // padding before the first record.
  if (Fields.empty())
    Fields = GuessedFields(buf, n);
  FieldCount = static_cast<int>(Fields.size());

  for (std::size_t r = 0; r < n; ++r) {
    if (pump)
      pump();
    for (const auto& field : Fields) {
      // Only field types for which FieldProducesLine holds are decoded and listed.
      if (!FieldProducesLine(field.FieldType))
        continue;
      auto cell = DecodeField(buf, field);
      // The lines read before the truncated item stay in Lines.
      if (!cell)
        return (PdbStatus::RecordTruncated);
      Lines.push_back(std::move(*cell));
    }
  }
  return PdbStatus::Ok;
}

}  // namespace tvx
