/*
 * Converts between a typed drawing row and the bytes of one Palm database record, and reads a
 * whole drawing table file into rows. A record is a one-byte kind, five signed 32-bit and five
 * 16-bit big-endian numbers, the text up to a NUL, then two bytes for style and width.
 * AppendDrawingRecord writes that layout, DecodeDrawingRecord reads it back, and DrawingRecordSize
 * predicts its length. ReadDrawingDatabase relies on palmdb's loader for the header and record
 * list.
 */
#include "engine/palmdb/drawing_record.h"

namespace tvx {

namespace {

// Bytes of a record besides its text: the kind, five 32-bit, five 16-bit and
// two 8-bit fields.
constexpr std::size_t kRecordNumberBytes = 1 + 5 * 4 + 5 * 2 + 1 + 1;

// The text as the string field holds it: up to its first NUL.
std::string_view FieldText(const std::string& text) {
  // When the text holds no NUL, find returns npos and substr keeps the whole string.
  return std::string_view(text).substr(0, text.find('\0'));
}

// Reads the next big-endian unsigned field of the given width.
bool TakeBigEndian(std::string_view& bytes, std::size_t width, std::uint32_t& value) {
  // Consumes nothing on failure, so a short field leaves bytes as it was.
  if (bytes.size() < width)
    return false;
  value = 0;
  // Most significant byte first: bytes 0x01 0x02 with width 2 give 258.
  for (std::size_t i = 0; i < width; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  bytes.remove_prefix(width);
  return true;
}

}  // namespace

std::int64_t FieldNumber(const DrawingRow& row, DrawingColumn column) {
  switch (column) {
    case DrawingColumn::Kind:
      return static_cast<std::uint8_t>(row.Kind);
    case DrawingColumn::X:
      return row.X;
    case DrawingColumn::Y:
      return row.Y;
    case DrawingColumn::H:
      return row.H;
    case DrawingColumn::W:
      return row.W;
    case DrawingColumn::Z:
      return row.Z;
    case DrawingColumn::E:
      return row.E;
    case DrawingColumn::E2:
      return row.E2;
    case DrawingColumn::Colour:
      return row.Colour;
    case DrawingColumn::Layer:
      return row.Layer;
    case DrawingColumn::Block:
      return row.Block;
    case DrawingColumn::Text:
      // The text field has no number; it reads 0 like any value outside the enum.
      return 0;
    case DrawingColumn::Style:
      return row.Style;
    case DrawingColumn::Width:
      return row.Width;
  }
  return 0;
}

std::size_t DrawingRecordSize(std::string_view text) {
  // With text "AB" this is 33 + 2 + 1 = 36 bytes: 31 head bytes, the text, its NUL, style and
  // width.
  return kRecordNumberBytes + text.substr(0, text.find('\0')).size() + 1;
}

void AppendDrawingRecord(const DrawingRow& row, std::string& out) {
  // The numbers around the text are made in place, then appended at once.
  char head[1 + 5 * 4 + 5 * 2];
  char* at = head;
  const auto put = [&at](std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
      *at++ = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(static_cast<std::uint8_t>(row.Kind), 1);
  for (const std::int32_t v : {row.X, row.Y, row.H, row.W, row.Z})
    put(static_cast<std::uint32_t>(v), 4);
  for (const std::uint16_t v : {row.E, row.E2, row.Colour, row.Layer, row.Block})
    put(v, 2);
  const std::string_view text = FieldText(row.Text);
  const char tail[3] = {'\0', static_cast<char>(row.Style), static_cast<char>(row.Width)};
  // The tail's leading NUL ends the text, so a text cut at an inner NUL still decodes to the same
  // string.
  out.append(head, sizeof head);
  out.append(text);
  out.append(tail, sizeof tail);
}

bool DecodeDrawingRecord(std::string_view bytes, DrawingRow& row) {
  // Fields are decoded into a local row, so row changes only once every field has been read.
  DrawingRow r;
  std::uint32_t v = 0;
  if (!TakeBigEndian(bytes, 1, v))
    return false;
  r.Kind = static_cast<RowKind>(v);
  for (std::int32_t* field : {&r.X, &r.Y, &r.H, &r.W, &r.Z}) {
    if (!TakeBigEndian(bytes, 4, v))
      return false;
    *field = static_cast<std::int32_t>(v);
  }
  for (std::uint16_t* field : {&r.E, &r.E2, &r.Colour, &r.Layer, &r.Block}) {
    if (!TakeBigEndian(bytes, 2, v))
      return false;
    *field = static_cast<std::uint16_t>(v);
  }
  // The text has no length prefix; a record without a NUL after the numbers is refused.
  const std::size_t nul = bytes.find('\0');
  if (nul == std::string_view::npos)
    return false;
  r.Text.assign(bytes.substr(0, nul));
  bytes.remove_prefix(nul + 1);
  for (std::uint8_t* field : {&r.Style, &r.Width}) {
    if (!TakeBigEndian(bytes, 1, v))
      return false;
    *field = static_cast<std::uint8_t>(v);
  }
  row = std::move(r);
  return true;
}

PdbStatus ReadDrawingDatabase(const std::filesystem::path& fileName, DrawingRows& rows) {
  rows.clear();
  std::string image;
  PdbHeader header;
  std::vector<PdbRecord> records;
  const PdbStatus status = LoadPalmDatabase(fileName, image, header, records);
  if (status != PdbStatus::Ok)
    return status;
  // A single record that fails to decode discards every row, so rows stays empty, as the clear
  // above left it.
  DrawingRows read(records.size());
  for (std::size_t r = 0; r < records.size(); ++r)
    if (!DecodeDrawingRecord(records[r].Bytes, read[r]))
      return PdbStatus::RecordTruncated;
  rows = std::move(read);
  return PdbStatus::Ok;
}

}  // namespace tvx
