/*
 * Draws the button bevel through the style with caption and icon removed, then paints the glyph
 * and caption itself so that it controls their placement. Each setter stores its value and
 * repaints.
 */
#include "cvclient/forms/bit_button.h"

#include <QIcon>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace corvane::client {
namespace {
constexpr int kSpacing = 4;  // between glyph and caption
}

BitBtn::BitBtn(QWidget* parent) : QPushButton(parent) {}

void BitBtn::SetGlyph(const QPixmap& glyph) {
    glyph_ = glyph;
    update();
}

void BitBtn::SetMargin(int margin) {
    margin_ = margin;
    update();
}

void BitBtn::SetWordWrap(bool on) {
    wordWrap_ = on;
    update();
}

void BitBtn::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    // Cleared so that drawControl paints only the bevel, not Qt's own caption and icon.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, opt);

    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    // Glyph and caption move one pixel down and right while the button is pressed.
    const int shift = isDown() ? 1 : 0;
    const int flags = Qt::AlignVCenter | (wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
    const QSize glyphSize = glyph_.isNull() ? QSize() : glyph_.deviceIndependentSize().toSize();
    const int textWidth = fontMetrics().boundingRect(area, flags, caption).width();

    int glyphLeft;
    if (margin_ >= 0) {
        glyphLeft = margin_;
    } else {
        // Centred mode treats glyph, the 4-pixel gap (only when both glyph and caption exist) and
        // text as one block. Width 100 with a 16-pixel glyph and 40-pixel text puts the glyph at
        // (100 - 60) / 2 = 20.
        const int whole = glyphSize.width() +
                          (glyphSize.isEmpty() || caption.isEmpty() ? 0 : kSpacing) + textWidth;
        glyphLeft = (width() - whole) / 2;
    }
    int textLeft = glyphLeft;
    if (!glyphSize.isEmpty()) {
        QPixmap shown = glyph_;
        // A disabled button shows the style's greyed version of the glyph.
        if (!isEnabled()) shown = style()->generatedIconPixmap(QIcon::Disabled, glyph_, &opt);
        p.drawPixmap(glyphLeft + shift, (height() - glyphSize.height()) / 2 + shift, shown);
        textLeft = glyphLeft + glyphSize.width() + kSpacing;
    }
    QRect textRect(textLeft + shift, area.top() + shift, area.right() - textLeft, area.height());
    // With no glyph and no margin, the caption is centred across the whole contents area.
    if (glyphSize.isEmpty() && margin_ < 0) textRect = area.translated(shift, shift);
    p.drawItemText(textRect,
                   flags | (glyphSize.isEmpty() && margin_ < 0 ? Qt::AlignHCenter : Qt::AlignLeft),
                   palette(), isEnabled(), caption, QPalette::ButtonText);
}

}  // namespace corvane::client
