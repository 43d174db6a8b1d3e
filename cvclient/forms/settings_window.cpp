/*
 * Builds the settings dialog TPs by hand at fixed positions. In FormCreate it fills the dialog
 * from the settings key, searches the COM ports and hands the port number, speed and receive
 * time-out to the main window. The constructor only lays out the four group boxes and connects
 * signals. FormCreate must run after it, because FormCreate fills BaudRates and BaudTimeouts,
 * which cbBaudChange searches, and loads StoredComport before the port list is matched against it.
 * While the program runs, the controls hold the settings: SaveSettings writes them back to the
 * key, and the port and speed handlers push changes to main_.Port() and reopen the port.
 */
#include "cvclient/forms/settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/settings_store.h"
#include "cvclient/forms/user_dialogs.h"
#include "cvclient/forms/window_helpers.h"
#include "platform/dosdevices/com_names.h"

namespace corvane::client {
namespace {

// kNoPort is the placeholder shown in cbPort until a port name replaces it; FormCreate treats a
// stored Comport equal to it, or to "0", as no stored port.
const QString kNoPort = QStringLiteral("Нету порта");
const QString kSaveFailed = QStringLiteral("Ошибка сохранения настроек!");
constexpr int kPortDigitAt = 3;  // "COM3": only the character after "COM" is read
// The key fields in GroupBox3 never start left of kKeyFieldLeft and always end at kKeyFieldRight;
// kCaptionGap is the space kept after the longer caption.
constexpr int kKeyFieldLeft = 160;
constexpr int kKeyFieldRight = 269;
constexpr int kCaptionGap = 6;

// Converts the platform's port names from std::string; EnumeratePorts uses these only when no
// search has been installed.
QStringList PlatformPorts() {
    QStringList names;
    for (const auto& port : platform::EnumerateComPorts())
        names << QString::fromStdString(port.name);
    return names;
}

// The function-local static holds the search set by SetPortSearch for the rest of the program;
// while it is empty, EnumeratePorts falls back to PlatformPorts.
PortSearchFn& PortSearch() {
    static PortSearchFn search;
    return search;
}

// Returns the same pointer, so creation, naming and assignment fit in one expression; the tool tip
// is set only for a non-empty hint.
template <typename W>
W* Named(W* w, const char* name, const QString& hint = QString()) {
    w->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) w->setToolTip(hint);
    return w;
}

// The label is parented to the group, so Qt frees it with the group; adjustSize fits it to its
// text, and CreateFlashGroup reads that width to place the key fields.
QLabel* Caption(QWidget* parent, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// toStdString gives the UTF-8 bytes of the text, the form passed to SettingsKey and ParseDecimal.
std::string Utf8(const QString& s) {
    return s.toStdString();
}

}  // namespace

// Takes effect at the next EnumeratePorts call, which in the shown code happens only inside
// FormCreate.
void SetPortSearch(PortSearchFn search) {
    PortSearch() = std::move(search);
}

// Only builds and colours the controls; no settings are loaded here, which is left to FormCreate.
TPs::TPs(TForm1& main) : QDialog(nullptr, Qt::Window), main_(main) {
    setObjectName(QStringLiteral("Ps"));
    setFixedSize(496, 365);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    CreatePortGroup();
    CreateServerFileGroup();
    CreateFlashGroup();
    CreateButtons();
}

void TPs::CreatePortGroup() {
    GroupBox1 = Named(new QGroupBox(QStringLiteral("Настройки порта связи"), this), "GroupBox1");
    GroupBox1->setGeometry(8, 8, 233, 185);
    cbPort =
        Named(new QComboBox(GroupBox1), "cbPort", QStringLiteral("Выбор используемого COM-порта"));
    // With NoInsert, typed text stays in the edit field and is never added to the list, so the
    // list holds only ports found by EnumeratePorts.
    cbPort->setEditable(true);
    cbPort->setInsertPolicy(QComboBox::NoInsert);
    // What is typed counts as typed: no completion from the list.
    cbPort->setCompleter(nullptr);
    // The placeholder stays until EnumeratePorts shows the first port found or FormCreate restores
    // the stored one.
    cbPort->setEditText(kNoPort);
    cbPort->setGeometry(12, 24, 113, 22);
    bbOpen = Named(new BitBtn(GroupBox1), "bbOpen", QStringLiteral("Открыть COM-порт"));
    bbOpen->setText(QStringLiteral("Открыть"));
    bbOpen->setGeometry(132, 20, 89, 28);
    cbDisableEnum = Named(
        new QCheckBox(QStringLiteral("Отключить автоопределение "), GroupBox1), "cbDisableEnum",
        QStringLiteral("Отключает автоопределение количества установленных COM-портов. Порт можно "
                       "указать ручками"));
    cbDisableEnum->setGeometry(12, 52, 209, 19);
    Caption(GroupBox1, QStringLiteral("Таймаут приема, ms"), 12, 80);
    eTimeout = Named(new QLineEdit(QStringLiteral("100"), GroupBox1), "eTimeout",
                     QStringLiteral("Таймаут ожидания ответа от сервера"));
    eTimeout->setGeometry(144, 76, 77, 22);
    Caption(GroupBox1, QStringLiteral("Скорость порта"), 12, 108);
    cbBaud = Named(new QComboBox(GroupBox1), "cbBaud", QStringLiteral("Установка скорости обмена"));
    cbBaud->setEditable(true);
    cbBaud->setInsertPolicy(QComboBox::NoInsert);
    cbBaud->setCompleter(nullptr);
    cbBaud->setEditText(QStringLiteral("115200"));
    cbBaud->setGeometry(132, 104, 89, 22);
    cbAutoOpen =
        Named(new QCheckBox(QStringLiteral("Открывать при запуске"), GroupBox1), "cbAutoOpen",
              QStringLiteral("Автоматически открывать COM-порт при старте программы"));
    cbAutoOpen->setGeometry(12, 132, 209, 19);
    bbEcho = Named(new BitBtn(GroupBox1), "bbEcho",
                   QStringLiteral("ЭХО-тест. Необходимо отключить порт и закоротить RX-TX порта."));
    bbEcho->setText(QStringLiteral("Эхо"));
    bbEcho->setGeometry(132, 154, 89, 26);

    // Only the user's choices and typing count as changes, not the program's own settings.
    connect(cbPort, &QComboBox::activated, this, &TPs::cbPortChange);
    // Typing goes through cbPortEdited rather than straight to cbPortChange, so a partial name
    // such as "CO" raises no error box.
    connect(cbPort->lineEdit(), &QLineEdit::textEdited, this, &TPs::cbPortEdited);
    connect(cbBaud, &QComboBox::activated, this, &TPs::cbBaudChange);
    // Each keystroke runs cbBaudChange; a partial speed such as "96" matches no entry of
    // BaudRates, so nothing is applied until the full value is typed.
    connect(cbBaud->lineEdit(), &QLineEdit::textEdited, this, &TPs::cbBaudChange);
    connect(bbOpen, &QPushButton::clicked, this, &TPs::bbOpenClick);
    connect(bbEcho, &QPushButton::clicked, this, &TPs::bbEchoClick);
}

void TPs::CreateServerFileGroup() {
    GroupBox2 = Named(new QGroupBox(QStringLiteral("Обновление файла сервера"), this), "GroupBox2");
    GroupBox2->setGeometry(248, 8, 240, 185);
    Caption(GroupBox2, QStringLiteral("Путь к файлу сервера"), 12, 22);
    eServerFile = Named(new QLineEdit(GroupBox2), "eServerFile",
                        QStringLiteral("Выбор пути к файлу 'cv.exe' на локальном PC"));
    eServerFile->setGeometry(12, 40, 185, 22);
    bBrowse = Named(new QPushButton(QStringLiteral("..."), GroupBox2), "bBrowse",
                    QStringLiteral("Типа browse"));
    bBrowse->setGeometry(202, 40, 26, 22);
    Caption(GroupBox2, QStringLiteral("Расположение на сервере"), 12, 68);
    eServerDest = Named(new QLineEdit(QStringLiteral("C:\\"), GroupBox2), "eServerDest",
                        QStringLiteral("Выбор пути к файлу 'cv.exe'"));
    eServerDest->setGeometry(12, 86, 216, 22);
    cbDisableCache = Named(
        new QCheckBox(QStringLiteral("Отключить кеширование"), GroupBox2), "cbDisableCache",
        QStringLiteral("Внимание! Этот режим можно использовать в крайнем случае при нехватке "
                       "места на диске, т.к. файл при передаче не кешируется, а записывается "
                       "сразу поверх старого"));
    cbDisableCache->setGeometry(12, 116, 216, 19);
    bbUpdate = Named(new BitBtn(GroupBox2), "bbUpdate",
                     QStringLiteral("Начало процесса обновления файла сервера"));
    bbUpdate->setText(QStringLiteral("Обновить"));
    bbUpdate->setGeometry(12, 146, 105, 28);
    connect(bBrowse, &QPushButton::clicked, this, &TPs::bBrowseClick);
    connect(bbUpdate, &QPushButton::clicked, this, &TPs::bbUpdateClick);
}

void TPs::CreateFlashGroup() {
    GroupBox3 =
        Named(new QGroupBox(QStringLiteral("Работа с Flash-дисками на сервере"), this), "GroupBox3",
              QStringLiteral("Укажите имена диска(ов) на сервере, имеющих тип Flash. Например: A"));
    GroupBox3->setGeometry(8, 200, 281, 157);
    Caption(GroupBox3, QStringLiteral("Имя (имена) дисков"), 12, 26);
    // "A" is only the construction default; LoadSettings overwrites it, with "A" again when the
    // key lacks the value.
    eFlash1 = Named(new QLineEdit(QStringLiteral("A"), GroupBox3), "eFlash1");
    eFlash1->setGeometry(160, 22, 25, 22);
    eFlash2 = Named(new QLineEdit(GroupBox3), "eFlash2");
    eFlash2->setGeometry(190, 22, 25, 22);
    Caption(GroupBox3, QStringLiteral("Путь к утилите защиты на сервере"), 12, 50);
    eUtil = Named(new QLineEdit(GroupBox3), "eUtil",
                  QStringLiteral("Укажите путь и имя утилиты, которая  обслуживает Flash-диск "
                                 "(например A:\\fdtool.exe)"));
    eUtil->setGeometry(12, 66, 257, 22);
    // The captions are kept so that their rendered right edges decide where eProtect and
    // eUnprotect begin.
    const QLabel* protectCaption =
        Caption(GroupBox3, QStringLiteral("Ключи установки защиты"), 12, 100);
    eProtect = Named(
        new QLineEdit(GroupBox3), "eProtect",
        QStringLiteral("Укажите ключи программы, необходимые для установки защиты на Flash-диск "
                       "(например PROTECT)"));
    const QLabel* unprotectCaption =
        Caption(GroupBox3, QStringLiteral("Ключи снятия защиты"), 12, 128);
    eUnprotect =
        Named(new QLineEdit(GroupBox3), "eUnprotect",
              QStringLiteral("Укажите ключи программы, необходимые для снятия защиты с Flash-диска "
                             "(например UNPROTECT) "));
    // The fields start after the longer caption (in a wider font than the designed one too) and
    // keep their right edge.
    const int left = std::max(kKeyFieldLeft, std::max(protectCaption->geometry().right(),
                                                      unprotectCaption->geometry().right()) +
                                                 kCaptionGap);
    // Example: if the longer caption ends at x=170, left = max(160, 176) = 176 and the width is
    // 269-176 = 93; with short captions left stays 160 and the width is 109.
    eProtect->setGeometry(left, 96, kKeyFieldRight - left, 22);
    eUnprotect->setGeometry(left, 124, kKeyFieldRight - left, 22);
}

void TPs::CreateButtons() {
    GroupBox4 = Named(new QGroupBox(this), "GroupBox4");
    GroupBox4->setGeometry(296, 200, 192, 157);
    cbHints = Named(new QCheckBox(QStringLiteral("Подсказки"), GroupBox4), "cbHints",
                    QStringLiteral("Показывать подсказки"));
    // This matches LoadSettings, which also checks cbHints when ShowHints is missing.
    cbHints->setChecked(true);
    cbHints->setGeometry(16, 20, 160, 19);
    bOK = Named(new QPushButton(QStringLiteral("OK"), GroupBox4), "bOK",
                QStringLiteral("Сохранить настройки"));
    // Being the default button, OK is pressed by Enter.
    bOK->setDefault(true);
    bOK->setGeometry(16, 116, 75, 25);
    bCancel = Named(new QPushButton(QStringLiteral("Отмена"), GroupBox4), "bCancel");
    bCancel->setGeometry(100, 116, 75, 25);
    connect(bOK, &QPushButton::clicked, this, &TPs::bOKClick);
    connect(bCancel, &QPushButton::clicked, this, &TPs::bCancelClick);
}

// Order matters here: the settings must be loaded before the port search, so that cbDisableEnum
// and StoredComport are known, and the search must finish before any port number is taken from
// cbPort.
void TPs::FormCreate() {
    BaudRates = {9600, 19200, 38400, 57600, 115200};
    // BaudTimeouts[i] is the receive time-out that cbBaudChange writes into eTimeout when
    // BaudRates[i] is chosen; for example, 19200 gives 200.
    BaudTimeouts = {400, 200, 100, 100, 100};
    // When no settings key exists yet, the construction defaults are saved to create it; an error
    // box appears only if that save also fails.
    if (!LoadSettings() && !SaveSettings()) Dialogs().ShowMessage(this, kSaveFailed);
    setWindowTitle(QStringLiteral("Настройки"));
    // With the search switched off, the stored name is taken as present without checking; the
    // drop-down list stays empty.
    if (cbDisableEnum->isChecked()) {
        PortsPresent = true;
        cbPort->setEditText(StoredComport);
    } else {
        PortsPresent = EnumeratePorts();
    }
    // Without any port, the main window saves its state and is flagged Terminated; the return
    // leaves the speed list and the button faces unset.
    if (!PortsPresent) {
        Dialogs().ShowMessage(
            this,
            QStringLiteral("Ошибка! В системе отсутствуют COM порты! Приложение будет закрыто."));
        main_.SaveStateOnExit();
        main_.Terminated = true;
        return;
    }
    for (int32_t rate : BaudRates) cbBaud->addItem(QString::number(rate));
    // A stored port is selected only when the list contains it (MatchFixedString compares without
    // case); otherwise the first port found stays in the edit field. A stored "0" or placeholder
    // makes the current choice be saved at once.
    if (StoredComport != QStringLiteral("0") && StoredComport != kNoPort) {
        const int found = cbPort->findText(StoredComport, Qt::MatchFixedString);
        if (found >= 0) {
            cbPort->setCurrentIndex(found);
            cbPort->setEditText(StoredComport);
        }
    } else if (!SaveSettings()) {
        Dialogs().ShowMessage(this, kSaveFailed);
    }
    // If the name has no readable digit, an error box has been shown and PortNumber keeps its
    // previous value.
    if (const auto n = SelectedPortNumber()) main_.Port().PortNumber = *n;
    // ConfiguredBaud comes from PortBaud in LoadSettings or stays as the main window set it; it is
    // shown in cbBaud even when it is not in the list.
    main_.Port().CurrentBaud = main_.ConfiguredBaud;
    cbBaud->setEditText(QString::number(main_.ConfiguredBaud));
    if (const auto t = TimeoutFieldValue()) main_.Port().RxTimeout = *t;
    // The main window's open button shows the opened state and is disabled only when ReopenPort
    // succeeds.
    if (cbAutoOpen->isChecked() && main_.ReopenPort()) {
        main_.SetButtonFace(main_.BitBtn1, main_.ImageList3, QStringLiteral("Порт открыт"), 0);
        main_.BitBtn1->setEnabled(false);
    }
    main_.SetButtonFace(bbOpen, main_.ImageList2, QStringLiteral("Открыть"), 5);
    main_.SetButtonFace(bbEcho, main_.ImageList2, QStringLiteral("Эхо"), 7);
    main_.SetButtonFace(bbUpdate, main_.ImageList2, QStringLiteral("Обновить"), 8);
    // The flash disk names are copied once here; later edits to eFlash1 and eFlash2 reach the main
    // window by no call in this file.
    main_.FlashDisk1 = eFlash1->text();
    main_.FlashDisk2 = eFlash2->text();
}

// Returns false only when the key does not exist. A key that exists but cannot be opened still
// returns true, and every value then falls back to a default.
bool TPs::LoadSettings() {
    if (!SettingsKey::Exists()) return false;
    // A key that cannot be opened reads as a key without values.
    auto key =
        SettingsKey::Open(false, [this](const std::string& e) { main_.ShowSettingsError(e); });
    // These helpers turn a missing key and a missing value alike into nothing, so each setting
    // below can keep or fall back to its default.
    auto flag = [&](std::string_view name) { return key ? key->ReadBool(name) : std::nullopt; };
    auto text = [&](std::string_view name) -> std::optional<QString> {
        if (!key) return std::nullopt;
        const auto v = key->ReadText(name);
        return v ? std::optional<QString>(QString::fromStdString(*v)) : std::nullopt;
    };
    auto textOr = [&](std::string_view name, const QString& missing) {
        return text(name).value_or(missing);
    };

    if (const auto v = flag("PortAutoOpen")) cbAutoOpen->setChecked(*v);
    if (const auto v = flag("DisableCache")) cbDisableCache->setChecked(*v);
    if (const auto v = flag("DisableEnumeratePorts")) cbDisableEnum->setChecked(*v);
    if (const auto v = text("UpdServerSrcLocation")) eServerFile->setText(*v);
    if (const auto v = text("UpdServerDestLocation")) eServerDest->setText(*v);
    if (const auto v = text("Timeout")) eTimeout->setText(*v);
    if (const auto v = flag("CommandPromptEnable")) main_.CommandPromptEnabled = *v;
    // A PortBaud that is not a number shows an error box and leaves ConfiguredBaud unchanged.
    if (const auto v = text("PortBaud")) {
        if (const auto baud = NumberOrError(*v)) main_.ConfiguredBaud = *baud;
    }
    // Unlike the values above, each textOr value always overwrites its target; a missing Comport,
    // for example, becomes "COM1".
    StoredComport = textOr("Comport", QStringLiteral("COM1"));
    eFlash1->setText(textOr("ServerFlashDisk1", QStringLiteral("A")));
    eFlash2->setText(textOr("ServerFlashDisk2", QString()));
    eUtil->setText(textOr("ServerFlashDiskUtil", QStringLiteral("A:\\FDTOOL\\fdtool.exe")));
    eProtect->setText(textOr("ServerFlashDiskUtilProtect", QStringLiteral("PROTECT")));
    eUnprotect->setText(textOr("ServerFlashDiskUtilUnProtect", QStringLiteral("UNPROTECT")));
    // If the count exists but ReadInt fails, StartCount keeps its previous value; if the count is
    // absent, it is created as 0 in the key.
    if (key && key->Has("HowManySystemStarts")) {
        if (const auto v = key->ReadInt("HowManySystemStarts")) main_.StartCount = *v;
    } else {
        main_.StartCount = 0;
        if (key) key->WriteInt("HowManySystemStarts", 0);
    }
    cbHints->setChecked(flag("ShowHints").value_or(true));
    // The count counts this start as well, so a first run ends with StartCount 1, which
    // SaveStartCount writes back.
    ++main_.StartCount;
    return true;
}

// The && chain stops at the first failed write, so the values after it stay unwritten and the
// result is false. HowManySystemStarts is written separately, by SaveStartCount.
bool TPs::SaveSettings() {
    auto key = SettingsKey::Open(true);
    if (!key) return false;
    return key->WriteBool("PortAutoOpen", cbAutoOpen->isChecked()) &&
           key->WriteBool("DisableCache", cbDisableCache->isChecked()) &&
           key->WriteBool("DisableEnumeratePorts", cbDisableEnum->isChecked()) &&
           key->WriteText("UpdServerSrcLocation", Utf8(eServerFile->text())) &&
           key->WriteText("UpdServerDestLocation", Utf8(eServerDest->text())) &&
           key->WriteText("Timeout", Utf8(eTimeout->text())) &&
           key->WriteText("ClientVersion", Utf8(main_.ClientVersionText)) &&
           key->WriteBool("CommandPromptEnable", main_.CommandPromptEnabled) &&
           key->WriteText("PortBaud", Utf8(cbBaud->currentText())) &&
           key->WriteText("Comport", Utf8(cbPort->currentText())) &&
           key->WriteText("ServerFlashDisk1", Utf8(eFlash1->text())) &&
           key->WriteText("ServerFlashDisk2", Utf8(eFlash2->text())) &&
           key->WriteText("ServerFlashDiskUtil", Utf8(eUtil->text())) &&
           key->WriteText("ServerFlashDiskUtilProtect", Utf8(eProtect->text())) &&
           key->WriteText("ServerFlashDiskUtilUnProtect", Utf8(eUnprotect->text())) &&
           key->WriteBool("ShowHints", cbHints->isChecked());
}

// False when the key cannot be opened or the write fails.
bool TPs::SaveStartCount() {
    auto key = SettingsKey::Open(true);
    return key && key->WriteInt("HowManySystemStarts", main_.StartCount);
}

// An installed search takes precedence. Only names longer than three characters that start with
// "COM" in any case are kept: "COM" alone and "LPT1" are skipped, "com2" is added. The first kept
// name fills the edit field.
bool TPs::EnumeratePorts() {
    const QStringList names = PortSearch() ? PortSearch()() : PlatformPorts();
    bool added = false;
    for (const QString& name : names) {
        if (name.size() <= 3 || !name.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive))
            continue;
        cbPort->addItem(name);
        if (!added) cbPort->setEditText(name);
        added = true;
    }
    return added;
}

// Every failed parse of a field goes through here, so each bad value shows one settings error
// naming the text.
std::optional<int32_t> TPs::NumberOrError(const QString& text) {
    const auto n = ParseDecimal(Utf8(text));
    if (!n) main_.ShowSettingsError(NotANumberText(Utf8(text)));
    return n;
}

// With no ports present, this gives port 0 rather than nothing. A name shorter than four
// characters passes an empty string, which gives an error box.
std::optional<uint8_t> TPs::SelectedPortNumber() {
    if (!PortsPresent) return 0;
    // Only the digit after "COM" is read: COM10 gives 1.
    const QString text = cbPort->currentText();
    const auto n =
        NumberOrError(text.size() > kPortDigitAt ? QString(text[kPortDigitAt]) : QString());
    if (!n) return std::nullopt;
    return uint8_t(*n);
}

// An empty field counts as 0 without an error box.
std::optional<int32_t> TPs::TimeoutFieldValue() {
    if (eTimeout->text().isEmpty()) return 0;
    return NumberOrError(eTimeout->text());
}

void TPs::cbPortChange() {
    // The port is not reopened under a running exchange.
    if (main_.Busy()) return;
    // A bad digit gives an error box and leaves both the port number and the open port as they
    // were.
    const auto n = SelectedPortNumber();
    if (!n) return;
    main_.Port().PortNumber = *n;
    main_.ReopenPort();
}

void TPs::cbPortEdited(const QString& text) {
    // Until the digit after "COM" is typed there is no number to take, nor an error to show.
    if (text.size() < kPortDigitAt + 1) return;
    cbPortChange();
}

// Only a speed listed in BaudRates is applied. For example, 9600 sets the port speed, writes 400
// into eTimeout, takes it as RxTimeout and reopens the port. Any other number changes nothing.
void TPs::cbBaudChange() {
    if (main_.Busy()) return;
    const auto baud = NumberOrError(cbBaud->currentText());
    if (!baud) return;
    for (size_t i = 0; i < BaudRates.size(); ++i) {
        if (BaudRates[i] != *baud) continue;
        main_.Port().CurrentBaud = BaudRates[i];
        eTimeout->setText(QString::number(BaudTimeouts[i]));
        if (const auto t = TimeoutFieldValue()) main_.Port().RxTimeout = *t;
        main_.ReopenPort();
        return;
    }
}

// Both numbers must parse before either is stored. This handler does not check Busy; it leaves the
// opening to the main window's own open-button handler.
void TPs::bbOpenClick() {
    const auto n = SelectedPortNumber();
    if (!n) return;
    const auto t = TimeoutFieldValue();
    if (!t) return;
    main_.Port().PortNumber = *n;
    main_.Port().RxTimeout = *t;
    main_.BitBtn1Click();
}

void TPs::bbEchoClick() {
    if (main_.Busy()) return;
    // The text stays "Ok" after a successful test; no call in this file sets it back.
    if (main_.RunEchoTest()) bbEcho->setText(QStringLiteral("Ok"));
}

void TPs::bBrowseClick() {
    const QString path = Dialogs().ChooseFileToOpen(this);
    // A cancelled dialog gives an empty path, which keeps the previous path and field text.
    if (path.isEmpty()) return;
    ServerFilePath = path;
    eServerFile->setText(path);
}

void TPs::bbUpdateClick() {
    ServerFilePath = eServerFile->text();
    // Without both paths nothing is done and no message is shown.
    if (ServerFilePath.isEmpty() || eServerDest->text().isEmpty()) return;
    main_.UpdateSerFile(ServerFilePath, eServerDest->text());
}

void TPs::CloseWindow() {
    close();
}

void TPs::closeEvent(QCloseEvent* event) {
    // By its buttons or by the window manager: outside the NT family the main window was hidden
    // for it and comes back.
    const bool shown = isVisible();
    ReleaseBackdrop(Backdrop);
    QDialog::closeEvent(event);
    if (shown && !main_.IsWindowsNT) main_.show();
}

// The window closes even when saving fails, after the error box.
void TPs::bOKClick() {
    if (!SaveSettings()) Dialogs().ShowMessage(this, kSaveFailed);
    CloseWindow();
}

void TPs::bCancelClick() {
    CloseWindow();
}

// Escape is routed through the Cancel button, because QDialog's own Escape rejects the dialog,
// which hides it without a close event; closeEvent's backdrop release and main-window restore
// would then be skipped.
void TPs::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        bCancel->click();
    else
        QDialog::keyPressEvent(event);
}

}  // namespace corvane::client
