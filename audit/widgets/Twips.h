#pragma once

#include <QRect>

class QScreen;
class QWidget;

namespace quernal {

// The window layouts are given in twips: 1440 to the inch, at the screen's logical DPI.
inline constexpr double kTwipsPerInch = 1440.0;

int TwipsToPixels(int twips, double logicalDpi);
int PixelsToTwips(int pixels, double logicalDpi);

// On the screen that shows the widget (the primary screen while it has none).
int TwipsToPixelsX(int twips, const QWidget* widget = nullptr);
int TwipsToPixelsY(int twips, const QWidget* widget = nullptr);
QRect TwipsRect(int left, int top, int width, int height, const QWidget* widget = nullptr);
// Places a control as the layout gives it: left, top, width and height in twips.
void PlaceInTwips(QWidget& control, int left, int top, int width, int height);

// Moves a window to the middle of an area of a screen (the screen's whole area, or the part
// free of panels); nothing happens without a screen.
enum class ScreenArea { Whole, Available };
void CentreOnScreen(QWidget& window, const QScreen* screen, ScreenArea area);

} // namespace quernal
