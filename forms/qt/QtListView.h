#pragma once

class QFont;
class QTreeWidget;

namespace tessaline::forms {

class ListView;

// The tree widget that stands for a list, or null before its form is realised.
QTreeWidget* QtTreeOf(const ListView& list);
// The height of a list row in a font: the reach of its glyphs above and below the baseline (as
// Windows measures the font), a clear pixel above and below them, and the grid line.
int QtListRowHeight(const QFont& font);

}  // namespace tessaline::forms
