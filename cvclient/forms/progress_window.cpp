/*
 * Shows transfer progress in a frameless window that the main form's transfer callbacks drive.
 * BeginFile shows the window for each file once FileName and BlocksTotal are set. ShowProgress
 * repaints with BlocksDone and the session's rate. Finish either starts the fade timer or waits a
 * second and hides the window. The cancel button sets the session's CancelTransfer flag and
 * finishes the window. SetMultiFile shrinks or restores the layout around the batch row.
 */
#include "cvclient/forms/progress_window.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

#include "cvclient/forms/bar_gauge.h"
#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/window_helpers.h"
#include "cvclient/remote/upload.h"

namespace corvane::client {
namespace {

constexpr int kBatchRowHeight = 40;
constexpr int kFrameMargin = 10;  // the window's height less its frame's
constexpr int kFadeTickMs = 10;
constexpr int kHideDelayMs = 1000;
const QColor kFileBarColour(0, 128, 0);
const QColor kBatchBarColour(0, 0, 255);

// The path within width: the middle of its directories gives way first, so that the start and
// the whole file name stay; only a name too long by itself is cut in its own middle.
QString ElidePath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) return path;
    // cut is the index after the last slash or backslash, 0 when there is none. With no separator,
    // or when eliding the directory leaves nothing, the whole path is elided in its middle
    // instead.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf('\\')) + 1;
    const QString name = path.mid(cut);
    const int dirRoom = width - metrics.horizontalAdvance(name);
    const QString dir = metrics.elidedText(path.left(cut), Qt::ElideMiddle, dirRoom);
    if (cut == 0 || dir.isEmpty()) return metrics.elidedText(path, Qt::ElideMiddle, width);
    return dir + name;
}

template <typename W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

TFsf::TFsf(TForm1& main) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), main_(main) {
    setObjectName(QStringLiteral("Fsf"));
    resize(412, 160);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    GroupBox1 = Named(new QGroupBox(this), "GroupBox1");
    GroupBox1->setGeometry(8, 4, 396, 150);
    Label1 = Named(new QLabel(GroupBox1), "Label1");
    Label1->setGeometry(14, 10, 368, 17);
    CGauge1 = Named(new BarGauge(GroupBox1), "CGauge1");
    CGauge1->setGeometry(14, 30, 368, 25);
    Label2 = Named(new QLabel(GroupBox1), "Label2");
    Label2->setGeometry(14, 62, 180, 17);
    Label3 = Named(new QLabel(GroupBox1), "Label3");
    Label3->setGeometry(202, 62, 180, 17);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CGauge2 = Named(new BarGauge(GroupBox1), "CGauge2");
    CGauge2->setGeometry(14, 82, 368, 25);
    BitBtn1 = Named(new BitBtn(GroupBox1), "BitBtn1");
    BitBtn1->setText(QStringLiteral("Отмена"));
    BitBtn1->setGeometry(153, 116, 89, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &TFsf::BitBtn1Click);
    Timer1 = Named(new QTimer(this), "Timer1");
    connect(Timer1, &QTimer::timeout, this, &TFsf::GoOff);
    // FormCreate runs last because it records the window height and button top laid out above.
    FormCreate();
}

void TFsf::FormCreate() {
    Label1->clear();
    Label2->clear();
    Label3->clear();
    Label2->hide();
    CGauge2->hide();
    FullHeight = height();
    ButtonTop = BitBtn1->y();
    SetMultiFile(false);
    FadeLevel = 255;
    setWindowOpacity(1.0);
}

void TFsf::SetMultiFile(bool several) {
    Label2->setVisible(several);
    CGauge2->setVisible(several);
    // A single file drops the 40-pixel batch row. The 160-high window becomes 120, the button
    // moves from 116 to 76 and the frame becomes 110 high.
    const int lower = several ? 0 : kBatchRowHeight;
    resize(width(), FullHeight - lower);
    BitBtn1->move(BitBtn1->x(), ButtonTop - lower);
    // The frame follows the window's height.
    GroupBox1->resize(GroupBox1->width(), height() - kFrameMargin);
}

void TFsf::BeginFile() {
    // One backdrop at a time, also across the files of a batch.
    ReleaseBackdrop(Backdrop);
    Backdrop = main_.PrepareChildForm(this);
    // Stopping the timer and restoring full opacity cancels any fade still running from the
    // previous file.
    Timer1->stop();
    FadeLevel = 255;
    setWindowOpacity(1.0);
    show();
    // A long local path keeps its start and its file name; the tool tip holds all of it.
    const QString prefix = QStringLiteral("Копирую: ");
    const QFontMetrics metrics(Label1->font());
    // room is the label's width less the prefix, so the elided path fits beside the prefix.
    const int room = Label1->width() - metrics.horizontalAdvance(prefix);
    Label1->setText(prefix + ElidePath(FileName, metrics, room));
    Label1->setToolTip(FileName);
    CGauge1->SetMaxValue(BlocksTotal);
    CGauge1->SetProgress(0);
    CGauge1->SetForeColor(kFileBarColour);
    CGauge2->SetForeColor(kBatchBarColour);
    repaint();
}

void TFsf::ShowProgress() {
    CGauge1->SetProgress(BlocksDone);
    const remote::Session& s = main_.RemoteSession();
    Label3->setText(QString::fromStdString(remote::RateText(s.CrcErrors, s.BytesPerSecond)));
    repaint();
    QCoreApplication::processEvents();
}

void TFsf::Finish() {
    repaint();
    if (main_.IsWindowsNT) {
        Timer1->start(kFadeTickMs);
        return;
    }
    // Off the NT family there is no fade: the thread sleeps a second, holding up the interface,
    // and then the window is hidden.
    std::this_thread::sleep_for(std::chrono::milliseconds(kHideDelayMs));
    hide();
}

void TFsf::GoOff() {
    // Each 10 ms tick lowers the opacity by one of 255 steps, so a fade from 255 takes about 2.5
    // s. The tick after the level reaches 0 stops the timer, releases the backdrop and hides the
    // window.
    if (FadeLevel < 1) {
        Timer1->stop();
        ReleaseBackdrop(Backdrop);
        hide();
        return;
    }
    setWindowOpacity(FadeLevel / 255.0);
    --FadeLevel;
}

void TFsf::BitBtn1Click() {
    main_.RemoteSession().CancelTransfer = true;
    Finish();
}

void TFsf::ShowError(const QString& reportText) {
    Label1->setText(reportText);
    repaint();
}

}  // namespace corvane::client
