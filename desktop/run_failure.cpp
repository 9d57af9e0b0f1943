/*
 * Rethrows a captured exception to name it: bad_alloc and unknown types get fixed phrases, other
 * std::exceptions their what() text; null gives empty.
 */
#include "desktop/run_failure.h"

#include <new>

namespace tvx {

QString DescribeException(std::exception_ptr thrown) {
  if (!thrown)
    return {};
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return QStringLiteral("out of memory");
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
    return QStringLiteral("an exception of unknown type");
  }
}

}  // namespace tvx
