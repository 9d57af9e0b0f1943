#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Names of handheld tables and of the files they come from. Names are UTF-8
// here (file names on this system); the database name inside a table is the
// Windows-1252 form of the same text.
namespace tvx {

// A handheld database name holds 31 bytes of Windows-1252 text.
inline constexpr int kTableNameLimit = 31;

// Blanks, dots and commas would upset the handheld's database names.
std::string SafeFileName(std::string_view name);

// SafeFileName, with the dot of the drawing extension put back:
// "my house.dwg" -> "my_house.dwg". Also the database name inside the table file.
std::string PdbBaseName(std::string_view name);

// Name shown in the file lists for a table file: "house_dwg.pdb" and
// "house.dwg.pdb" both show as "house.dwg".
std::string TableDisplayName(std::string_view fileName);

// 0 DWG, 1 DXF, 2 DWT, 3 anything else; also the icon index in the lists.
int FileKindOfExtension(std::string_view name);

// Byte count in kilobytes of 1000, halves to even, with " KB".
std::string SizeText(std::int64_t bytes);

// Windows-1252 bytes of a name.
int TableNameBytes(std::string_view name);

// Whether a drawing's file name is too long for the handheld and asks before
// being shortened (more than 32 bytes; exactly 32 is shortened unasked).
bool NeedsShorteningQuestion(std::string_view fileName);

// The name the table is made from: the file name itself when it fits, else
// its start + "(n)" + extension, the first candidate for which `taken` (given
// the candidate's PdbBaseName) is false, always within kTableNameLimit bytes.
std::string ShortenedDrawingName(std::string_view fileName,
                                 const std::function<bool(const std::string&)>& taken);

}  // namespace tvx
