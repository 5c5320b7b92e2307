/*
 * Draws one picture of the busy animation on a transparent square. The page, a sheet with a folded
 * corner and six lines of text, is the same in every picture. A magnifying glass moves around the
 * page's middle, its position set by the frame number.
 */
#include "audit/scan/BusyPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace quernal {

QPixmap BusyPicture(int frame, int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every coordinate is given on a 32 by 32 grid and scaled by this unit; at size 64 one unit is
    // 2 pixels.
    const double unit = size / 32.0;

    // The page: a sheet with a folded corner and lines of text.
    const QRectF sheet(7 * unit, 4 * unit, 16 * unit, 22 * unit);
    QPainterPath page;
    page.moveTo(sheet.topLeft());
    page.lineTo(sheet.right() - 4 * unit, sheet.top());
    page.lineTo(sheet.right(), sheet.top() + 4 * unit);
    page.lineTo(sheet.bottomRight());
    page.lineTo(sheet.bottomLeft());
    page.closeSubpath();
    painter.setPen(QPen(QColor(90, 90, 90), unit));
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    painter.setPen(QPen(QColor(70, 110, 180), unit * 1.2));
    for (int line = 0; line < 6; ++line) {
        const double y = sheet.top() + (7 + line * 2.8) * unit;
        const double right = sheet.right() - (line % 2 ? 5 : 3) * unit;
        painter.drawLine(QPointF(sheet.left() + 3 * unit, y), QPointF(right, y));
    }

    // The glass, one eighth of a turn further in each picture.
    const double angle = (frame - 1) * std::numbers::pi / 4;
    // The glass centre lies 6 units from (15, 15). Frame 1 has angle 0, giving a centre of (21,
    // 15) units. Frame 3 has angle pi/2, giving (15, 21), below the middle, since y grows
    // downward.
    const QPointF centre(15 * unit + 6 * unit * std::cos(angle), 15 * unit + 6 * unit * std::sin(angle));
    const double radius = 5 * unit;
    // The handle starts near the rim toward the lower right and is drawn before the lens, so the
    // lens outline and its half-transparent fill lie over the handle's end.
    const QPointF handleStart = centre + QPointF(radius * 0.7, radius * 0.7);
    painter.setPen(QPen(QColor(120, 70, 20), 2.6 * unit, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(handleStart, handleStart + QPointF(5 * unit, 5 * unit));
    painter.setPen(QPen(QColor(40, 40, 40), 1.6 * unit));
    painter.setBrush(QColor(170, 210, 255, 150));
    painter.drawEllipse(centre, radius, radius);
    return picture;
}

} // namespace quernal
