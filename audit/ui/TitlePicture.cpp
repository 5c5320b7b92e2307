/*
 * Paints the title picture and the program icon from the same drawing. DrawCalendarLeaf draws on a
 * 64-unit grid scaled to the box it is given. That lets the same leaf serve a widget of any height
 * and icon pixmaps from 16 to 128 pixels.
 */
#include "audit/ui/TitlePicture.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quernal {

namespace {

void DrawCalendarLeaf(QPainter& painter, const QRectF& box)
{
    // Only the box width sets the scale: a 32-pixel box gives a unit of 0.5, so the 52-unit leaf
    // comes out 26 pixels wide.
    const qreal unit = box.width() / 64.0;
    // save and restore keep the translation, scale, pen and font changes out of the caller's
    // painter.
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(unit, unit);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawRoundedRect(QRectF(6, 10, 52, 48), 6, 6);
    painter.setBrush(QColor(192, 0, 0));
    painter.drawRoundedRect(QRectF(6, 10, 52, 14), 6, 6);
    // A plain rectangle over the band's lower part squares off its bottom corners where it meets
    // the white leaf.
    painter.drawRect(QRectF(6, 18, 52, 6));
    painter.setBrush(QColor(60, 60, 60));
    painter.drawRoundedRect(QRectF(17, 5, 5, 11), 2, 2);
    painter.drawRoundedRect(QRectF(42, 5, 5, 11), 2, 2);
    QFont font("Sans");
    font.setBold(true);
    font.setPixelSize(17);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(QRectF(6, 25, 52, 22), Qt::AlignCenter, "2000");
    QPen check(QColor(0, 150, 60), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(check);
    painter.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(22, 50);
    tick.lineTo(29, 55);
    tick.lineTo(43, 44);
    painter.drawPath(tick);
    painter.restore();
}

} // namespace

TitlePicture::TitlePicture(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("Picture1");
    setMinimumSize(200, 150);
}

void TitlePicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient field(rect().topLeft(), rect().bottomLeft());
    field.setColorAt(0, QColor(0, 0, 96));
    field.setColorAt(1, QColor(0, 40, 150));
    painter.fillRect(rect(), field);

    // Every size follows the height. At the minimum of 150 pixels the leaf is 51 pixels with its
    // top at 15, and the name's band runs from 72 to 96.
    const qreal leaf = height() * 0.34;
    DrawCalendarLeaf(painter, QRectF((width() - leaf) / 2, height() * 0.10, leaf, leaf));

    QFont name = font();
    name.setBold(true);
    name.setPixelSize(static_cast<int>(height() * 0.11));
    painter.setFont(name);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, height() * 0.48, width(), height() * 0.16), Qt::AlignCenter, "TQX 2000");
    QFont sub = font();
    sub.setPixelSize(static_cast<int>(height() * 0.06));
    painter.setFont(sub);
    painter.setPen(QColor(200, 210, 255));
    painter.drawText(QRectF(0, height() * 0.63, width(), height() * 0.09), Qt::AlignCenter, "PC Audit");
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        // The transparent fill keeps the pixmap clear outside the leaf's rounded corners.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        DrawCalendarLeaf(painter, QRectF(0, 0, size, size));
        // Painting is ended before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace quernal
