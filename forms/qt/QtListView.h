#pragma once

class QFontMetrics;
class QTreeWidget;

namespace tessaline::forms {

class ListView;

// The tree widget that stands for a list, or null before its form is realised.
QTreeWidget* QtTreeOf(const ListView& list);
// The height of a list row in a font: the font's height, a pixel above and below the text, and
// the grid line.
int QtListRowHeight(const QFontMetrics& metrics);

}  // namespace tessaline::forms
