// Small text routines shared by the engine and the desktop: number text in
// both decimal-separator conventions, padding, token cutting, file
// extensions, search and replace.
//
// Texts are Windows-1252 bytes. Positions are 1-based. Comparisons are exact,
// byte for byte, but for EqualsNoCase. Nothing here depends on the process locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvx {

// The text with count blanks in front; count <= 0 leaves it unchanged.
std::string PrependSpaces(std::string_view text, int count);

// The digits "0".."9" of the text in order; an empty text gives "0", a
// non-empty text without digits gives "".
std::string DigitsOnly(std::string_view text);

// RemoveExtension(fileName) + "." + extension (extension given without dot).
std::string ChangeExtension(std::string_view fileName, std::string_view extension);

// Every occurrence of search deleted, repeatedly, so that occurrences formed
// by a deletion go too. An empty search text changes nothing.
std::string RemoveAll(std::string_view search, std::string_view text);

// The name without the last "." after the last path separator ("\" or "/")
// and what follows it; a name without such a dot is returned unchanged.
std::string RemoveExtension(std::string_view fileName);

// Every occurrence of oldText replaced by newText, left to right; the search
// goes on after each inserted text, so a newText that contains oldText
// cannot loop. An empty oldText changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view newText, std::string_view oldText);

// The text as an 80-bit number. Tries "." as decimal separator, then once
// with the separators swapped ("," <-> "."), so 1.5 and 1,5 both read as
// 1.5. Leading and trailing blanks are allowed. Empty text, text that is a
// number under neither separator, and infinite or NaN values (including
// values beyond the 64-bit range, such as 1e400) give nullopt.
std::optional<long double> TextToFloat(std::string_view text);

// General format with up to 15 significant digits and "." as separator:
// fixed notation while the integer part has at most 15 digits and the value
// is at least 0.00001, else d.ddE[-]x (e.g. 0.5, 12, 1E20, 1.5E-7).
std::string FloatToText(long double value);

// A finite value rounded correctly to `significant` digits, split into its
// sign, its digits without point (trailing zeros kept) and the power of ten
// of the first digit: 1234.5 to 3 digits gives "123" and 3.
struct ScientificParts {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};
ScientificParts SplitScientific(long double value, int significant);

// The parts as [-]d.dddE[-]x, the digits' trailing zeros dropped (1.5E20).
std::string ScientificText(const ScientificParts& parts);

// Position of the last character of the last occurrence of search in text;
// 0 when there is none or either text is empty.
int LastCharPos(std::string_view search, std::string_view text);

// The part of text before the first delimiter; text loses that part and the
// delimiter. Without a delimiter the whole text is returned and text becomes
// empty.
std::string NextToken(std::string& text, std::string_view delimiter);

// The first length characters of text with NULs at their front removed;
// text loses its first length characters (all of it when shorter).
std::string TakeField(std::string& text, int length);

// Number of positions at which search begins in text (overlaps count);
// 0 for an empty search text.
int CountOccurrences(std::string_view text, std::string_view search);

// The text followed by fill characters up to width; longer text whole.
std::string PadRight(std::string_view text, char fill, int width);

// Text longer than width cut to its first width characters, shorter text
// filled in front up to width; width <= 0 gives "".
std::string PadLeft(std::string_view text, char fill, int width);

// The text without the blanks (any of `blanks`) at its two ends.
std::string_view Trim(std::string_view text, std::string_view blanks = " \t");

// The text with its ASCII letters in upper case.
std::string Upper(std::string_view text);

// True when the texts are equal but for the case of the ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);

// An MTEXT value cut at its column breaks (\N): one part per column. An
// escaped backslash starts no break.
std::vector<std::string> SplitAtColumnBreaks(std::string_view text);

// position when 0 < position < limit, else limit.
int PositionOrLimit(int position, int limit);

}  // namespace tvx
