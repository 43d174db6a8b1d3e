/*
 * Builds the About window's controls in code and fills its labels from the main window each time
 * it is shown. It keeps an error log in a hidden editable combo box that the log button reveals.
 * Outside the NT family the close button rolls the window up through Timer1 before closing.
 * closeEvent restores the design height, passes Backdrop to ReleaseBackdrop and, outside the NT
 * family, shows the main window again. FormCreate must run once after construction, because
 * FormShow restores the height it records.
 */
#include "cvclient/forms/about_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/image_list.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/window_helpers.h"

namespace corvane::client {
namespace {

// Pixels removed per tick. From a 206-pixel height the roll-up resizes on 21 ticks (206 down to
// 6), and the 22nd tick closes the window.
constexpr int kRollStep = 10;

QLabel* NewLabel(QWidget* parent, const char* name, int x, int y, const QString& text = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, 307, 16);
    return label;
}

}  // namespace

TFAbout::TFAbout(TForm1& main) : QWidget(nullptr, Qt::Window), main_(main) {
    setObjectName(QStringLiteral("FAbout"));
    resize(339, 206);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 17, 323, 121);
    Label1 = NewLabel(GroupBox1, "Label1", 8, 13);
    Label2 = NewLabel(GroupBox1, "Label2", 8, 32);
    Label5 = NewLabel(GroupBox1, "Label5", 8, 50);
    Label3 = NewLabel(GroupBox1, "Label3", 8, 69,
                      QStringLiteral("Обслуживание удаленного PC по COM-порту"));
    Label4 = NewLabel(GroupBox1, "Label4", 8, 83,
                      QStringLiteral("Кадры ATCOM/ATANS с контрольной суммой CRC-32"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(8, 144, 321, 22);
    // Hidden until the log button is pressed; FormClose hides it again.
    ComboBox1->setVisible(false);
    bShowErrorLog = new BitBtn(this);
    bShowErrorLog->setObjectName(QStringLiteral("bShowErrorLog"));
    bShowErrorLog->setText(QStringLiteral("Лог ошибок"));
    bShowErrorLog->setGeometry(16, 176, 105, 25);
    bClose = new BitBtn(this);
    bClose->setObjectName(QStringLiteral("bClose"));
    bClose->setText(QStringLiteral("Закрыть"));
    bClose->SetGlyph(QPixmap(QString::fromLatin1(kCloseGlyphResource)));
    bClose->setGeometry(240, 176, 89, 25);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Not started here; only bCloseClick starts it, and only outside the NT family.
    Timer1->setInterval(10);

    connect(bShowErrorLog, &QPushButton::clicked, this, &TFAbout::bShowErrorLogClick);
    connect(bClose, &QPushButton::clicked, this, &TFAbout::bCloseClick);
    connect(ComboBox1, &QComboBox::activated, this, &TFAbout::ComboBox1Change);
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, &TFAbout::ComboBox1Change);
    connect(Timer1, &QTimer::timeout, this, &TFAbout::Timer1Timer);
}

void TFAbout::FormCreate() {
    Timer1->stop();
    ComboBox1->setEditText(QString());
    // Taken once, after the constructor's resize. FormShow and closeEvent resize back to it,
    // undoing any roll-up.
    DesignHeight = height();
    main_.SetButtonFace(bShowErrorLog, main_.ImageList2, QStringLiteral("Лог ошибок"), 9);
}

void TFAbout::FormShow() {
    Timer1->stop();
    resize(width(), DesignHeight);
    RollHeight = DesignHeight;
    setWindowTitle(QStringLiteral("О программе...."));
    Label1->setText(QStringLiteral("Версия клиента: ") + main_.ClientVersionText);
    Label2->setText(QStringLiteral("Версия сервера: ") +
                    (main_.ServerVersion.isEmpty()
                         ? QStringLiteral("будет получена после хендшейка :-)")
                         : main_.ServerVersion));
    Label5->setText(main_.IsWindowsNT ? QStringLiteral("Система: WINNT")
                                      : QStringLiteral("Система: WIN'98"));
}

void TFAbout::FormClose() {
    ComboBox1->setVisible(false);
}

void TFAbout::AppendLogLine(const QString& line) {
    ComboBox1->addItem(line);
    // addItem keeps the line after the older ones, and setEditText makes the newest one the one
    // shown.
    ComboBox1->setEditText(line);
}

void TFAbout::bShowErrorLogClick() {
    ComboBox1->setVisible(true);
}

void TFAbout::ComboBox1Change() {
    ComboBox1->setToolTip(ComboBox1->currentText());
}

void TFAbout::bCloseClick() {
    if (!main_.IsWindowsNT) {
        // The roll-up closes the window when it has run.
        Timer1->start();
        return;
    }
    close();
}

void TFAbout::Timer1Timer() {
    // Shrinks while the height is positive. After the last resize RollHeight drops to zero or
    // below, and the next tick closes the window.
    if (RollHeight > 0) {
        resize(width(), RollHeight);
        RollHeight -= kRollStep;
        return;
    }
    close();
}

void TFAbout::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only shows made by the program refill the labels. Spontaneous shows from the window system
    // do not.
    if (!event->spontaneous()) FormShow();
}

void TFAbout::closeEvent(QCloseEvent* event) {
    // By its button (after the roll-up), Esc or the window manager: outside the NT family the
    // main window was hidden for it and comes back.
    const bool shown = isVisible();
    Timer1->stop();
    // Undoes a roll-up cut short by any other way of closing, so the next show does not start
    // shrunken.
    resize(width(), DesignHeight);
    ReleaseBackdrop(Backdrop);
    FormClose();
    QWidget::closeEvent(event);
    if (shown && !main_.IsWindowsNT) main_.show();
}

void TFAbout::keyPressEvent(QKeyEvent* event) {
    // Esc goes through the close button, so outside the NT family it gets the same roll-up.
    if (event->key() == Qt::Key_Escape)
        bClose->click();
    else
        QWidget::keyPressEvent(event);
}

}  // namespace corvane::client
