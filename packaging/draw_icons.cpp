// Draws the desktop icons of cvclient and update in the hicolor theme sizes, from the same
// pictures the programs show: the client's splash logo and the update shell's mark.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "update/update_logo.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The splash logo is a disc on fuchsia; outside the disc becomes transparent.
QImage ClientIcon(const QImage& logo, int size) {
    QImage icon = logo.convertToFormat(QImage::Format_ARGB32);
    const QRgb fuchsia = qRgb(255, 0, 255);
    for (int y = 0; y < icon.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
        for (int x = 0; x < icon.width(); ++x)
            if (line[x] == fuchsia) line[x] = qRgba(0, 0, 0, 0);
    }
    return icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: draw_icons SPLASH_LOGO_PNG OUTPUT_DIR\n");
        return 2;
    }
    QImage logo;
    if (!logo.load(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "draw_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    for (const int size : kSizes) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        if (!QDir().mkpath(dir) || !ClientIcon(logo, size).save(dir + "/cvclient.png") ||
            !corvane::update::DrawIcon(size).save(dir + "/corvane-update.png")) {
            std::fprintf(stderr, "draw_icons: cannot write into %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
