/*
 * Paints the maker's mark with QPainter. DrawMark scales the ring, the arrow and the dot to any
 * box. DrawLogo puts the mark above the name and a rule on a white 64 x 48 image, then reduces it
 * to the sixteen-colour palette. DrawIcon draws the mark alone, antialiased on transparency, and
 * MakeWindowIcon collects it at two sizes.
 */
#include "update/update_logo.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace corvane::update {
namespace {

// The standard sixteen VGA colours.
const QList<QRgb> kPalette = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

const QColor kNavy(0, 0, 128);
const QColor kTeal(0, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

// Ring with a dot on its orbit and an arrow rising through it, inside box.
void DrawMark(QPainter& p, const QRectF& box) {
    // All measures are sixteenths of the box width. For the logo's 28-pixel box a unit is 1.75, so
    // the ring's radius is 14 - 2.45 = 11.55 with a pen 3.85 wide.
    const qreal unit = box.width() / 16.0;
    const QPointF c = box.center();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kTeal, unit * 2.2));
    p.drawEllipse(c, box.width() / 2 - unit * 1.4, box.height() / 2 - unit * 1.4);

    QPainterPath arrow;
    arrow.moveTo(c.x(), box.top() + unit * 2.5);
    arrow.lineTo(c.x() + unit * 4, c.y());
    arrow.lineTo(c.x() + unit * 1.5, c.y());
    arrow.lineTo(c.x() + unit * 1.5, box.bottom() - unit * 3);
    arrow.lineTo(c.x() - unit * 1.5, box.bottom() - unit * 3);
    arrow.lineTo(c.x() - unit * 1.5, c.y());
    arrow.lineTo(c.x() - unit * 4, c.y());
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawPath(arrow);

    p.setBrush(kYellow);
    p.setPen(QPen(kNavy, unit * 0.6));
    p.drawEllipse(QPointF(box.right() - unit * 3, box.top() + unit * 3.5), unit * 1.8, unit * 1.8);
}

}  // namespace

QImage DrawLogo() {
    QImage image(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // A 28-pixel box starting at x 18 leaves 18 pixels on each side of the 64-pixel width,
        // which centres the mark.
        DrawMark(p, QRectF(18, 1, 28, 28));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        font.setBold(true);
        // Without antialiasing the text holds only the pen colour, so the palette reduction below
        // meets no in-between shades.
        font.setStyleStrategy(QFont::NoAntialias);
        p.setFont(font);
        p.setPen(kNavy);
        p.drawText(QRect(0, 31, kLogoWidth, 14), Qt::AlignCenter, QStringLiteral("ORVEX"));
        p.fillRect(QRect(6, 45, kLogoWidth - 12, 2), kTeal);
    }
    return image.convertToFormat(QImage::Format_Indexed8, kPalette,
                                 Qt::ThresholdDither | Qt::AvoidDither);
}

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawMark(p, QRectF(0, 0, size, size));
    p.end();
    return image;
}

QIcon MakeWindowIcon() {
    QIcon icon;
    for (const int size : {16, 32}) icon.addPixmap(QPixmap::fromImage(DrawIcon(size)));
    return icon;
}

}  // namespace corvane::update
