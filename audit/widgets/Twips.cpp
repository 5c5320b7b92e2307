/*
 * Converts twip layouts (1440 to the inch) to pixels at the logical DPI of the screen that shows a
 * widget, with separate X and Y resolutions, and places or centres widgets using the results. Each
 * conversion rounds to the nearest whole pixel or twip.
 */
#include "audit/widgets/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace quernal {

namespace {

const QScreen* ScreenOf(const QWidget* widget)
{
    if (widget && widget->screen())
        return widget->screen();
    // Falls back to the primary screen while the widget has no screen or none is given.
    return QGuiApplication::primaryScreen();
}

double DpiX(const QWidget* widget)
{
    const QScreen* screen = ScreenOf(widget);
    // 96 DPI is used when there is no screen at all.
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double DpiY(const QWidget* widget)
{
    const QScreen* screen = ScreenOf(widget);
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

int TwipsToPixels(int twips, double logicalDpi)
{
    // Example: 720 twips at 120 DPI give 60 pixels, and 1 twip at 96 DPI gives 0.0667, which
    // rounds to 0.
    return static_cast<int>(std::lround(twips * logicalDpi / kTwipsPerInch));
}

int PixelsToTwips(int pixels, double logicalDpi)
{
    // Example: 15 pixels at 96 DPI give 225 twips.
    return static_cast<int>(std::lround(pixels * kTwipsPerInch / logicalDpi));
}

int TwipsToPixelsX(int twips, const QWidget* widget)
{
    return TwipsToPixels(twips, DpiX(widget));
}

int TwipsToPixelsY(int twips, const QWidget* widget)
{
    return TwipsToPixels(twips, DpiY(widget));
}

QRect TwipsRect(int left, int top, int width, int height, const QWidget* widget)
{
    return QRect(TwipsToPixelsX(left, widget), TwipsToPixelsY(top, widget), TwipsToPixelsX(width, widget),
                 TwipsToPixelsY(height, widget));
}

void PlaceInTwips(QWidget& control, int left, int top, int width, int height)
{
    control.setGeometry(TwipsRect(left, top, width, height, &control));
}

void CentreOnScreen(QWidget& window, const QScreen* screen, ScreenArea area)
{
    if (!screen)
        return;
    const QRect free = area == ScreenArea::Whole ? screen->geometry() : screen->availableGeometry();
    // Example: an 800x600 window in a free area of 1920x1040 at (0,0) moves to (560, 220); an odd
    // remainder is truncated by the integer division.
    window.move(free.left() + (free.width() - window.width()) / 2, free.top() + (free.height() - window.height()) / 2);
}

} // namespace quernal
