#pragma once
// A window's control found by its object name, as a test finds what the user sees; windows keep
// their controls private.
#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace tvx::test {

// Throws when no child of that type has the name, so the test fails there and says which.
template <class T>
T& Child(const QObject& parent, const char* name) {
  T* child = parent.findChild<T*>(QString::fromLatin1(name));
  if (!child)
    throw std::logic_error(std::string("no control named ") + name);
  return *child;
}

}  // namespace tvx::test
