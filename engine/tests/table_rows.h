// Rows of the table being built, written in tests as their 13 numbers in
// field order (the text field left out) and their text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/table/drawing_table.h"

namespace tvx::test_rows {

using RowNumbers = std::array<std::int64_t, DrawingColumnCount - 1>;

inline BuiltRow Built(const RowNumbers& numbers, const std::string& text) {
  BuiltRow row;
  for (int c = 0, n = 0; c < DrawingColumnCount; ++c)
    if (static_cast<DrawingColumn>(c) != DrawingColumn::Text)
      row.Numbers[static_cast<std::size_t>(c)] = numbers[static_cast<std::size_t>(n++)];
  row.Text = text;
  return row;
}

}  // namespace tvx::test_rows
