/*
 * Builds the update dialog by hand at fixed positions given in dialog units, and implements the
 * view interface that RunUpdate drives: log rows, status, caption, boxes, repaints, event pumping
 * and a scaled progress bar. InitDialog must follow construction; it opens the script and shows
 * the banner and header, or reports the missing file. OnUpdate runs a whole update synchronously,
 * and while running_ is set it refuses re-entry, closing and Escape, and keeps the buttons
 * disabled. Message boxes go through a process-wide hook when one is set and are shown modally
 * otherwise.
 */
#include "update/update_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <climits>

#include "update/script_file.h"
#include "update/update_logo.h"

namespace corvane::update {
namespace {

// First log row after a successful InitDialog.
const char* const kBanner = "Orvex Update Shell Version 1.02";
// The maker's contact block; every address in it is invented.
const char* const kAboutText =
    "Orvex Embedded Systems\n"
    "\n"
    "Web:      www.orvex.example\n"
    "E-mail:   support@orvex.example\n"
    "Phone:    +1 555 0142\n"
    "Fax:      +1 555 0143\n"
    "\n"
    "Unit 7, 41 Foundry Row\n"
    "Eastmere EM4 2QX";
// Longest text each of the three edit fields accepts.
constexpr int kFieldLength = 127;

// A function-local static, so the hook exists on first use and is shared by every dialog.
CUpdateDlg::MessageBoxHook& Hook() {
    static CUpdateDlg::MessageBoxHook hook;
    return hook;
}

// A line end in a file line or a reply would make a second, empty text line in a widget.
QString Shown(const std::string& text) {
    QString s = QString::fromUtf8(text);
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))) s.chop(1);
    return s;
}

}  // namespace

void CUpdateDlg::SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

QRect CUpdateDlg::Dlu(int x, int y, int w, int h) const {
    // Converts dialog units to pixels, x by baseX_/4 and y by baseY_/8. With baseX_ 6 and baseY_
    // 13, Dlu(5, 10, 45, 15) gives (7, 16, 67, 24).
    return QRect(x * baseX_ / 4, y * baseY_ / 8, w * baseX_ / 4, h * baseY_ / 8);
}

CUpdateDlg::CUpdateDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("CUpdateDlg"));
    setWindowTitle(QStringLiteral("Update Shell"));
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    // Dialog units as the system derives them from the dialog's font.
    const QFontMetrics fm(dialogFont);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The 52 letters divided by 26 give twice the average character width, and (n + 1) / 2 halves
    // it with rounding: 312 px / 26 = 12, then (12 + 1) / 2 = 6.
    baseX_ = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
    baseY_ = fm.height();

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("picLogo"));
    logo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(QPixmap::fromImage(DrawLogo()));
    // A picture control takes the size of its bitmap and frame, not of its resource box.
    const int frame = 2 * logo->frameWidth();
    logo->setGeometry(
        QRect(Dlu(5, 10, 0, 0).topLeft(), QSize(kLogoWidth + frame, kLogoHeight + frame)));

    auto* remote = new QGroupBox(QStringLiteral("Remote Configuration"), this);
    remote->setGeometry(Dlu(55, 5, 155, 57));
    // Each edit sits one unit above its caption and shares its row.
    auto addField = [this](const char* label, const char* name, int y) {
        auto* caption = new QLabel(QString::fromLatin1(label), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setGeometry(Dlu(60, y, 50, 10));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(kFieldLength);
        edit->setGeometry(Dlu(115, y - 1, 90, 12));
        caption->setBuddy(edit);
        return edit;
    };
    remoteIp_ = addField("Remote IP:", "editRemoteIp", 15);
    userName_ = addField("User Name:", "editUserName", 30);
    password_ = addField("Password:", "editPassword", 45);
    password_->setEchoMode(QLineEdit::Password);

    about_ = new QPushButton(QStringLiteral("&About"), this);
    about_->setObjectName(QStringLiteral("btnAbout"));
    about_->setGeometry(Dlu(5, 45, 45, 15));

    auto* logBox = new QGroupBox(QStringLiteral("Update Log"), this);
    logBox->setGeometry(Dlu(5, 65, 205, 180));
    status_ = new QLabel(QStringLiteral("Ready"), this);
    status_->setObjectName(QStringLiteral("labelStatus"));
    status_->setGeometry(Dlu(10, 75, 195, 10));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progressBar"));
    // A placeholder range until SetProgressRange sets the upload's real one.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setGeometry(Dlu(10, 85, 195, 10));
    log_ = new QListWidget(this);
    log_->setObjectName(QStringLiteral("listLog"));
    log_->setSelectionMode(QAbstractItemView::NoSelection);
    log_->setFocusPolicy(Qt::NoFocus);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    log_->setGeometry(Dlu(10, 100, 195, 140));

    update_ = new QPushButton(QStringLiteral("&Update"), this);
    update_->setObjectName(QStringLiteral("btnUpdate"));
    // Return in the dialog presses Update.
    update_->setDefault(true);
    update_->setGeometry(Dlu(5, 250, 100, 15));
    exit_ = new QPushButton(QStringLiteral("&Exit"), this);
    exit_->setObjectName(QStringLiteral("btnExit"));
    exit_->setGeometry(Dlu(110, 250, 100, 15));

    setTabOrder(remoteIp_, userName_);
    setTabOrder(userName_, password_);
    setTabOrder(password_, update_);
    setTabOrder(update_, exit_);
    setTabOrder(exit_, about_);

    // Exit goes through reject, so it is refused while a run is in progress.
    connect(update_, &QPushButton::clicked, this, &CUpdateDlg::OnUpdate);
    connect(exit_, &QPushButton::clicked, this, &CUpdateDlg::reject);
    connect(about_, &QPushButton::clicked, this, &CUpdateDlg::OnAbout);

    // 217 by 268 dialog units, fixed so the hand-placed controls never move.
    setFixedSize(Dlu(0, 0, 217, 268).size());
}

bool CUpdateDlg::InitDialog() {
    setWindowIcon(MakeWindowIcon());
    ScriptFile file;
    if (!file.Open(kScriptName)) {
        ShowBox(QMessageBox::Critical, QString::fromLatin1(kShellCaption),
                QStringLiteral("Unable to find update information file."));
        return false;
    }
    // The banner is logged before the header, so it is always the first row after a successful
    // start.
    LogLine(kBanner);
    LoadScriptHeader(file, *this);
    return true;
}

void CUpdateDlg::OnUpdate() {
    // With an empty address or a run in progress, nothing happens, not even a log row.
    if (running_ || remoteIp_->text().isEmpty()) return;
    running_ = true;
    // Focus is remembered because disabling the focused button moves it; it is restored after the
    // run.
    QWidget* focused = focusWidget();
    SetButtonsEnabled(false);
    const UpdateFields fields{remoteIp_->text().toStdString(), userName_->text().toStdString(),
                              password_->text().toStdString()};
    // Blocks until the run ends. Idle pumps events meanwhile, which is how re-entry can reach this
    // method.
    RunUpdate(fields, *this, settings_);
    SetButtonsEnabled(true);
    if (focused) focused->setFocus();
    // Cleared last, so Escape and closing stay refused until the buttons and focus are restored.
    running_ = false;
}

void CUpdateDlg::OnAbout() {
    ShowBox(QMessageBox::Information, QStringLiteral("About Orvex"),
            QString::fromLatin1(kAboutText));
}

void CUpdateDlg::accept() {
    // Default-button activation goes to OnUpdate, so it starts a run instead of closing the
    // dialog.
    OnUpdate();
}

void CUpdateDlg::reject() {
    if (!running_) QDialog::reject();
}

void CUpdateDlg::closeEvent(QCloseEvent* event) {
    if (running_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void CUpdateDlg::SetButtonsEnabled(bool enabled) {
    update_->setEnabled(enabled);
    exit_->setEnabled(enabled);
    about_->setEnabled(enabled);
}

void CUpdateDlg::ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    // With a hook set, no box is shown; only the hook sees the request.
    if (Hook()) {
        Hook()(this, icon, caption, text);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
    box.exec();
}

void CUpdateDlg::LogLine(const std::string& text) {
    log_->addItem(Shown(text));
    // Moving the current row to the newest entry together with scrolling keeps the latest line in
    // view.
    log_->setCurrentRow(log_->count() - 1);
    log_->scrollToBottom();
}

void CUpdateDlg::SetStatus(const std::string& text) {
    status_->setText(Shown(text));
}

void CUpdateDlg::SetCaption(const std::string& text) {
    setWindowTitle(Shown(text));
}

void CUpdateDlg::ShowMessage(MessageKind kind, const std::string& caption,
                             const std::string& text) {
    ShowBox(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
            QString::fromStdString(caption), QString::fromStdString(text));
}

void CUpdateDlg::Repaint() {
    status_->repaint();
    log_->repaint();
}

void CUpdateDlg::Idle() {
    // Lets the dialog handle input and paint during long waits inside a run.
    QCoreApplication::processEvents();
}

void CUpdateDlg::SetProgressRange(uint64_t size) {
    progressScale_ = 0;
    while ((size >> progressScale_) > static_cast<uint64_t>(INT_MAX)) ++progressScale_;
    // An empty range would make the bar a busy indicator.
    progress_->setRange(0, std::max(1, static_cast<int>(size >> progressScale_)));
}

void CUpdateDlg::SetProgressComplete() {
    // Works for empty files too, because the maximum is at least 1.
    progress_->setValue(progress_->maximum());
    progress_->repaint();
}

void CUpdateDlg::SetProgressPosition(uint64_t position) {
    // Uses the same shift as the range, so position and maximum stay in proportion.
    progress_->setValue(static_cast<int>(position >> progressScale_));
    progress_->repaint();
}

}  // namespace corvane::update
