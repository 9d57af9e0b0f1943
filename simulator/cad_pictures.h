#pragma once
// The pictures of the CAD tool bar: the three cells (entities, tools, zoom), plain and
// highlighted, and the icons of the five modes. skingen draws them at build time; they are
// compiled into the program as resources.
#include <QImage>
#include <QSize>

namespace tvx::sim {

// The two cell sizes: large screens and small ones.
inline constexpr QSize kLargeCell{39, 30};
inline constexpr QSize kSmallCell{19, 15};

// Image k of the cell list: 0, 1, 2 plain cells, 3, 4, 5 the same highlighted.
QImage CadCellImage(int k, QSize size);

// Mode icons: 0 pan, 1 zoom in, 2 zoom out, 3 zoom drag, 4 zoom window.
inline constexpr int kModeIconCount = 5;
QImage ModeIcon(int k, QSize size);

}  // namespace tvx::sim
