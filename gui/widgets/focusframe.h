#pragma once

class QPainter;
class QRect;
class QWidget;

// Draws the style's focus frame around rect when widget holds the focus and the window's
// focus last moved by keyboard, for custom-painted widgets whose look has no focused state
// of its own. GUI thread only.
void drawKeyboardFocusFrame(QPainter& painter, const QWidget* widget, const QRect& rect);
