/*
 * Checks ProgressText at each unit boundary: 1023 stays in bytes, 1024 switches to KB, 1048575 is
 * still KB, 1048576 is MB, and a negative total shows the received amount alone.
 */
#include "maintenance/update/progress_text.h"

#include <gtest/gtest.h>

namespace tvx::update {
namespace {

TEST(ProgressTextTest, UnitFollowsTheTotal) {
  const struct {
    qint64 received, total;
    const char* text;
  } cases[] = {
      {0, 0, "0 bytes de 0 bytes"},
      {512, 1023, "512 bytes de 1023 bytes"},
      {512, 1024, "0.50 KB de 1.00 KB"},
      {1048575, 1048575, "1024.00 KB de 1024.00 KB"},
      {524288, 1048576, "0.50 MB de 1.00 MB"},
      {1572864, -1, "1.50 MB"},
      {100, -1, "100 bytes"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgressText(c.received, c.total).toStdString(), c.text);
}

}  // namespace
}  // namespace tvx::update
