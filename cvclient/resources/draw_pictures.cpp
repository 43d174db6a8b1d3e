// Draws the client's pictures at build time: the button glyphs (ImageList3, 32 x 32), the menu
// and button pictures (ImageList2, 16 x 16), the tree's folders (ImageList1), the 16-colour
// backdrop "BG" and the splash logo, plus the resource list that rcc compiles into the program.
// Usage: draw_pictures OUTPUT_DIR
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTextStream>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Painter = std::function<void(QPainter&)>;

// Shared colours; several pictures outline a shape with a darker() shade of its own fill, so
// changing one of these recolours both the fill and its border.
const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 245);
const QColor kGreen(20, 140, 40);
const QColor kBlue(30, 80, 190);
const QColor kRed(200, 30, 30);
const QColor kGold(210, 160, 30);

// Renders one picture into a transparent size × size ARGB image. The painter is scaled so that
// paint always works in 32 units: at 16 px one unit is half a pixel, and the centre (16, 16) lands
// at pixel 8. The painter is ended before the image is returned.
QImage Draw(int size, const Painter& paint) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Every picture is drawn on a 32-unit grid.
    p.scale(size / 32.0, size / 32.0);
    paint(p);
    p.end();
    return img;
}

// Draws a sheet in r with its top-right corner cut off by 6 units. Grey rules follow, 4 units
// apart, starting 8 below the top, ending more than 3 above the bottom and inset 3 from each side.
// For the 3..27 sheet of button 3 the rules fall at y 11, 15, 19 and 23.
void Page(QPainter& p, QRectF r) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    QPolygonF sheet;
    sheet << r.topLeft() << QPointF(r.right() - 6, r.top()) << QPointF(r.right(), r.top() + 6)
          << r.bottomRight() << r.bottomLeft();
    p.drawPolygon(sheet);
    p.setPen(QPen(QColor(120, 120, 130), 1.2));
    for (double y = r.top() + 8; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// A thick arrow from a to b.
void Arrow(QPainter& p, QPointF a, QPointF b, QColor c, double width = 5) {
    // (ux, uy) is the unit direction from a to b, and (-uy, ux) is its perpendicular. The polygon
    // runs up one side of the shaft to the head's base, out to a barb, to the tip b, out to the
    // other barb and back down the shaft. The head is 1.9 widths long and its barbs reach 0.9 of
    // that from the axis, so width 5 gives a 9.5-long head about 17 units across on a 5-unit
    // shaft.
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len;
    const double head = width * 1.9;
    const QPointF base(b.x() - ux * head, b.y() - uy * head);
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(c);
    QPolygonF shape;
    const double hw = width / 2;
    shape << QPointF(a.x() - uy * hw, a.y() + ux * hw)
          << QPointF(base.x() - uy * hw, base.y() + ux * hw)
          << QPointF(base.x() - uy * head * 0.9, base.y() + ux * head * 0.9) << b
          << QPointF(base.x() + uy * head * 0.9, base.y() - ux * head * 0.9)
          << QPointF(base.x() + uy * hw, base.y() - ux * hw)
          << QPointF(a.x() + uy * hw, a.y() - ux * hw);
    p.drawPolygon(shape);
}

// A shell whose bottom edge is inset 12% of the width on each side. It has five gold pins at a
// third of the height and four at about two thirds, the lower row shifted half a step so it sits
// between the upper pins. Pins are 1.5 × width/9 apart: for the 28-wide shell of button 0 that is
// about 4.7 units, with the first pin at x ≈ 6.7.
void Connector(QPainter& p, QRectF r) {
    QPolygonF shell;
    shell << r.topLeft() << r.topRight() << QPointF(r.right() - r.width() * 0.12, r.bottom())
          << QPointF(r.left() + r.width() * 0.12, r.bottom());
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(170, 175, 185));
    p.drawPolygon(shell);
    p.setBrush(kGold);
    p.setPen(Qt::NoPen);
    const double pin = r.width() / 9;
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(r.left() + pin * (1.5 + i * 1.5), r.top() + r.height() * 0.33),
                      pin * 0.45, pin * 0.45);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(r.left() + pin * (2.25 + i * 1.5), r.top() + r.height() * 0.68),
                      pin * 0.45, pin * 0.45);
}

// Uses fixed coordinates in the 32-unit grid. The back outline has a tab rising from (12, 8) to
// (15, 11). The open variant adds a lighter front flap, spanning x 7..31 at its top and 3..27 at
// its bottom.
void Folder(QPainter& p, bool open) {
    p.setPen(QPen(QColor(140, 100, 20), 1.5));
    p.setBrush(QColor(240, 200, 90));
    QPolygonF back;
    back << QPointF(3, 8) << QPointF(12, 8) << QPointF(15, 11) << QPointF(29, 11) << QPointF(29, 26)
         << QPointF(3, 26);
    p.drawPolygon(back);
    if (open) {
        p.setBrush(QColor(250, 220, 120));
        QPolygonF front;
        front << QPointF(7, 15) << QPointF(31, 15) << QPointF(27, 26) << QPointF(3, 26);
        p.drawPolygon(front);
    }
}

// The locked shackle is an upper half-arc over x 9..23, with both legs reaching y 15 inside the
// body, which starts at 14. Unlocked, the arc moves 6 right and 2 up, and its right leg at x 29
// stops at y 12 beside the body, so the shackle reads as lifted. Qt arc angles are in sixteenths
// of a degree, hence 180 * 16.
void Padlock(QPainter& p, bool locked) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(110, 110, 120), 3.5));
    if (locked)
        p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
    else
        p.drawArc(QRectF(15, 1, 14, 16), 0, 180 * 16);
    p.drawLine(QPointF(locked ? 9 : 15, 11), QPointF(locked ? 9 : 15, 15));
    if (locked)
        p.drawLine(QPointF(23, 11), QPointF(23, 15));
    else
        p.drawLine(QPointF(29, 9), QPointF(29, 12));
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(locked ? kGold : QColor(120, 200, 120));
    p.drawRoundedRect(QRectF(5, 14, 22, 16), 2, 2);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(16, 21), 2.2, 2.2);
    p.drawRect(QRectF(15.2, 21, 1.6, 5));
}

// Draws a radius-10 circle around (16, 16) from 100° sweeping 280° anticlockwise, which leaves an
// 80° gap at the upper right. The arc therefore starts near (14.3, 6.2), where the triangle sits
// pointing right across the gap. FlatCap keeps the 5-wide stroke from running past the arc's ends.
void Refresh(QPainter& p, QColor c) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 5, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(QRectF(6, 6, 20, 20), 100 * 16, 280 * 16);
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(c);
    QPolygonF head;
    head << QPointF(13, 1) << QPointF(21, 6.5) << QPointF(13, 12);
    p.drawPolygon(head);
}

// ImageList3: the 32 x 32 button glyphs, in index order.
std::vector<Painter> ButtonGlyphs() {
    // Each picture's position is its file number: SaveAll writes entry i as glyphs/i.png.
    // Inserting or reordering entries therefore changes the file that every later index refers to.
    return {
        // 0: open the port
        [](QPainter& p) {
            // The cable is drawn first, so the connector painted after it covers the cable's upper
            // end.
            p.setPen(QPen(kInk, 3));
            p.drawLine(QPointF(16, 20), QPointF(16, 31));
            Connector(p, QRectF(2, 4, 28, 16));
        },
        // 1: establish the connection
        [](QPainter& p) {
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(QColor(200, 215, 235));
            p.drawRect(QRectF(1, 3, 9, 14));
            p.drawRect(QRectF(22, 15, 9, 14));
            Arrow(p, QPointF(11, 9), QPointF(31, 9), kGreen, 4.5);
            Arrow(p, QPointF(21, 23), QPointF(1, 23), kBlue, 4.5);
        },
        // 2: stop the server
        [](QPainter& p) {
            QPolygonF oct;
            // Vertices at 22.5° + 45° × i put flat edges at the top, bottom, left and right.
            // Radius 14.5 about (16, 16) keeps the octagon inside the 32-unit square.
            for (int i = 0; i < 8; ++i) {
                const double a = (22.5 + 45 * i) * M_PI / 180;
                oct << QPointF(16 + 14.5 * std::cos(a), 16 + 14.5 * std::sin(a));
            }
            p.setPen(QPen(kRed.darker(150), 1.5));
            p.setBrush(kRed);
            p.drawPolygon(oct);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(7, 13.5, 18, 5));
        },
        // 3: copy to the remote PC
        [](QPainter& p) {
            // The page sits left and the arrow points right; the next glyph mirrors both.
            Page(p, QRectF(2, 3, 17, 24));
            Arrow(p, QPointF(12, 20), QPointF(31, 20), kGreen, 6);
        },
        // 4: copy from the remote PC
        [](QPainter& p) {
            Page(p, QRectF(13, 3, 17, 24));
            Arrow(p, QPointF(22, 20), QPointF(1, 20), kBlue, 6);
        },
        // 5: refresh the list
        [](QPainter& p) { Refresh(p, kGreen); },
    };
}

// ImageList2: the 16 x 16 pictures of menus and small buttons, in index order.
std::vector<Painter> MenuPictures() {
    // Drawn at 16 px, so each unit is half a pixel and a 1.2-unit rule comes out 0.6 px wide. As
    // with the glyphs, each position gives the file name pictures/i.png.
    return {
        // 0: create
        [](QPainter& p) {
            Folder(p, false);
            // A green plus centred at (22, 8), over the closed folder's upper right.
            p.setPen(QPen(kGreen, 4));
            p.drawLine(QPointF(22, 2), QPointF(22, 14));
            p.drawLine(QPointF(16, 8), QPointF(28, 8));
        },
        // 1: delete
        [](QPainter& p) {
            p.setPen(QPen(kRed, 6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6, 6), QPointF(26, 26));
            p.drawLine(QPointF(26, 6), QPointF(6, 26));
        },
        // 2: copy
        [](QPainter& p) {
            // The second page is painted after the first, so it appears in front.
            Page(p, QRectF(3, 2, 16, 21));
            Page(p, QRectF(13, 9, 16, 21));
        },
        // 3: cut
        [](QPainter& p) {
            // Grey blades cross near (16, 13); the red rings, drawn without fill, form the
            // handles.
            p.setPen(QPen(QColor(110, 110, 120), 3));
            p.drawLine(QPointF(9, 2), QPointF(21, 21));
            p.drawLine(QPointF(23, 2), QPointF(11, 21));
            p.setPen(QPen(kRed, 3));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(9, 25), 5, 5);
            p.drawEllipse(QPointF(23, 25), 5, 5);
        },
        // 4: run
        [](QPainter& p) {
            p.setPen(QPen(kGreen.darker(150), 1.5));
            p.setBrush(kGreen);
            QPolygonF tri;
            tri << QPointF(7, 3) << QPointF(28, 16) << QPointF(7, 29);
            p.drawPolygon(tri);
        },
        // 5: open the port
        [](QPainter& p) { Connector(p, QRectF(1, 7, 30, 18)); },
        // 6: paste
        [](QPainter& p) {
            p.setPen(QPen(kInk, 1.5));
            // A brown board, then a grey clip over its top edge, then a page overlapping the lower
            // right.
            p.setBrush(QColor(190, 140, 80));
            p.drawRoundedRect(QRectF(3, 4, 22, 26), 2, 2);
            p.setBrush(QColor(170, 175, 185));
            p.drawRect(QRectF(9, 1, 10, 6));
            Page(p, QRectF(13, 11, 17, 20));
        },
        // 7: echo test
        [](QPainter& p) {
            Arrow(p, QPointF(2, 10), QPointF(28, 10), kBlue, 4.5);
            Arrow(p, QPointF(30, 22), QPointF(4, 22), kGreen, 4.5);
        },
        // 8: update the server file
        [](QPainter& p) {
            // The arrow ends at y 20, the top edge of the box it points into.
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(QColor(170, 175, 185));
            p.drawRect(QRectF(2, 20, 28, 10));
            p.setBrush(kGreen);
            p.drawEllipse(QPointF(25, 25), 2, 2);
            Arrow(p, QPointF(16, 1), QPointF(16, 20), kBlue, 7);
        },
        // 9: a list of lines (error log, attributes)
        [](QPainter& p) { Page(p, QRectF(5, 1, 22, 30)); },
        // 10: set the protection
        [](QPainter& p) { Padlock(p, true); },
        // 11: key
        [](QPainter& p) {
            p.setPen(QPen(kGold.darker(150), 1.5));
            p.setBrush(kGold);
            // A ring, a shaft and one bit, then a white hole set slightly left of the ring's
            // centre.
            p.drawEllipse(QPointF(9, 16), 7, 7);
            p.drawRect(QRectF(15, 14, 15, 4));
            p.drawRect(QRectF(24, 18, 3, 5));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(8, 16), 2.5, 2.5);
        },
        // 12: remove the protection
        [](QPainter& p) { Padlock(p, false); },
    };
}

// The About window's close button.
void CloseGlyph(QPainter& p) {
    // A door with a gold knob and a red arrow leading out to the right.
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(150, 110, 60));
    p.drawRect(QRectF(8, 2, 16, 28));
    p.setBrush(kGold);
    p.drawEllipse(QPointF(20, 17), 1.8, 1.8);
    Arrow(p, QPointF(14, 16), QPointF(31, 16), kRed, 4);
}

// The 16-colour backdrop: a cool grey-blue field with faint board traces, ordered-dithered.
struct Rgb {
    // Colours are kept here as r, g, b. WriteBackdrop emits them as b, g, r plus a zero byte, the
    // order a BMP colour table uses.
    uint8_t r, g, b;
};
// Entries 2 to 10 form a ramp ordered dark to light, so a higher field index is a lighter pixel.
// The drawing puts traces in 11, and pads in 13 with 14 at their centre.
constexpr std::array<Rgb, 16> kBgPalette = {{
    {0, 0, 0},
    {128, 128, 128},
    {146, 158, 178},
    {158, 170, 189},
    {170, 181, 199},
    {181, 191, 207},
    {191, 200, 214},
    {200, 208, 220},
    {208, 215, 226},
    {216, 222, 231},
    {224, 229, 236},
    {118, 140, 180},
    {96, 120, 165},
    {205, 190, 140},
    {170, 150, 100},
    {255, 255, 255},
}};

// Grey ramp entries 2..10 carry the field; the rest are traces and pads.
int FieldIndex(double shade, int x, int y) {
    // Ordered dithering with a 4 × 4 Bayer matrix spreads shade over the 9 ramp steps. A threshold
    // from -15/32 to +15/32, picked by the pixel's position modulo 4, is added before rounding.
    // Shade 0.5625 gives level 4 + (k + 0.5)/16, which rounds up only for the 8 cells with k ≥ 8,
    // so half the pixels take index 7 and half index 6. The clamp keeps any shade outside 0..1 on
    // index 2 or 10.
    static constexpr int kBayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const double level = shade * 8.0 + (kBayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
    int step = int(std::floor(level + 0.5));
    if (step < 0) step = 0;
    if (step > 8) step = 8;
    return 2 + step;
}

// Stores one palette index per byte, 512 × 512, top row first. The field is lightest around (150,
// 120) and darkens with distance and toward the bottom. Near (150, 120) the shade is about 0.93,
// mostly index 9 or 10, while the bottom-right corner comes to about 0.38, mostly index 5.
std::vector<uint8_t> BackdropIndices() {
    constexpr int kSide = 512;
    std::vector<uint8_t> px(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double d = std::hypot(x - 150.0, y - 120.0) / 620.0;
            const double shade = 0.95 - 0.55 * d - 0.1 * (double(y) / kSide);
            px[size_t(y) * kSide + size_t(x)] = uint8_t(FieldIndex(shade, x, y));
        }
    // Writes only inside the image, so traces and pads that run past an edge are cut off.
    auto put = [&](int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < kSide && y < kSide) px[size_t(y) * kSide + size_t(x)] = c;
    };
    // Traces: horizontal runs with one diagonal step, ending in a pad.
    for (int t = 0; t < 14; ++t) {
        // Trace t starts at a staggered x, 35 rows below the one before. It runs right for run1
        // pixels, steps 24 pixels down-right, then runs right for run2 more, leaving x and y at
        // its end. For t = 13 it goes from (81, 485) to (417, 509), so its pad's bottom rows fall
        // past row 511 and put drops them.
        int x = 20 + (t * 97) % 300, y = 30 + t * 35;
        const int run1 = 60 + (t * 53) % 120, run2 = 40 + (t * 31) % 140;
        for (int i = 0; i < run1; ++i) put(x++, y, 11);
        for (int i = 0; i < 24; ++i) put(x++, y++, 11);
        for (int i = 0; i < run2; ++i) put(x++, y, 11);
        // The pad is a radius-4 disc in colour 13, with its inner radius-2 part in 14.
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                if (dx * dx + dy * dy <= 16) put(x + dx, y + dy, dx * dx + dy * dy <= 4 ? 14 : 13);
    }
    return px;
}

// Appends the low bytes of v, least significant first: 2835 written as 4 bytes gives 0x13, 0x0B,
// 0, 0.
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

bool WriteBackdrop(const QString& path) {
    // Two 4-bit pixels per byte make each row 256 bytes, already a multiple of 4, so no row
    // padding is needed and the data takes 256 × 512 = 131072 bytes. The data starts at byte 118,
    // after the 14-byte file header, the 40-byte info header and 16 four-byte colours.
    constexpr uint32_t kSide = 512, kRow = kSide / 2, kPixels = kRow * kSide;
    constexpr uint32_t kOffset = 14 + 40 + 16 * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // File header: the total size 118 + 131072, four reserved zero bytes, then the offset of the
    // pixel data.
    PutLe(out, kOffset + kPixels, 4);
    PutLe(out, 0, 4);
    PutLe(out, kOffset, 4);
    // Info header: its own size 40, then width and height, the height positive so rows are stored
    // bottom-up, then one plane.
    PutLe(out, 40, 4);
    PutLe(out, kSide, 4);
    PutLe(out, kSide, 4);
    PutLe(out, 1, 2);
    PutLe(out, 4, 2);  // 4 bits per pixel: 16 colours
    // No compression, then the data size, 2835 pixels per metre (about 72 dpi) on both axes, and
    // 16 colours used, all of them important.
    PutLe(out, 0, 4);
    PutLe(out, kPixels, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 16, 4);
    PutLe(out, 16, 4);
    for (const Rgb& c : kBgPalette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    const std::vector<uint8_t> px = BackdropIndices();
    // Each byte holds two neighbouring pixels, the left one in the high nibble. x + 1 stays in
    // range because the side is even.
    for (int y = int(kSide) - 1; y >= 0; --y)  // bottom-up rows
        for (uint32_t x = 0; x < kSide; x += 2)
            out.push_back(uint8_t(px[size_t(y) * kSide + x] << 4 | px[size_t(y) * kSide + x + 1]));
    // Returns true only if the file opens and every byte is written.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char*>(out.data()),
                                                   qint64(out.size())) == qint64(out.size());
}

// The splash logo: a disc with a board and a serial line, fuchsia outside the disc.
QImage Logo() {
    // The image has no alpha channel, so everything outside the disc keeps the fuchsia fill.
    QImage img(512, 512, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    QPainter p(&img);
    // No antialiasing on the disc's edge: every pixel is either fuchsia or the logo.
    QRadialGradient disc(QPointF(200, 180), 360);
    disc.setColorAt(0, QColor(70, 110, 190));
    disc.setColorAt(1, QColor(15, 30, 80));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QPointF(256, 256), 250, 250);
    // Antialiasing begins only here. Every later shape lies well inside the disc's radius of 250,
    // so its smoothed edges blend with the disc and never with the fuchsia.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(230, 235, 245), 18));
    p.setBrush(Qt::NoBrush);
    // A radius-200 ring from 40° sweeping 280°, which leaves an 80° gap on the right where the
    // serial line runs out.
    p.drawArc(QRectF(56, 56, 400, 400), 40 * 16, 280 * 16);
    // The board.
    QLinearGradient board(QPointF(150, 170), QPointF(360, 340));
    board.setColorAt(0, QColor(40, 130, 70));
    board.setColorAt(1, QColor(20, 80, 40));
    p.setPen(QPen(QColor(10, 40, 20), 4));
    p.setBrush(board);
    p.drawRoundedRect(QRectF(150, 170, 212, 170), 10, 10);
    p.setBrush(QColor(30, 30, 35));
    p.setPen(QPen(QColor(200, 200, 200), 2));
    p.drawRect(QRectF(205, 210, 100, 90));
    p.setPen(QPen(QColor(220, 190, 80), 5));
    // Six pins 16 units apart, from x 215 to 295, above and below the chip.
    for (int i = 0; i < 6; ++i) {
        p.drawLine(QPointF(215 + i * 16, 210), QPointF(215 + i * 16, 190));
        p.drawLine(QPointF(215 + i * 16, 300), QPointF(215 + i * 16, 320));
    }
    // The serial line leaving the board, with its bits.
    p.setPen(QPen(QColor(240, 240, 250), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath wave;
    wave.moveTo(362, 255);
    // Each bit is a 14-unit step, high at y 235 for 1 and low at y 275 for 0, with a vertical edge
    // at its start. Starting from x 370, the seven bits end at x 468.
    const int bits[] = {1, 0, 1, 1, 0, 0, 1};
    double x = 370;
    for (int b : bits) {
        const double y = b ? 235 : 275;
        wave.lineTo(x, y);
        wave.lineTo(x + 14, y);
        x += 14;
    }
    p.drawPath(wave);
    p.end();
    return img;
}

// Renders painters[i] as prefix/i.png in dir, and lists it in the resource file only once it is
// saved. The first failed save stops the loop and returns false, so only the earlier pictures are
// listed.
bool SaveAll(const std::vector<Painter>& painters, int size, const QString& dir,
             const QString& prefix, QTextStream& qrc) {
    for (size_t i = 0; i < painters.size(); ++i) {
        const QString name = QStringLiteral("%1/%2.png").arg(prefix).arg(i);
        if (!Draw(size, painters[i]).save(dir + "/" + name)) return false;
        qrc << "    <file>" << name << "</file>\n";
    }
    return true;
}

}  // namespace

// Exit status 2 means wrong usage; 1 means a directory, file or picture could not be written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures OUTPUT_DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // The three subdirectories must exist before anything is saved into them.
    for (const char* sub : {"glyphs", "pictures", "tree"})
        if (!QDir().mkpath(dir + "/" + sub)) return 1;
    QFile qrcFile(dir + "/pictures.qrc");
    if (!qrcFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    QTextStream qrc(&qrcFile);
    qrc << "<RCC>\n  <qresource prefix=\"/\">\n";
    // Tree picture 0 is the closed folder and 1 the open one.
    const std::vector<Painter> tree = {[](QPainter& p) { Folder(p, false); },
                                       [](QPainter& p) { Folder(p, true); }};
    // && stops at the first failure, so later sets are neither drawn nor listed.
    bool ok = SaveAll(ButtonGlyphs(), 32, dir, "glyphs", qrc) &&
              SaveAll(MenuPictures(), 16, dir, "pictures", qrc) &&
              SaveAll(tree, 16, dir, "tree", qrc);
    ok = ok && Draw(16, CloseGlyph).save(dir + "/close.png") && WriteBackdrop(dir + "/bg.bmp") &&
         Logo().save(dir + "/logo.png");
    // These lines are written whatever the outcome, so the resource list is closed off even when a
    // picture failed. The alias lets the program open the backdrop as :/BG.
    qrc << "    <file>close.png</file>\n    <file alias=\"BG\">bg.bmp</file>\n    "
           "<file>logo.png</file>\n";
    qrc << "  </qresource>\n</RCC>\n";
    if (!ok) {
        std::fprintf(stderr, "draw_pictures: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
