/*
 * Shows a splash window driven by a single QTimer whose every tick calls the step that handler_
 * points at. Start arms WaitForShow on a 1 ms interval. WaitForShow hides the main window, shapes,
 * centres and shows the splash, then switches to WaitForClose with a one-second interval.
 * WaitForClose stops the timer and brings the main window back. FormCreate sizes the window to its
 * two labels and should run before Start.
 */
#include "cvclient/forms/splash_window.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QTimer>

#include "cvclient/forms/image_list.h"
#include "cvclient/forms/main_window.h"

namespace corvane::client {
namespace {

// The timer gets this interval once the splash is shown, so the splash stays up for one tick of
// it.
constexpr int kDisplayMs = 1000;  // SplashMode 2
// Only this exact opaque colour is keyed; matching pixels become 0, fully transparent.
constexpr QRgb kKeyColour = 0xFFFF00FF;

// The logo at the given size with its fuchsia pixels made transparent.
QImage KeyedLogo(int side) {
    QImage logo(QString::fromLatin1(kLogoResource));
    // Nearest-pixel scaling keeps the key colour exact at the edges.
    logo = logo.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation)
               .convertToFormat(QImage::Format_ARGB32);
    // The comparison is exact, which works because the image was converted to ARGB32 first.
    for (int y = 0; y < logo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(logo.scanLine(y));
        for (int x = 0; x < logo.width(); ++x)
            if (line[x] == kKeyColour) line[x] = 0;
    }
    return logo;
}

}  // namespace

TFpr::TFpr(TForm1& main)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), main_(main) {
    setObjectName(QStringLiteral("Fpr"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 305, 305);
    Image1->setScaledContents(true);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 304, 305, 25);
    Image2->setAutoFillBackground(true);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &TFpr::Timer1Timer);
}

void TFpr::FormCreate() {
    // 305 + 25 gives a 305×330 window; Image2 starts at y=304, so it overlaps the logo by one
    // pixel.
    resize(Image1->width(), Image1->height() + Image2->height());
    SplashMode = 2;
}

void TFpr::Start() {
    SplashPending = true;
    handler_ = &TFpr::WaitForShow;
    Timer1->setInterval(1);
    Timer1->start();
}

void TFpr::Timer1Timer() {
    (this->*handler_)();
}

void TFpr::WaitForShow() {
    // Until Start sets SplashPending, each tick returns here and does nothing.
    if (!SplashPending) return;
    main_.hide();
    // Outside the NT family, the logo shrinks to zero height and only the strip is shown, moved to
    // the top.
    if (!main_.IsWindowsNT) {
        Image1->resize(Image1->width(), 0);
        Image2->move(0, 0);
        resize(width(), Image2->height());
    } else {
        const QImage logo = KeyedLogo(Image1->width());
        Image1->setPixmap(QPixmap::fromImage(logo));
        // The see-through corners: the window keeps only the logo's own pixels and the strip.
        setAttribute(Qt::WA_TranslucentBackground);
        // The mask keeps the logo's opaque pixels plus the whole strip, so the keyed corners let
        // clicks and background through.
        QRegion shape(QBitmap::fromImage(logo.createAlphaMask()));
        shape += Image2->geometry();
        setMask(shape);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    show();
    Timer1->setInterval(kDisplayMs);
    handler_ = &TFpr::WaitForClose;
}

void TFpr::WaitForClose() {
    Timer1->stop();
    main_.ShowLogo = false;
    main_.show();
    main_.raise();
    main_.activateWindow();
    hide();
}

}  // namespace corvane::client
