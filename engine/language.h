#pragma once
// Language files (.lce) and the message service that reads them.
//
// A language file is a plain run of 64-byte records without a header. Every
// text a program shows is asked for by number; the texts are Windows-1252
// bytes. Language names are the files' base names and so are in the file
// system's own encoding (UTF-8 on Linux), not Windows-1252: the GUI decodes
// them as file names.
//
// The menu, the saved choice and the manual entry live in the GUI layer,
// which drives a Language from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tvx {

inline constexpr std::size_t kLanguageRecordSize = 64;
inline constexpr std::size_t kLanguageTextSize = 60;
// Filler byte of the desktop files; the setup files carry 0x00 there.
inline constexpr std::uint8_t kDesktopLanguageFiller = 0xF6;

// One record: length byte, 60 text bytes, one filler byte, number (LE).
struct LanguageText {
  std::uint8_t Length = 0;
  std::array<char, kLanguageTextSize> Text{};
  std::uint8_t Filler = 0;
  std::uint16_t Id = 0;
};

using LanguageRecordBytes = std::array<std::uint8_t, kLanguageRecordSize>;

LanguageText DecodeLanguageRecord(std::span<const std::uint8_t, kLanguageRecordSize> bytes);
LanguageRecordBytes EncodeLanguageRecord(const LanguageText& record);

// The record's text, never more than 60 characters whatever the length byte says.
std::string LanguageRecordText(const LanguageText& record);

// Fills a record; false (record untouched) when the text exceeds 60 bytes.
bool MakeLanguageRecord(std::uint16_t id, std::string_view text, std::uint8_t filler,
                        LanguageText& record);

// Text of number `Id` in a language file: the first record with that number;
// when none has it, the text of the last whole record. Empty when the file
// cannot be opened or holds no whole record. A trailing part record is not
// a record and is never read.
std::string ReadLanguageText(const std::filesystem::path& file, int Id);

// Entries of `folder` whose name ends in `extension` (letter case ignored, as
// the Windows file search did), with the first occurrence of the extension
// removed from the name. Directory order; empty when the folder is missing.
std::vector<std::string> ListFilesByMask(const std::filesystem::path& folder,
                                         std::string_view extension);

// Equality of names ignoring letter case: ASCII and the accented Latin-1
// letters that UTF-8 names carry ("PORTUGUÊS" equals "Português").
bool SameLanguageName(std::string_view a, std::string_view b);

// The menu's search for a caption: from the last entry down to the second,
// the first one equal to `caption` (letter case ignored); the first entry
// when none is; -1 when there are no entries.
int CheckCaptionIndex(const std::vector<std::string>& captions, std::string_view caption);

// A menu caption as a language name: every "&" removed.
std::string LanguageNameFromCaption(std::string_view caption);

class Language {
 public:
  // `programFolder` is the folder of the programs; `productName` the product
  // title whose blank-free form prefixes the manual's file name.
  Language(const std::filesystem::path& programFolder, std::string_view productName);

  const std::filesystem::path& ProgramFolder() const { return programFolder_; }
  const std::filesystem::path& LanguageFolder() const { return languageFolder_; }
  const std::string& ManualPrefix() const { return manualPrefix_; }

  // Names of the language files, sorted ignoring letter case as the menu lists them.
  std::vector<std::string> ListLanguages() const;

  // Makes `name` the current language: CurrentFile becomes name + ".lce".
  void SetCurrentLanguage(std::string_view name);
  const std::string& CurrentFile() const { return currentFile_; }

  // Text of a number from the current file (opened on every call). Empty when
  // no language is current or the file cannot be read.
  std::string GetMessageText(int Id) const;

  // The manual to open: Help/<prefix>_Manual_<language>.pdf when it exists,
  // else Help/<prefix>_Manual_English.pdf (not checked).
  std::filesystem::path ManualFile() const;

 private:
  std::filesystem::path CurrentPath() const;

  std::filesystem::path programFolder_;
  std::filesystem::path languageFolder_;
  std::string manualPrefix_;
  std::string currentFile_;
};

// The one service a program keeps while its main window lives. Not owned:
// the owner clears it (nullptr) before freeing the service.
void SetLanguageService(Language* service);
Language* LanguageService();

// Text of a number from the current service; empty when there is none.
std::string GetMessageText(int Id);

}  // namespace tvx
