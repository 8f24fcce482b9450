#pragma once

class QTreeWidget;

namespace tessaline::forms {

class ListView;

// The tree widget that stands for a list, or null before its form is realised.
QTreeWidget* QtTreeOf(const ListView& list);

}  // namespace tessaline::forms
