#pragma once

#include <QString>

#include <exception>

namespace tvx {

// What an exception caught during a run said, for the run's report: the text
// of a std::exception, or a fixed phrase for anything else. Empty for no exception.
QString DescribeException(std::exception_ptr thrown);

}  // namespace tvx
