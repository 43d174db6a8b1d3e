// Start-up, the three connection buttons, enabling the work panels and the end of the program.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <thread>

#include "cvclient/forms/about_window.h"
#include "cvclient/forms/anchors.h"
#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/file_system_controls.h"
#include "cvclient/forms/handshake_window.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/settings_store.h"
#include "cvclient/forms/settings_window.h"
#include "cvclient/forms/splash_window.h"
#include "cvclient/forms/window_helpers.h"
#include "cvclient/remote/connection.h"
#include "platform/sysinfo/sysinfo.h"

namespace corvane::client {
namespace {

constexpr int kPortBufferDesign = 8192;
constexpr int kWorkPanelsSettleMs = 2000;

}  // namespace

TForm1::TForm1() {
    setObjectName(QStringLiteral("Form1"));
    CreateControls();
    ConnectRemotePanel();
    ConnectLocalPanel();
    Hint1 = new HintSwitch(*this);
    ConnectRemoteTools();
    ConnectPanelDrags();
    CreatePanelKeys();
    // FormCreate
    SettingsReset = false;
    SettingsDamage = SettingsKey::Damage();
    InitMainWindow();
    ScaleToScreen();
    ExcludedDrives = QStringLiteral("B");
    ReadOnlyMarker = QStringLiteral("READONLY");
    ReadOnlyHint = QStringLiteral("Только чтение!");
    WritableHint.clear();
}

TForm1::~TForm1() {
    disconnect(focusWatch_);
}

void TForm1::InitMainWindow() {
    setWindowTitle(QStringLiteral("Corvane"));
    BackdropCount = 0;
    ClientVersionText = QStringLiteral("1.4.0");
    ConfiguredBaud = 115200;
    port_.PortBufferSize = kPortBufferDesign;
    if (port_.PortBufferSize < link::kMinPortBufferSize)
        port_.PortBufferSize = link::kMinPortBufferSize;
    CommandPromptEnabled = false;
    SetButtonFace(BitBtn1, ImageList3, QStringLiteral("Открыть порт"), 0);
    SetButtonFace(BitBtn2, ImageList3, QStringLiteral("Установить связь "), 1);
    SetButtonFace(BitBtn4, ImageList3, QStringLiteral("Остановить сервер"), 2);
    SetButtonFace(bbCopy, ImageList3, QStringLiteral("Копировать"), 3);
    SetButtonFace(bbCopyFrom, ImageList3, QStringLiteral("Копировать"), 4);
    SetButtonFace(BitBtn3, ImageList3, QStringLiteral("Обновить лист"), 5);
    SetButtonFace(BitBtn5, ImageList3, QStringLiteral("Обновить лист"), 5);
    SetStatusText(QStringLiteral("Для начала работы необходимо установить связь с сервером."));
    // The local panel starts in the working directory, unless the settings say otherwise.
    DirectoryListBox1->SetDirectory(QDir::currentPath());
    PersistWorkDir(false);
    ShowLogo = !IsLogoDisabled();
    IsWindowsNT = platform::IsNtFamily();
}

void TForm1::ScaleToScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const float rx = 1024.0f / float(screen->size().width());
    const float ry = 768.0f / float(screen->size().height());
    const int width = int(float(Width()) / rx);
    const int height = int(float(Height()) / ry);
    // The client area takes its new size first, so the children's anchors are taken against it.
    ClientArea->resize(width, height - menuBar()->sizeHint().height());
    const auto children = ClientArea->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const QRect g = (*it)->geometry();
        SetBounds(*it, QRect(int(float(g.x()) / rx), int(float(g.y()) / ry),
                             int(float(g.width()) / rx), int(float(g.height()) / ry)));
    }
    // The status bar is docked at the bottom, whatever the menu bar's share of the height.
    SetBounds(StatusBar1, QRect(0, ClientArea->height() - StatusBar1->height(), ClientArea->width(),
                                StatusBar1->height()));
    SetOuterGeometry(Left(), Top(), width, height);
}

void TForm1::FormShow() {
    PersistWindowPos(false);
    FormResize();
    if (ShowLogo) Fpr->Start();
}

void TForm1::BitBtn1Click() {
    // The port stays as it is under a running exchange.
    if (Busy()) return;
    if (PortOpen()) {
        // Closing leaves the caption as it is.
        port_.ClosePort();
        return;
    }
    if (ReopenPort()) BitBtn1->setText(QStringLiteral("Открыт"));
}

void TForm1::BitBtn2Click() {
    // One handshake at a time, and none during an exchange: their bytes would interleave.
    if (Busy()) return;
    HS->Backdrop = PrepareChildForm(HS);
    HS->show();
    HS->StartHandshake();
}

void TForm1::BitBtn4Click() {
    if (Busy()) return;
    StopServer();
    SetStatusText(QStringLiteral("Сервер остановлен"));
}

void TForm1::StopServer() {
    remote::StopServer(RemoteSession());
}

void TForm1::EnableWorkPanels() {
    GroupBox1->setEnabled(true);
    GroupBox2->setEnabled(true);
    GroupBox5->setEnabled(true);
    // The window grows by the command line once, when it appears; a later handshake finds it
    // shown already.
    const bool grows = CommandPromptEnabled && GroupBox3->isHidden();
    GroupBox3->setVisible(CommandPromptEnabled);
    GroupBox3->setEnabled(CommandPromptEnabled);
    if (grows) SetOuterGeometry(Left(), Top(), Width(), Height() + GroupBox3->height());
    repaint();
    // A fixed pause before the remote panel is read; the window is not served meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(kWorkPanelsSettleMs));
    SerRefreshAll();
}

void TForm1::FormClose() {
    // A handshake still waiting would keep its own event loop running after the window is gone.
    if (HS && HS->Running()) HS->EndHandshake();
    SaveStateOnExit();
}

void TForm1::Delay(int ms) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    QCoreApplication::processEvents();
}

void TForm1::N3Click() {
    // Opened again while shown, the window still has one backdrop.
    ReleaseBackdrop(Ps->Backdrop);
    Ps->Backdrop = PrepareChildForm(Ps);
    if (!IsWindowsNT) hide();
    Ps->show();
}

void TForm1::O1Click() {
    ReleaseBackdrop(FAbout->Backdrop);
    FAbout->Backdrop = PrepareChildForm(FAbout);
    FAbout->show();
    if (!IsWindowsNT) hide();
}

QString TForm1::ReportError(int code) {
    return QString::fromStdString(reporter_.ReportError(code));
}

void TForm1::AppendLog(const std::string& text) {
    if (FAbout) FAbout->AppendLogLine(QString::fromStdString(text));
}

void TForm1::ShowStatus(const std::string& text) {
    SetStatusText(QString::fromStdString(text));
}

QString TForm1::StatusText() const {
    return StatusPanel0->text();
}

void TForm1::SetStatusText(const QString& text) {
    StatusPanel0->setText(text);
}

void TForm1::StartPump(uint32_t chunk) {
    pump_.StartPump(chunk);
    ComTim->setInterval(link::ReceivePump::kIntervalMs);
    ComTim->start();
}

void TForm1::StopPump() {
    pump_.StopPump();
    ComTim->stop();
}

void TForm1::ComTimTimer() {
    pump_.ComTimTimer();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closed during a transfer: the transfer is cancelled and the window stays, so that the
    // exit sequence's stop request does not cross the transfer's requests.
    if (session_.Busy()) {
        session_.CancelTransfer = true;
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    QCoreApplication::quit();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

}  // namespace corvane::client
