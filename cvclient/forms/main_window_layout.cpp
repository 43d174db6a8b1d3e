// Window-level operations shared by all windows: button faces, child-window presentation with
// the backdrop, the main window's resize rules and the tool-tip switch.
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolTip>
#include <QWindow>
#include <algorithm>

#include "cvclient/forms/anchors.h"
#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/settings_window.h"
#include "cvclient/forms/window_helpers.h"

namespace corvane::client {
namespace {

// "TFAbout" for corvane::client::TFAbout.
QString ClassName(const QWidget* w) {
    // lastIndexOf returns −1 when there is no ':', so mid(0) keeps the whole name.
    const QString full = QString::fromLatin1(w->metaObject()->className());
    return full.mid(full.lastIndexOf(QLatin1Char(':')) + 1);
}

}  // namespace

BackdropPicture::BackdropPicture(TForm1& main, QWidget* parent) : QLabel(parent), main_(main) {}

void BackdropPicture::mousePressEvent(QMouseEvent* event) {
    main_.ChieldFormImageMouseDown(this, event);
}

// Deletes the backdrop and nulls the caller's pointer, so a second call deletes nothing.
void ReleaseBackdrop(BackdropPicture*& backdrop) {
    delete backdrop;
    backdrop = nullptr;
}

// Shrinks the frame to the available size first, so the clamps' upper limit never falls below
// their lower one. With 1024 x 768 available, a 200-wide frame at x 900 moves to x 1024 − 200 =
// 824.
QRect FitOnScreen(const QRect& frame, const QRect& available) {
    QRect r(frame.topLeft(), frame.size().boundedTo(available.size()));
    r.moveLeft(std::clamp(r.left(), available.left(), available.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), available.top(), available.bottom() + 1 - r.height()));
    return r;
}

HintSwitch::HintSwitch(TForm1& main) : QObject(&main), main_(main) {
    setObjectName(QStringLiteral("Hint1"));
    // An application-wide filter, so every widget's ToolTip event passes through eventFilter.
    qApp->installEventFilter(this);
}

bool HintSwitch::eventFilter(QObject*, QEvent* event) {
    // Returning true swallows the ToolTip event so no hint appears; every other event passes on
    // untouched.
    if (event->type() != QEvent::ToolTip || main_.Hint1ShowHint()) return false;
    QToolTip::hideText();
    return true;
}

bool TForm1::Hint1ShowHint() const {
    // Hints stay on until the settings window exists; after that its cbHints box decides.
    return !Ps || Ps->cbHints->isChecked();
}

void TForm1::SetButtonFace(BitBtn* button, const ImageList& list, const QString& caption,
                           int index) {
    // An index outside the list leaves the button unchanged, caption included.
    if (index < 0 || index >= list.Count()) return;
    button->SetWordWrap(true);
    button->SetMargin(3);
    button->SetGlyph(list.Picture(index));
    button->setText(caption);
}

BackdropPicture* TForm1::PrepareChildForm(QWidget* w) {
    // Changing the window's flags hides it, so a window already shown without border keeps them.
    if (!(w->windowFlags() & Qt::FramelessWindowHint))
        w->setWindowFlags(w->windowFlags() | Qt::FramelessWindowHint);
    // Centres w on the main window: with Left 100, ClientWidth 760 and a 300-wide w, x = 100 + 380
    // − 150 = 330.
    const QSize size = w->frameGeometry().size();
    w->move(Left() + ClientWidth() / 2 - size.width() / 2,
            Top() + ClientHeight() / 2 - size.height() / 2);
    // When IsWindowsNT is false, the window is only made frameless and centred, and the caller
    // gets null.
    if (!IsWindowsNT) return nullptr;

    auto* picture = new BackdropPicture(*this, w);
    QPixmap bitmap;
    // A failed load only beeps; the picture is still made, with an empty pixmap.
    if (!bitmap.load(QString::fromLatin1(kBackdropResource))) QApplication::beep();
    // The counter keeps the names distinct; the first backdrop made for TFAbout is named
    // img_bg_0TFAbout.
    picture->setObjectName(QStringLiteral("img_bg_%1%2").arg(BackdropCount).arg(ClassName(w)));
    ++BackdropCount;
    picture->setPixmap(bitmap);
    picture->setScaledContents(true);
    picture->setGeometry(0, 0, w->width(), w->height());
    // Alpha blending at full opacity; nothing in the client's windows is drawn in the key colour,
    // so the colour key changes nothing that shows.
    w->setWindowOpacity(1.0);
    // lower puts the picture behind w's other children, so it fills w from 0,0 as a background.
    picture->lower();
    picture->show();
    return picture;
}

void TForm1::ChieldFormImageMouseDown(BackdropPicture* sender, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Dragging the backdrop moves its frameless window through the window system; with no native
    // handle, nothing happens.
    if (QWindow* handle = sender->window()->windowHandle()) handle->startSystemMove();
}

int TForm1::BottomEdge() const {
    // The command line, when shown, sits between the bottom bar and the status bar.
    return StatusBar1->y() - (GroupBox3->isHidden() ? 0 : GroupBox3->height());
}

void TForm1::FormResize() {
    // Each step uses the previous one's y. With the design values and the command line hidden, the
    // bottom bar lands at 445 − 48 − 3 = 394 and GroupBox6 gets 394 − 49 = 345, the design
    // heights.
    if (!GroupBox3->isHidden()) {
        SetBounds(GroupBox3, QRect(GroupBox3->x(), StatusBar1->y() - GroupBox3->height(),
                                   GroupBox3->width(), GroupBox3->height()));
    }
    SetBounds(GroupBox5, QRect(GroupBox5->x(), BottomEdge() - GroupBox5->height() - 3,
                               GroupBox5->width(), GroupBox5->height()));
    SetBounds(GroupBox6, QRect(GroupBox6->x(), GroupBox6->y(), GroupBox6->width(),
                               GroupBox5->y() - GroupBox6->y()));
    ResizeInContainer(GroupBox4);
    ResizeInContainer(GroupBox5);
    PlaceBottomButtons();
}

void TForm1::PlaceBottomButtons() {
    constexpr int kMargin = 8;
    constexpr int kButtonWidth = 150;
    // Left and right edge of a panel in the bottom bar's coordinates.
    const auto span = [this](const QWidget* panel) {
        const int left = panel->mapTo(ClientArea, QPoint(0, 0)).x() - GroupBox5->x();
        return std::pair{left, left + panel->width()};
    };
    // Two buttons side by side narrow down together when their panel is narrow.
    const auto place = [](BitBtn* b, int left, int width) {
        SetBounds(b, QRect(left, b->y(), width, b->height()));
    };
    const auto [localLeft, localRight] = span(GroupBox1);
    // Half the panel less two margins, capped at 150. In the design, (376 − 16) / 2 = 180 gives
    // 150, so bbCopy sits at 376 − 150 = 226; a 150-wide panel gives 67 each.
    const int localWidth = std::clamp((localRight - localLeft - 2 * kMargin) / 2, 0, kButtonWidth);
    place(BitBtn5, localLeft + kMargin, localWidth);
    place(bbCopy, localRight - localWidth, localWidth);
    const auto [remoteLeft, remoteRight] = span(GroupBox2);
    const int remoteWidth =
        std::clamp((remoteRight - remoteLeft - 3 * kMargin) / 2, 0, kButtonWidth);
    place(bbCopyFrom, remoteLeft + kMargin, remoteWidth);
    place(BitBtn3, remoteRight - kMargin - remoteWidth, remoteWidth);
}

int TForm1::LocalPanelWidth() const {
    // Index 0 is the local panel, the first widget added to the splitter.
    return PanelSplitter->sizes().at(0);
}

void TForm1::SetLocalPanelWidth(int width) {
    const QList<int> sizes = PanelSplitter->sizes();
    // The total is kept and only the split moves: width 500 out of 760 gives {500, 260}.
    const int total = sizes[0] + sizes[1];
    // The splitter keeps each panel at its minimum width.
    const int local = std::clamp(width, 0, total);
    PanelSplitter->setSizes({local, total - local});
}

void TForm1::ResizeInContainer(QWidget* container) {
    const auto children = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Each direct child keeps its x, y and width and takes the container's height less 5; in a
    // 49-high bar that is 44.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        SetBounds(*it, QRect((*it)->x(), (*it)->y(), (*it)->width(), container->height() - 5));
}

int TForm1::Top() const {
    return frameGeometry().top();
}
int TForm1::Left() const {
    return frameGeometry().left();
}
int TForm1::Width() const {
    return frameGeometry().width();
}
int TForm1::Height() const {
    return frameGeometry().height();
}
int TForm1::ClientWidth() const {
    return ClientArea->width();
}
int TForm1::ClientHeight() const {
    return ClientArea->height();
}

void TForm1::SetOuterGeometry(int left, int top, int width, int height) {
    // The frame's extra size is subtracted, so width and height mean outer sizes: with a 16 x 39
    // frame, an outer 800 x 600 resizes the window to 784 x 561.
    const QSize frame = frameGeometry().size() - size();
    move(left, top);
    resize(width - frame.width(), height - frame.height());
}

}  // namespace corvane::client
