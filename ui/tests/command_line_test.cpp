// What a window program checks of its command line before it makes the application object:
// everything but the options Qt's application object takes for itself.
#include "ui/command_line.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

TEST(WithoutQtOptions, TakesQtsOptionsWithTheirValuesAndKeepsTheRest) {
  const struct {
    QStringList arguments;
    QStringList kept;
  } cases[] = {
      {{"tvxsim", "Ann", "/home/ann", "0", "plan.dxf"},
       {"tvxsim", "Ann", "/home/ann", "0", "plan.dxf"}},
      {{"tvxsim", "-platform", "offscreen", "Ann"}, {"tvxsim", "Ann"}},
      {{"tvxsim", "--platform", "offscreen", "Ann"}, {"tvxsim", "Ann"}},
      {{"tvxdesk", "-style=fusion", "-reverse", "plan.dxf", "--widgetcount"},
       {"tvxdesk", "plan.dxf"}},
      {{"tvxdesk", "plan.dxf", "-display", ":1", "-qwindowtitle", "Plans"},
       {"tvxdesk", "plan.dxf"}},
      {{"tvxdesk", "-stylesheet", "a.qss", "-qmljsdebugger=port:1234"}, {"tvxdesk"}},
      // Not Qt's: checked by the program.
      {{"tvxdesk", "-platforms", "--no-such-option", "-x", "-", "--"},
       {"tvxdesk", "-platforms", "--no-such-option", "-x", "-", "--"}},
      // Qt takes the word after its option, and nothing when the option stands last.
      {{"tvxdesk", "offscreen", "-platform"}, {"tvxdesk", "offscreen"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    EXPECT_EQ(WithoutQtOptions(c.arguments), c.kept);
  }
}

}  // namespace
}  // namespace tvx
