// libFuzzer target: any bytes read as a language file give texts of at most
// 60 characters and never read past the last whole record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/fuzz/fuzz_support.h"
#include "engine/language.h"

using tvxfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  for (std::size_t at = 0; at + tvx::kLanguageRecordSize <= Size; at += tvx::kLanguageRecordSize) {
    const auto record = tvx::DecodeLanguageRecord(
        std::span<const uint8_t, tvx::kLanguageRecordSize>(Data + at, tvx::kLanguageRecordSize));
    Check(tvx::LanguageRecordText(record).size() <= tvx::kLanguageTextSize);
    const tvx::LanguageRecordBytes again = tvx::EncodeLanguageRecord(record);
    Check(std::equal(again.begin(), again.end(), Data + at));
  }

  const auto file = tvxfuzz::WriteScratch("fuzz.lce", bytes);
  for (const int id : {0, 1, 19, 243, 65535, -1, 70000}) {
    const std::string text = tvx::ReadLanguageText(file, id);
    Check(text.size() <= tvx::kLanguageTextSize);
    Check(Size >= tvx::kLanguageRecordSize || text.empty());
  }
  return 0;
}
