/*
 * Implements TFe, a remote console window. A timer polls the remote session; each chunk goes
 * through Dos2Win and DecodeUtf8 into the terminal model, whose lines are mirrored into a black
 * read-only pane along with the caret and its position. Key releases in the edit line become
 * virtual keys and are sent to the session in one of two modes from its context menu: the whole
 * line on Enter, or each character at once. Showing the window resets everything and starts
 * polling. Closing the window, or the end of the remote program, stops polling.
 */
#include "cvclient/forms/console_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>

#include "cvclient/forms/main_window.h"
#include "cvclient/forms/user_dialogs.h"
#include "cvclient/remote/run_trace.h"
#include "protocol/code_pages.h"

namespace corvane::client {
namespace {

constexpr int kLargestFontSize = 16;  // points; what the font dialog allows
constexpr int kStatusLabelsWidth =
    29;  // "Позиция: ", "Строка: ", "Символов: " and 2, in characters

QAction* NewItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

QString ToQString(const std::u32string& line) {
    return QString::fromUcs4(line.data(), qsizetype(line.size()));
}

// Lines from index from onward, joined by newlines with no trailing break; from equal to the size
// gives an empty string.
QString Joined(const std::vector<std::u32string>& lines, size_t from) {
    QStringList parts;
    for (size_t i = from; i < lines.size(); ++i) parts << ToQString(lines[i]);
    return parts.join(QLatin1Char('\n'));
}

// The key codes the console knows, as the platform's virtual keys; every other key is 0.
int VirtualKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return TFe::kEnter;
        case Qt::Key_Backspace:
            return TFe::kBackspace;
        case Qt::Key_Escape:
            return TFe::kEscape;
        case Qt::Key_Left:
            return TFe::kLeft;
        case Qt::Key_Up:
            return TFe::kUp;
        case Qt::Key_Right:
            return TFe::kRight;
        case Qt::Key_Down:
            return TFe::kDown;
        default:
            return 0;
    }
}

int PointSize(const QFont& font) {
    // A font sized in pixels reports a point size of -1, so the resolved font's point size is used
    // instead.
    return font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
}

void PaintWhite(QPlainTextEdit* pane) {
    QPalette pal = pane->palette();
    pal.setColor(QPalette::Text, Qt::white);
    pane->setPalette(pal);
}

}  // namespace

TFe::TFe(TForm1& main) : QWidget(nullptr, Qt::Tool), main_(main) {
    setObjectName(QStringLiteral("Fe"));
    setWindowTitle(QStringLiteral("Fe"));
    resize(705, 527);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(0, 0, 705, 509);
    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(0, 0, 705, 481);
    Memo1->setReadOnly(true);
    Memo1->setUndoRedoEnabled(false);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, Qt::black);
    Memo1->setPalette(pal);
    PaintWhite(Memo1);
    QFont font = Memo1->font();
    font.setPixelSize(13);
    Memo1->setFont(font);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(0, 484, 705, 22);
    Edit1->installEventFilter(this);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, 509, 705, 18);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("Panel0"));
    StatusBar1->addWidget(StatusPanel0);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("Panel1"));
    StatusBar1->addWidget(StatusPanel1, 1);
    StatusFontSize = PointSize(StatusBar1->font());
    // Panel0 gets whatever remains after room for 29 characters at the font's point size. At width
    // 705 and 8 points that is 705 - 232 = 473; it never goes below 0.
    StatusPanel0->setFixedWidth(
        std::max(0, StatusBar1->width() - StatusFontSize * kStatusLabelsWidth));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TFe::Timer1Timer);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = NewItem(PopupMenu1, "N1", QStringLiteral("Очистить"));
    N2 = NewItem(PopupMenu1, "N2", QStringLiteral("Выбрать фонт"));
    connect(N1, &QAction::triggered, this, &TFe::N1Click);
    connect(N2, &QAction::triggered, this, &TFe::N2Click);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, PopupMenu1,
            [this](const QPoint& at) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(at)); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    SAE = NewItem(PopupMenu2, "SAE", QStringLiteral("Посылать после нажатия ENTER"));
    SI = NewItem(PopupMenu2, "SI", QStringLiteral("Посылать символ немедленно"));
    auto* sendMode = new QActionGroup(this);
    // The action group makes the two modes exclusive; Enter mode is the default.
    for (QAction* item : {SAE, SI}) {
        item->setCheckable(true);
        sendMode->addAction(item);
    }
    SAE->setChecked(true);
    Edit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Edit1, &QWidget::customContextMenuRequested, PopupMenu2,
            [this](const QPoint& at) { PopupMenu2->popup(Edit1->mapToGlobal(at)); });
}

void TFe::FormShow() {
    // Each show starts from an empty model, pane and copy, so output from an earlier run is not
    // mixed in.
    Model.Reset();
    Memo1->clear();
    shown_.clear();
    Edit1->clear();
    StatusFontSize = PointSize(StatusBar1->font());
    StatusPanel0->clear();
    // Takes the trace request's answer off the line, if it came by now.
    remote::ConsoleStart(main_.RemoteSession());
    Timer1->setInterval(remote::kConsolePollMs);
    Timer1->start();
    Edit1->setEnabled(true);
    Edit1->setFocus();
}

void TFe::FormClose() {
    Timer1->stop();
}

void TFe::Timer1Timer() {
    const std::string chunk = remote::ConsolePoll(main_.RemoteSession());
    if (chunk.empty()) return;
    RenderChunk(Dos2Win(chunk));
}

void TFe::RenderChunk(const std::string& utf8) {
    // A true result marks the end of the remote program, and the pane is then not updated with
    // that chunk.
    if (Model.RenderChunk(DecodeUtf8(utf8))) {
        EndOfProgram();
        return;
    }
    MirrorLines();
    ShowCaretOfModel();
}

void TFe::MirrorLines() {
    const auto& lines = Model.Lines();
    const size_t common = std::min(lines.size(), shown_.size());
    size_t first = 0;
    while (first < common && lines[first] == shown_[first]) ++first;
    if (first == lines.size() && first == shown_.size()) return;

    QTextCursor c(Memo1->document());
    c.beginEditBlock();
    if (shown_.empty()) {
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.insertText(Joined(lines, 0));
    } else if (first < shown_.size() && first < lines.size()) {
        c.setPosition(Memo1->document()->findBlockByNumber(int(first)).position());
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.insertText(Joined(lines, first));
    } else if (first < shown_.size()) {
        // Fewer lines than shown: drop the rest, with the line break before it.
        const QTextBlock last = Memo1->document()->findBlockByNumber(int(first) - 1);
        // A block's length counts its separator, so this is the end of the last kept line's text,
        // and the break after it goes with the removed text.
        c.setPosition(last.position() + last.length() - 1);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    } else {
        c.movePosition(QTextCursor::End);
        c.insertText(QLatin1Char('\n') + Joined(lines, first));
    }
    c.endEditBlock();
    // Kept to diff against on the next chunk; it must match the pane's blocks one to one.
    shown_ = lines;
}

void TFe::ShowCaretOfModel() {
    const terminal::Caret caret = Model.CaretPosition();
    const QTextBlock block = Memo1->document()->findBlockByNumber(caret.line);
    if (block.isValid()) {
        QTextCursor c(block);
        // The column is clamped to the line's text length, so a caret past the end of a line sits
        // at its end.
        c.setPosition(block.position() + std::min(caret.column, block.length() - 1));
        Memo1->setTextCursor(c);
        Memo1->ensureCursorVisible();
    }
    ShowCaretStatus(caret.column, caret.line, caret.offset);
}

void TFe::ShowCaretStatus(int column, int line, int offset) {
    StatusPanel0->setFixedWidth(
        std::max(0, StatusBar1->width() - StatusFontSize * kStatusLabelsWidth));
    StatusPanel1->setText(
        QStringLiteral("Позиция: %1  Строка: %2  Символов: %3").arg(column).arg(line).arg(offset));
}

void TFe::EndOfProgram() {
    Timer1->stop();
    Edit1->setEnabled(false);
    StatusPanel0->setText(
        QStringLiteral("Исполняемая программа завершила работу. Окно можно закрыть."));
}

void TFe::Edit1KeyUp(int key) {
    HandleKey(key);
}

void TFe::HandleKey(int key) {
    // Both modes are checked in turn. Enter mode sends the line plus CR on Enter. The control keys
    // below go in either mode, as one character holding their virtual key code. Instant mode then
    // sends the field's text, or CR for Enter, and clears the field.
    if (SAE->isChecked() && key == kEnter) {
        SendKeys(Edit1->text() + QLatin1Char('\r'));
        Edit1->clear();
    }
    switch (key) {
        case kBackspace:
        case kEscape:
        case kLeft:
        case kUp:
        case kRight:
        case kDown:
            SendKeys(QString(QChar(key)));
            break;
        default:
            break;
    }
    if (SI->isChecked()) {
        // In instant mode the field holds only what was typed since the last release, so each
        // release sends just that.
        const QString s = key == kEnter ? QStringLiteral("\r") : Edit1->text();
        if (!s.isEmpty()) SendKeys(s);
        Edit1->clear();
    }
}

void TFe::SendKeys(const QString& text) {
    remote::Session& s = main_.RemoteSession();
    // Keys written in the middle of an exchange would land inside its frames.
    remote::Session::Guard guard(s);
    // When the guard cannot be taken, the keys are dropped, not queued.
    if (!guard) return;
    const std::string bytes = ToWin1251(text.toStdString());
    const std::string_view all(bytes);
    // Sent in pieces of at most kSendChunk bytes; the last piece may be shorter.
    for (size_t at = 0; at < all.size(); at += kSendChunk)
        remote::SendKeys(s, all.substr(at, kSendChunk));
}

void TFe::N1Click() {
    // Model, pane and copy are cleared together, so the next MirrorLines starts from an empty
    // pane.
    Model.Clear();
    Memo1->clear();
    Memo1->setToolTip(QString());
    shown_.clear();
    ShowCaretOfModel();
}

void TFe::N2Click() {
    QFont font = Memo1->font();
    if (Dialogs().ChooseFont(this, font)) {
        if (font.pointSize() > kLargestFontSize) font.setPointSize(kLargestFontSize);
        Memo1->setFont(font);
    }
    // Whatever the font came with, the pane's text stays white.
    PaintWhite(Memo1);
}

bool TFe::Running() const {
    // The console counts as running while its poll timer is active: from show until close or the
    // end of the program.
    return Timer1->isActive();
}

QString TFe::PanelText(int panel) const {
    return panel == 0 ? StatusPanel0->text() : StatusPanel1->text();
}

int TFe::PanelWidth(int panel) const {
    return panel == 0 ? StatusPanel0->width() : StatusPanel1->width();
}

void TFe::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TFe::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

bool TFe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat releases are ignored, so a held key is handled once; keys the console does
        // not know arrive as 0.
        if (!key->isAutoRepeat()) Edit1KeyUp(VirtualKey(key->key()));
    }
    // The edit line still receives the key event.
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane::client
