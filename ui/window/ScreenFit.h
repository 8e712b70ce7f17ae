#pragma once
// A top-level window kept within the available area of its screen (the
// screen less its panels and docks), frame and all: never larger, and moved
// back inside when it reaches past an edge.

class QRect;
class QWidget;

namespace quillon {

void fitWithin(QWidget* window, const QRect& area);
// The same for the screen the window is on.
void fitWithinScreen(QWidget* window);

}  // namespace quillon
