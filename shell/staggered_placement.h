#pragma once

class QWidget;

// Windows that open staggered (the main window, the folder windows): each new one goes below and to the right
// of the last one placed that is still shown, and back to the top-left corner of the screen's free area when
// the next step would take it off that area. Called once, when the window is built and before it is shown.
namespace staggered {

// How far each window moves from the previous one, right and down, in pixels.
inline constexpr int kStep = 22;

void place(QWidget &window);

} // namespace staggered
