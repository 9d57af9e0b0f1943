#pragma once
// Gives a window's controls their object names, by which tests (and anything else that looks a
// control up) find them while the window keeps them private.
#include <QLatin1String>
#include <QObject>

#include <initializer_list>
#include <utility>

namespace tvx {

inline void NameControls(std::initializer_list<std::pair<QObject*, const char*>> controls) {
  for (const auto& [control, name] : controls)
    control->setObjectName(QLatin1String(name));
}

}  // namespace tvx
