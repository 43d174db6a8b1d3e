// The remote tools of the main window against cvserver on a pseudo-terminal, as the user walks
// them: run and the command line, a traced program in the console window, the attribute panel,
// and the protection of a flash disk with the menu states around it. Each checks the window,
// the status bar and what the server did.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cvclient/forms/bit_button.h"
#include "cvclient/tests/board_client.h"
#include "protocol/result_codes.h"

using namespace corvane::client;
using namespace corvane::client::testing;
namespace fs = std::filesystem;

namespace {

void WriteScript(const fs::path& path, const std::string& text) {
    WriteFile(path, text);
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec, fs::perm_options::add);
}

// A board with programs on C: and the flash disk A:, the client connected to it with the
// command line shown.
struct Board : BoardClient {
    Board() {
        env.Store("CommandPromptEnable", Dword(1));
        WriteScript(Drive('C') / "MARK.EXE", "#!/bin/sh\necho \"$*\" > \"${1:-ran}.txt\"\n");
        WriteScript(Drive('C') / "ASK.EXE",
                    "#!/bin/sh\necho 'Как вас зовут?'\nread name\necho \"Привет, $name!\"\n");
        WriteFile(Drive('C') / "F.TXT", "f");
        WriteFile(Drive('C') / "G.TXT", "g");
        WriteFile(Drive('A') / "FDTOOL" / "fdtool.exe", "tool");
        WriteFile(Drive('A') / "DATA.TXT", "data");
    }

    bool Connect() { return Start({"--flash", "A"}) && BoardClient::Connect(); }

    QStringList FileNames() const {
        QStringList names;
        for (const QString& row : FileRows()) names << row.section(QLatin1Char('|'), 0, 0);
        return names;
    }
    // Clicks a file of the remote list; true when it became the selected remote file.
    bool SelectFile(const QString& name) {
        SelectRemote(Main(), name);
        return Main().RemoteSession().SelectedSerItem == name.toStdString();
    }
    // Picks the drive with this letter in the drive box.
    bool ChooseDrive(char letter) {
        TForm1& m = Main();
        for (int i = 0; i < m.SDriveBox->count(); ++i) {
            if (m.SDriveBox->itemText(i).startsWith(QLatin1Char(letter))) {
                m.SDriveBox->setCurrentIndex(i);
                emit m.SDriveBox->activated(i);
                return m.SDriveBox->currentText().startsWith(QLatin1Char(letter));
            }
        }
        return false;
    }
    // Opens the file list's context menu and closes it again, as a look at it does.
    void LookAtMenu() {
        Main().PopupMenu2->popup(Main().SFL->mapToGlobal(QPoint(20, 20)));
        Main().PopupMenu2->hide();
    }
};

QString Reported(int code) {
    return QString::fromStdString(corvane::ResultMessage(code));
}

std::string DosAttr(const fs::path& file) {
    char value[8] = {};
    const ssize_t n = getxattr(file.c_str(), "user.corvane.dosattr", value, sizeof value);
    return n > 0 ? std::string(value, size_t(n)) : std::string();
}

bool Writable(const fs::path& file) {
    return (fs::status(file).permissions() & fs::perms::owner_write) != fs::perms::none;
}

}  // namespace

class ToolsTest : public QObject {
    Q_OBJECT
  private slots:
    void runAndCommandLine();
    void traceShowsTheProgramUntilItEnds();
    void attributes();
    void flashProtection();
};

void ToolsTest::runAndCommandLine() {
    Board b;
    QVERIFY(b.Connect());
    TForm1& m = b.Main();
    QVERIFY(m.GroupBox3->isVisible());

    // "Выполнить" on the selected file: the program runs on the board, nothing is reported.
    QVERIFY(b.SelectFile(QStringLiteral("MARK.EXE")));
    int mark = b.LogLines();
    m.N9->trigger();
    QCOMPARE(b.Requests(mark), QStringList{"0A 1B \"MARK.EXE\""});
    QVERIFY(QTest::qWaitFor([&] { return fs::exists(b.Drive('C') / "ran.txt"); }, 10000));
    QCOMPARE(m.StatusText(), QStringLiteral("Хендшейк установлен!"));

    // The command line sends its text as typed (Windows-1251), arguments and all, and empties.
    m.Edit3->setText(QStringLiteral("MARK.EXE Отчет за май"));
    mark = b.LogLines();
    QTest::keyClick(m.Edit3, Qt::Key_Return);
    QCOMPARE(
        b.Requests(mark),
        QStringList{"0A 1B \"MARK.EXE \\xCE\\xF2\\xF7\\xE5\\xF2 \\xE7\\xE0 \\xEC\\xE0\\xE9\""});
    QVERIFY(m.Edit3->text().isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return fs::exists(b.Drive('C') / "Отчет.txt"); }, 10000));
    QCOMPARE(ReadFile(b.Drive('C') / "Отчет.txt"), std::string("Отчет за май\n"));

    // A program the board does not have: the server's code in the status bar; the field empties.
    m.Edit3->setText(QStringLiteral("NOSUCH.EXE"));
    QTest::keyClick(m.Edit3, Qt::Key_Return);
    QVERIFY(m.StatusText().endsWith(QStringLiteral(" > ") + Reported(59)));
    QVERIFY(m.Edit3->text().isEmpty());

    // An empty command line and other keys send nothing.
    mark = b.LogLines();
    QTest::keyClick(m.Edit3, Qt::Key_Return);
    m.Edit3KeyPress('x');
    QTest::qWait(200);
    QCOMPARE(b.Requests(mark), QStringList());
}

void ToolsTest::traceShowsTheProgramUntilItEnds() {
    Board b;
    QVERIFY(b.Connect());
    TForm1& m = b.Main();
    TFe& fe = *m.Fe;
    QVERIFY(b.SelectFile(QStringLiteral("ASK.EXE")));
    const int mark = b.LogLines();
    m.N1->trigger();
    QCOMPARE(b.Requests(mark), QStringList{"0A 1C \"ASK.EXE\""});
    QVERIFY(fe.isVisible());
    QVERIFY(fe.Running());
    QVERIFY(fe.Edit1->isEnabled());

    // The question comes through in code page 866 and shows as Cyrillic text.
    QTRY_VERIFY_WITH_TIMEOUT(fe.Memo1->toPlainText().startsWith(QStringLiteral("Как вас зовут?\n")),
                             10000);
    // The answer typed in the field goes out on Enter; the program greets and ends.
    QTest::keyClicks(fe.Edit1, QStringLiteral("Vasya"));
    QTest::keyClick(fe.Edit1, Qt::Key_Return);
    QVERIFY(fe.Edit1->text().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!fe.Running(), 20000);
    QVERIFY(!fe.Edit1->isEnabled());
    QCOMPARE(fe.PanelText(0),
             QStringLiteral("Исполняемая программа завершила работу. Окно можно закрыть."));
    const QStringList lines = fe.Memo1->toPlainText().split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QStringLiteral("Привет, Vasya!")),
             qPrintable(lines.join(QLatin1Char('|'))));
    QVERIFY(lines.contains(QStringLiteral("Vasya")));  // the program's console echoes the typing
    // The status bar follows the caret: after the last line break, at the start of the last line.
    const QTextCursor caret = fe.Memo1->textCursor();
    QCOMPARE(fe.PanelText(1), QStringLiteral("Позиция: %1  Строка: %2  Символов: %3")
                                  .arg(caret.positionInBlock())
                                  .arg(caret.blockNumber())
                                  .arg(fe.Model.CaretPosition().offset));
    QCOMPARE(caret.blockNumber(), lines.size() - 1);
    QVERIFY(fe.Model.CaretPosition().offset > 30);

    // The line is back to frames once the server's pause after the marker is over: the panel
    // refreshes without a report.
    fe.close();
    QTest::qWait(1500);
    m.BitBtn3->click();
    QVERIFY(b.FileNames().contains(QStringLiteral("ASK.EXE")));
    QCOMPARE(m.StatusText(), QStringLiteral("Хендшейк установлен!"));
}

namespace {

// What the attribute panel showed, read while it waits.
struct PanelSeen {
    bool shown = false;
    QWidget* parent = nullptr;
    QRect geometry;
    QColor colour;
    QColor fieldColour;
    QStringList captions;
    QList<bool> ticks;
    QRect fieldGeometry;
    QString name;
    QString nameHint;
    QString label;
    QRect labelGeometry;
    QString setCaption;
    QRect setGeometry;
    QString noCaption;
    QRect noGeometry;
    int panelsAfterSecondCommand = 0;
    bool rescued = false;
    // Captions that do not fit their place, and the lowest contrast of a caption.
    QStringList cut;
    double contrast = 0;
};

// Contrast ratio of two colours, as the accessibility guidelines count it (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each caption of the panel fits its place whole, rows above the name's label; the lowest
// contrast of a caption to what lies under it goes to seen.contrast.
void ReadCaptions(QListWidget& box, PanelSeen& seen) {
    const QFontMetrics metrics(box.font());
    const int indicator = box.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box);
    const QRect rows = QRect(box.viewport()->mapTo(&box, QPoint(0, 0)), box.viewport()->size());
    auto* label = box.findChild<QLabel*>(QStringLiteral("AttrNameLabel"));
    seen.contrast = Contrast(label->palette().color(QPalette::WindowText),
                             box.viewport()->palette().color(QPalette::Base));
    for (int i = 0; i < box.count(); ++i) {
        const QListWidgetItem* item = box.item(i);
        const QRect r = box.visualItemRect(item).translated(rows.topLeft());
        if (r.width() < indicator + metrics.horizontalAdvance(item->text()) ||
            r.height() < metrics.height() || !rows.contains(r) ||
            r.bottom() >= label->geometry().top())
            seen.cut << item->text();
        seen.contrast = std::min(seen.contrast,
                                 Contrast(item->foreground().color(), item->background().color()));
    }
    for (QWidget* w : box.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w == box.viewport() || !w->isVisibleTo(&box) || w->objectName().isEmpty()) continue;
        const QSize need = w->sizeHint();
        if (need.width() > w->width() || need.height() > w->height() ||
            !box.rect().contains(w->geometry()))
            seen.cut << w->objectName();
    }
}

// Runs "Атрибуты" and, while its panel waits, reads it and lets act() answer it. The panel is
// always ended, by "Нет" when act() left it open.
PanelSeen RunAttributes(TForm1& m, const std::function<void(QListWidget&)>& act) {
    PanelSeen seen;
    QTimer::singleShot(0, &m, [&] {
        auto* box = m.ClientArea->findChild<QListWidget*>(QStringLiteral("AttrList"));
        if (!box) return;
        seen.shown = box->isVisible();
        seen.parent = box->parentWidget();
        seen.geometry = box->geometry();
        seen.colour = box->viewport()->palette().color(QPalette::Base);
        seen.fieldColour =
            box->findChild<QLineEdit*>(QStringLiteral("AttrName"))->palette().color(QPalette::Base);
        for (int i = 0; i < box->count(); ++i) {
            seen.captions << box->item(i)->text();
            seen.ticks << (box->item(i)->checkState() == Qt::Checked);
        }
        auto* field = box->findChild<QLineEdit*>(QStringLiteral("AttrName"));
        seen.fieldGeometry = field->geometry();
        seen.name = field->text();
        seen.nameHint = field->toolTip();
        auto* label = box->findChild<QLabel*>(QStringLiteral("AttrNameLabel"));
        seen.label = label->text();
        seen.labelGeometry = label->geometry();
        auto* set = box->findChild<QPushButton*>(QStringLiteral("AttrSet"));
        auto* no = box->findChild<QPushButton*>(QStringLiteral("AttrCancel"));
        seen.setCaption = set->text();
        seen.setGeometry = set->geometry();
        seen.noCaption = no->text();
        seen.noGeometry = no->geometry();
        ReadCaptions(*box, seen);
        // One panel at a time: a second "Атрибуты" meanwhile starts nothing.
        m.N10->trigger();
        seen.panelsAfterSecondCommand =
            int(m.ClientArea->findChildren<QListWidget*>(QStringLiteral("AttrList")).size());
        act(*box);
    });
    // Whatever went wrong above, the wait ends; a test that needed this fails.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, &m, [&] {
        seen.rescued = true;
        m.CreateAttrButtonClickCancel();
    });
    rescue.start(10000);
    m.N10->trigger();
    return seen;
}

void Press(QListWidget& box, const char* button) {
    box.findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

}  // namespace

void ToolsTest::attributes() {
    Board b;
    QVERIFY(b.Connect());
    TForm1& m = b.Main();
    QVERIFY(b.SelectFile(QStringLiteral("F.TXT")));

    // The panel as it comes up shows the file's bits (archive: the server's new file); read-only,
    // hidden and system are ticked and set.
    int mark = b.LogLines();
    PanelSeen seen = RunAttributes(m, [](QListWidget& box) {
        for (int i = 0; i < 3; ++i) box.item(i)->setCheckState(Qt::Checked);
        Press(box, "AttrSet");
    });
    QVERIFY(seen.shown);
    QCOMPARE(seen.parent, m.ClientArea);
    // Bottom-right corner 3 pixels inside the file list's, counted from GroupBox2's position;
    // at least the default size, more where a caption needs it.
    const QRect list = m.SFL->geometry();
    QCOMPARE(seen.geometry.x() + seen.geometry.width(),
             m.GroupBox2->x() + list.x() + list.width() - 3);
    QCOMPARE(seen.geometry.y() + seen.geometry.height(),
             m.GroupBox2->y() + list.y() + list.height() - 3);
    QVERIFY(seen.geometry.width() >= 121 && seen.geometry.height() >= 118);
    QCOMPARE(seen.colour, QColor(0x80, 0x80, 0x80));
    QCOMPARE(seen.fieldColour, m.Edit3->palette().color(QPalette::Base));
    QCOMPARE(seen.captions,
             (QStringList{QStringLiteral("Только для чтения"), QStringLiteral("Скрытый"),
                          QStringLiteral("Системный"), QStringLiteral("Архив")}));
    QCOMPARE(seen.ticks, (QList<bool>{false, false, false, true}));
    // Whole captions, readable: nothing cut, contrast of at least 4.5 to 1.
    QVERIFY2(seen.cut.isEmpty(), qPrintable(seen.cut.join(QStringLiteral(", "))));
    QVERIFY2(seen.contrast >= 4.5, qPrintable(QString::number(seen.contrast)));
    QCOMPARE(seen.fieldGeometry.width(), seen.geometry.width());
    QCOMPARE(seen.name, QStringLiteral("F.TXT"));
    QCOMPARE(seen.nameHint, QStringLiteral("F.TXT"));
    QCOMPARE(seen.label, QStringLiteral("Имя файла"));
    QVERIFY(seen.labelGeometry.bottom() < seen.fieldGeometry.top());
    QCOMPARE(seen.setCaption, QStringLiteral("Установить"));
    QCOMPARE(seen.noCaption, QStringLiteral("Нет"));
    // The buttons side by side under the field, "Установить" first.
    QVERIFY(seen.setGeometry.top() > seen.fieldGeometry.bottom());
    QCOMPARE(seen.noGeometry.top(), seen.setGeometry.top());
    QCOMPARE(seen.setGeometry.x(), 0);
    QCOMPARE(seen.noGeometry.x(), seen.setGeometry.width());
    QVERIFY(seen.setGeometry.width() >= 75 && seen.noGeometry.width() >= 40);
    QCOMPARE(seen.panelsAfterSecondCommand, 1);
    QVERIFY(!seen.rescued);
    QVERIFY(m.ClientArea->findChildren<QListWidget*>(QStringLiteral("AttrList")).isEmpty());
    auto sent = b.Requests(mark);
    QVERIFY(sent.size() >= 3);
    QCOMPARE(sent[0], QString("05 22 \"F.TXT\""));
    QCOMPARE(sent[1], QString("05 21 \"00000027F.TXT\""));
    QCOMPARE(sent[2], QString("05 07 \"04\""));  // the list is read again
    QCOMPARE(DosAttr(b.Drive('C') / "F.TXT"), std::string("26"));
    QVERIFY(!Writable(b.Drive('C') / "F.TXT"));
    QCOMPARE(m.StatusText(), QStringLiteral("Хендшейк установлен!"));

    // Next time all four are ticked. Read-only and archive unticked, with the name changed to
    // another file's: that file gets the attributes, the selection stays.
    mark = b.LogLines();
    seen = RunAttributes(m, [](QListWidget& box) {
        box.item(0)->setCheckState(Qt::Unchecked);
        box.item(3)->setCheckState(Qt::Unchecked);
        box.findChild<QLineEdit*>(QStringLiteral("AttrName"))->setText(QStringLiteral("G.TXT"));
        Press(box, "AttrSet");
    });
    QCOMPARE(seen.ticks, (QList<bool>{true, true, true, true}));
    sent = b.Requests(mark);
    QVERIFY(sent.size() >= 2);
    QCOMPARE(sent[1], QString("05 21 \"00000006G.TXT\""));
    QCOMPARE(DosAttr(b.Drive('C') / "G.TXT"), std::string("06"));
    QVERIFY(Writable(b.Drive('C') / "G.TXT"));
    QCOMPARE(DosAttr(b.Drive('C') / "F.TXT"), std::string("26"));
    QCOMPARE(m.RemoteSession().SelectedSerItem, std::string("F.TXT"));

    // "Нет": only the get went out.
    mark = b.LogLines();
    RunAttributes(m, [](QListWidget& box) {
        box.item(0)->setCheckState(Qt::Unchecked);
        Press(box, "AttrCancel");
    });
    QCOMPARE(b.Requests(mark), QStringList{"05 22 \"F.TXT\""});
    QCOMPARE(DosAttr(b.Drive('C') / "F.TXT"), std::string("26"));

    // A file the server no longer has: no value, so no panel and nothing set; the refusal is
    // in the status bar.
    fs::remove(b.Drive('C') / "G.TXT");
    QVERIFY(b.SelectFile(QStringLiteral("G.TXT")));
    mark = b.LogLines();
    m.N10->trigger();
    QVERIFY(m.ClientArea->findChildren<QListWidget*>(QStringLiteral("AttrList")).isEmpty());
    QCOMPARE(b.Requests(mark), QStringList{"05 22 \"G.TXT\""});
    QVERIFY(m.StatusText().endsWith(QString::fromUtf8(corvane::ResultMessage(59))));

    // Closing the main window under the panel ends it as "Нет" does; the exit sequence's stop
    // request is all that follows the get.
    QVERIFY(b.SelectFile(QStringLiteral("F.TXT")));
    mark = b.LogLines();
    seen = RunAttributes(m, [&](QListWidget&) { m.close(); });
    QVERIFY(seen.shown);
    QVERIFY(!seen.rescued);
    QVERIFY(!m.AttrSetPressed);
    QVERIFY(m.ClientArea->findChildren<QListWidget*>(QStringLiteral("AttrList")).isEmpty());
    QTRY_COMPARE(b.Requests(mark), (QStringList{"05 22 \"F.TXT\"", "02 00 \"\""}));
}

void ToolsTest::flashProtection() {
    Board b;
    QVERIFY(b.Connect());
    TForm1& m = b.Main();
    const QList<QAction*> writeCommands{m.N5, m.N6, m.N7, m.N8, m.N10};
    auto writable = [&] {
        for (QAction* a : writeCommands)
            if (!a->isVisible()) return false;
        return m.bbCopy->isEnabled();
    };
    auto readOnly = [&] {
        for (QAction* a : writeCommands)
            if (a->isVisible()) return false;
        return !m.bbCopy->isEnabled() && m.SFL->toolTip() == QStringLiteral("Только чтение!");
    };

    // On C: both flash items shown but disabled, every write command there.
    QVERIFY(m.SDriveBox->currentText().startsWith(QLatin1Char('C')));
    b.LookAtMenu();
    QVERIFY(m.FlashProt->isVisible() && m.FlashUnProt->isVisible());
    QVERIFY(!m.FlashProt->isEnabled() && !m.FlashUnProt->isEnabled());
    QVERIFY(writable());
    QCOMPARE(m.FlashProt->text(), QStringLiteral("Снять защиту с Flash-диска"));
    QCOMPARE(m.FlashUnProt->text(), QStringLiteral("Установить защиту на Flash-диск"));

    // On A, not protected: only "Установить защиту" can be chosen.
    QVERIFY(b.ChooseDrive('A'));
    b.LookAtMenu();
    QVERIFY(m.FlashUnProt->isEnabled());
    QVERIFY(!m.FlashProt->isEnabled());
    QVERIFY(writable());

    // Cancelled: nothing is sent.
    int mark = b.LogLines();
    b.env.Dialogs.AskAnswer = false;
    m.FlashUnProt->trigger();
    QCOMPARE(
        b.env.Dialogs.Asked,
        QStringList{QStringLiteral("Внимание! Установка защиты на Flash-диск! | Вы уверены?")});
    QCOMPARE(b.env.Dialogs.AskedIcons, QList<QMessageBox::Icon>{QMessageBox::Question});
    QCOMPARE(b.Requests(mark), QStringList());

    // Protect: marker, utility, then the panel read again, now read-only.
    b.env.Dialogs.AskAnswer = true;
    mark = b.LogLines();
    m.FlashUnProt->trigger();
    auto sent = b.Requests(mark);
    QVERIFY(sent.size() >= 2);
    QCOMPARE(sent[0], QString("0B 23 \"READONLY\""));
    QCOMPARE(sent[1], QString("0A 1B \"A:\\\\FDTOOL\\\\fdtool.exe PROTECT\""));
    QVERIFY(b.FileNames().contains(QStringLiteral("READONLY")));
    QVERIFY(readOnly());
    QVERIFY(m.RemoteSession().DirReadOnly);
    // The menu looks the same when opened again; now only "Снять защиту" can be chosen.
    b.LookAtMenu();
    QVERIFY(m.FlashProt->isEnabled());
    QVERIFY(!m.FlashUnProt->isEnabled());
    QVERIFY(readOnly());
    // Back on C the write commands are there again, the flash items disabled.
    QVERIFY(b.ChooseDrive('C'));
    b.LookAtMenu();
    QVERIFY(writable());
    QVERIFY(!m.FlashProt->isEnabled() && !m.FlashUnProt->isEnabled());
    QVERIFY(b.ChooseDrive('A'));
    QVERIFY(readOnly());

    // Unprotect, after the warning: utility, five seconds, marker cleared; writable again.
    b.LookAtMenu();
    QVERIFY(m.FlashProt->isEnabled());
    mark = b.LogLines();
    m.FlashProt->trigger();
    QCOMPARE(b.env.Dialogs.Asked.last(),
             QStringLiteral("Внимание! Последнее китайское предупреждение! | После снятия защиты с "
                            "диска не допускайте пропадания питания или сброса во время записи на "
                            "Flash-диск. Это может привести к повреждению диска!."));
    QCOMPARE(b.env.Dialogs.AskedIcons.last(), QMessageBox::Warning);
    sent = b.Requests(mark);
    QVERIFY(sent.size() >= 2);
    QCOMPARE(sent[0], QString("0A 1B \"A:\\\\FDTOOL\\\\fdtool.exe UNPROTECT\""));
    QCOMPARE(sent[1], QString("0B 24 \"READONLY\""));
    QVERIFY(!b.FileNames().contains(QStringLiteral("READONLY")));
    QVERIFY(writable());
    QVERIFY(m.SFL->toolTip().isEmpty());
    b.LookAtMenu();
    QVERIFY(m.FlashUnProt->isEnabled());
    QVERIFY(!m.FlashProt->isEnabled());
    QCOMPARE(m.StatusText(), QStringLiteral("Хендшейк установлен!"));
}

QTEST_MAIN(ToolsTest)
#include "tools_test.moc"
