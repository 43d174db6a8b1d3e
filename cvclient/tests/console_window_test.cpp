// The remote console window against a peer on a pseudo-terminal line: the keys it sends in both
// modes, long texts, the output it shows (code page 866, control characters, the end marker),
// its status bar, the pane's commands and the busy guard.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "cvclient/forms/bit_button.h"
#include "cvclient/link/tests/pty_line.h"
#include "cvclient/tests/client_test_support.h"
#include "protocol/code_pages.h"
#include "protocol/result_codes.h"

using namespace corvane::client;
using namespace corvane::client::testing;
using corvane::link::testing::PtyLine;

namespace {

// Types text as a keyboard would, one key per character (any alphabet); ASCII characters carry
// their key codes, as the platform gives them.
void Type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        const int key = c.unicode() < 0x7F ? c.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// A console on an open port with a peer at the other end of the line.
struct Console {
    Console() : forms(CreateForms()), m(*forms->Form1), fe(*forms->Fe) { m.BitBtn1->click(); }
    // Shows the console and lets its start-up read pass.
    bool Show() {
        fe.show();
        return fe.Running();
    }
    // What the peer received within timeoutMs, once want bytes are there.
    std::string Received(size_t want, int timeoutMs = 5000) { return line.Read(want, timeoutMs); }

    TestEnvironment env;
    PtyLine line{1};
    std::unique_ptr<ClientForms> forms;
    TForm1& m;
    TFe& fe;
};

}  // namespace

class ConsoleWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void designState();
    void keysSent_data();
    void keysSent();
    void longTextGoesOutWhole();
    void outputEndsWithMarker();
    void startDiscardsTheTraceAnswer();
    void clearAndFont();
    void closedWindowStopsPolling();
    void nothingGoesOutDuringAnExchange();
    void traceWithPortClosed();
};

void ConsoleWindowTest::designState() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TFe& fe = *forms->Fe;
    QCOMPARE(fe.windowTitle(), QStringLiteral("Fe"));
    QVERIFY(fe.windowFlags() & Qt::Tool);
    QCOMPARE(fe.size(), QSize(705, 527));
    QCOMPARE(fe.Memo1->geometry(), QRect(0, 0, 705, 481));
    QVERIFY(fe.Memo1->isReadOnly());
    QCOMPARE(fe.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(fe.Memo1->palette().color(QPalette::Base), QColor(Qt::black));
    QCOMPARE(fe.Memo1->palette().color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(fe.Memo1->font().pixelSize(), 13);
    QVERIFY(fe.SAE->isChecked());
    QVERIFY(!fe.SI->isChecked());
    QCOMPARE(fe.SAE->text(), QStringLiteral("Посылать после нажатия ENTER"));
    QCOMPARE(fe.SI->text(), QStringLiteral("Посылать символ немедленно"));
    QCOMPARE(fe.N1->text(), QStringLiteral("Очистить"));
    QCOMPARE(fe.N2->text(), QStringLiteral("Выбрать фонт"));
    QVERIFY(!fe.Running());
    // Choosing the other mode unchecks the first.
    fe.SI->trigger();
    QVERIFY(fe.SI->isChecked());
    QVERIFY(!fe.SAE->isChecked());
}

void ConsoleWindowTest::keysSent_data() {
    QTest::addColumn<bool>("immediate");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");  // pressed after the text; 0 for none
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("fieldAfter");

    QTest::newRow("after Enter: text and CR")
        << false << "dir" << int(Qt::Key_Return) << QByteArray("dir\r") << "";
    QTest::newRow("after Enter: keypad Enter too")
        << false << "a b" << int(Qt::Key_Enter) << QByteArray("a b\r") << "";
    QTest::newRow("after Enter: Cyrillic in Windows-1251")
        << false << "Привет" << int(Qt::Key_Return) << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r")
        << "";
    QTest::newRow("after Enter: nothing until Enter")
        << false << "dir" << 0 << QByteArray() << "dir";
    QTest::newRow("after Enter: Backspace goes at once and edits the field")
        << false << "dir" << int(Qt::Key_Backspace) << QByteArray("\x08") << "di";
    QTest::newRow("after Enter: Escape")
        << false << "" << int(Qt::Key_Escape) << QByteArray("\x1B") << "";
    QTest::newRow("after Enter: left")
        << false << "" << int(Qt::Key_Left) << QByteArray("\x25") << "";
    QTest::newRow("after Enter: up") << false << "" << int(Qt::Key_Up) << QByteArray("\x26") << "";
    QTest::newRow("after Enter: right")
        << false << "" << int(Qt::Key_Right) << QByteArray("\x27") << "";
    QTest::newRow("after Enter: down")
        << false << "" << int(Qt::Key_Down) << QByteArray("\x28") << "";
    QTest::newRow("immediate: each character alone") << true << "ls" << 0 << QByteArray("ls") << "";
    QTest::newRow("immediate: Enter is CR alone")
        << true << "" << int(Qt::Key_Return) << QByteArray("\r") << "";
    QTest::newRow("immediate: Cyrillic letter") << true << "ж" << 0 << QByteArray("\xE6") << "";
    QTest::newRow("immediate: arrow")
        << true << "" << int(Qt::Key_Down) << QByteArray("\x28") << "";
    QTest::newRow("immediate: Shift sends nothing")
        << true << "" << int(Qt::Key_Shift) << QByteArray() << "";
    QTest::newRow("immediate: punctuation is not an arrow key")
        << true << "%&'(" << 0 << QByteArray("%&'(") << "";
}

void ConsoleWindowTest::keysSent() {
    QFETCH(bool, immediate);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QByteArray, sent);
    QFETCH(QString, fieldAfter);
    Console c;
    QVERIFY(c.m.PortOpen());
    (immediate ? c.fe.SI : c.fe.SAE)->trigger();
    Type(c.fe.Edit1, typed);
    if (key) QTest::keyClick(c.fe.Edit1, Qt::Key(key));
    const std::string got = c.line.Drain(100, 3000);
    QCOMPARE(QByteArray::fromStdString(got), sent);
    QCOMPARE(c.fe.Edit1->text(), fieldAfter);
}

void ConsoleWindowTest::longTextGoesOutWhole() {
    Console c;
    // Longer than one write of the send buffer, with a multiple of it in between.
    QString text;
    for (int i = 0; i < 2600; ++i) text += QChar(i % 2 ? u'я' : QChar(u'a' + i % 26));
    c.fe.Edit1->setText(text);
    QTest::keyClick(c.fe.Edit1, Qt::Key_Return);
    const std::string got = c.Received(2601);
    QCOMPARE(got.size(), size_t(2601));
    QCOMPARE(QByteArray::fromStdString(got),
             QByteArray::fromStdString(corvane::ToWin1251(text.toStdString()) + "\r"));
    QVERIFY(c.fe.Edit1->text().isEmpty());
}

void ConsoleWindowTest::outputEndsWithMarker() {
    Console c;
    QVERIFY(c.Show());
    QCOMPARE(c.fe.Memo1->toPlainText(), QString());
    QVERIFY(c.fe.Edit1->isEnabled());
    QVERIFY(c.fe.PanelText(0).isEmpty());
    // "Привет" in code page 866, a line break, then text overwritten after a carriage return.
    c.line.Write("\x8F\xE0\xA8\xA2\xA5\xE2\r\nabc\rX\tz");
    QTRY_COMPARE_WITH_TIMEOUT(c.fe.Memo1->toPlainText(), QStringLiteral("Привет\nX     z"), 5000);
    QCOMPARE(c.fe.PanelText(1), QStringLiteral("Позиция: 7  Строка: 1  Символов: 15"));
    const QTextCursor caret = c.fe.Memo1->textCursor();
    QCOMPARE(caret.blockNumber(), 1);
    QCOMPARE(caret.positionInBlock(), 7);
    QCOMPARE(c.fe.PanelWidth(0), c.fe.StatusBar1->width() - c.fe.StatusFontSize * 29);
    QVERIFY(c.fe.StatusFontSize > 0);

    // Box-drawing and the rest of the upper half come through as their characters.
    c.line.Write("\r\n\xC9\xCD\xBB \xF0\xFC");
    QTRY_COMPARE_WITH_TIMEOUT(c.fe.Memo1->toPlainText(), QStringLiteral("Привет\nX     z\n╔═╗ Ё№"),
                              5000);

    // The marker together with other text is text.
    c.line.Write("+++more");
    QTRY_VERIFY_WITH_TIMEOUT(c.fe.Memo1->toPlainText().endsWith(QStringLiteral("+++more")), 5000);
    QVERIFY(c.fe.Running());

    // Alone in a poll it ends the program: polling stops, the pane keeps its text.
    const QString before = c.fe.Memo1->toPlainText();
    c.line.Write("+++");
    QTRY_VERIFY_WITH_TIMEOUT(!c.fe.Running(), 5000);
    QVERIFY(!c.fe.Edit1->isEnabled());
    QCOMPARE(c.fe.PanelText(0),
             QStringLiteral("Исполняемая программа завершила работу. Окно можно закрыть."));
    QCOMPARE(c.fe.Memo1->toPlainText(), before);
    // Nothing is read any more.
    c.line.Write("late");
    QTest::qWait(300);
    QCOMPARE(c.fe.Memo1->toPlainText(), before);
}

void ConsoleWindowTest::startDiscardsTheTraceAnswer() {
    Console c;
    // The trace request's answer frame is on the line when the window is shown.
    c.line.Write("ATANS0A1C00000000000000");
    QVERIFY(c.Show());
    c.line.Write("hello");
    QTRY_COMPARE_WITH_TIMEOUT(c.fe.Memo1->toPlainText(), QStringLiteral("hello"), 5000);
    QCOMPARE(c.fe.PanelText(1), QStringLiteral("Позиция: 5  Строка: 0  Символов: 5"));

    // Shown again after closing: a fresh pane, polling again.
    c.fe.close();
    QVERIFY(!c.fe.Running());
    c.fe.Edit1->setText(QStringLiteral("old"));
    QVERIFY(c.Show());
    QCOMPARE(c.fe.Memo1->toPlainText(), QString());
    QVERIFY(c.fe.Edit1->text().isEmpty());
    c.line.Write("again");
    QTRY_COMPARE_WITH_TIMEOUT(c.fe.Memo1->toPlainText(), QStringLiteral("again"), 5000);
}

void ConsoleWindowTest::clearAndFont() {
    Console c;
    QVERIFY(c.Show());
    c.line.Write("one\r\ntwo");
    QTRY_COMPARE_WITH_TIMEOUT(c.fe.Memo1->toPlainText(), QStringLiteral("one\ntwo"), 5000);
    c.fe.N1->trigger();
    QCOMPARE(c.fe.Memo1->toPlainText(), QString());
    QCOMPARE(c.fe.PanelText(1), QStringLiteral("Позиция: 0  Строка: 0  Символов: 0"));
    // Writing starts again in the first line.
    c.line.Write("three");
    QTRY_COMPARE_WITH_TIMEOUT(c.fe.Memo1->toPlainText(), QStringLiteral("three"), 5000);

    // A font is taken, at most 16 points; a colour never stays.
    QPalette red = c.fe.Memo1->palette();
    red.setColor(QPalette::Text, Qt::red);
    c.fe.Memo1->setPalette(red);
    c.env.Dialogs.FontToChoose = QFont(QStringLiteral("DejaVu Serif"), 20);
    c.fe.N2->trigger();
    QCOMPARE(c.env.Dialogs.FontDialogs, 1);
    QCOMPARE(c.fe.Memo1->font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(c.fe.Memo1->font().pointSize(), 16);
    QCOMPARE(c.fe.Memo1->palette().color(QPalette::Text), QColor(Qt::white));

    // Cancelled: the font stays, the colour is white all the same.
    c.fe.Memo1->setPalette(red);
    c.env.Dialogs.FontToChoose.reset();
    c.fe.N2->trigger();
    QCOMPARE(c.fe.Memo1->font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(c.fe.Memo1->palette().color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(c.fe.Memo1->palette().color(QPalette::Base), QColor(Qt::black));
}

void ConsoleWindowTest::closedWindowStopsPolling() {
    Console c;
    QVERIFY(c.Show());
    c.fe.close();
    QVERIFY(!c.fe.isVisible());
    QVERIFY(!c.fe.Running());
    // Nothing was sent to the server on closing, and the line's bytes stay unread.
    QCOMPARE(c.line.Drain(100, 500), std::string());
    c.line.Write("kept");
    QTest::qWait(300);
    QCOMPARE(c.fe.Memo1->toPlainText(), QString());
    std::string rest(8, '\0');
    uint32_t count = uint32_t(rest.size());
    c.m.ReadPort(rest.data(), count);
    QCOMPARE(rest.substr(0, count), std::string("kept"));
}

void ConsoleWindowTest::nothingGoesOutDuringAnExchange() {
    Console c;
    QVERIFY(c.Show());
    c.line.Write("waiting");
    // An operation holds the line and processes events in a pause: a key and the poll that come
    // out of that pause must leave the line alone.
    bool keyTried = false;
    QTimer::singleShot(50, &c.fe, [&] {
        c.fe.HandleKey(TFe::kEscape);
        keyTried = true;
    });
    {
        corvane::remote::Session::Guard exchange(c.m.RemoteSession());
        QVERIFY(bool(exchange));
        c.m.RemoteSession().Delay(300);
        c.m.RemoteSession().Delay(300);
    }
    QVERIFY(keyTried);
    QCOMPARE(c.fe.Memo1->toPlainText(), QString());
    QCOMPARE(c.line.Drain(100, 500), std::string());
    // Afterwards both work again.
    QTRY_COMPARE_WITH_TIMEOUT(c.fe.Memo1->toPlainText(), QStringLiteral("waiting"), 5000);
    c.fe.HandleKey(TFe::kEscape);
    QCOMPARE(c.Received(1), std::string("\x1B"));
}

void ConsoleWindowTest::traceWithPortClosed() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(!m.PortOpen());
    // Nothing selected: nothing happens, nothing is reported.
    const QString before = m.StatusText();
    m.N1->trigger();
    QVERIFY(!m.Fe->isVisible());
    QCOMPARE(m.StatusText(), before);
    // The send fails and is reported; the console opens all the same and stays empty.
    m.RemoteSession().SelectedSerItem = "HELLO.EXE";
    m.N1->trigger();
    QVERIFY(m.StatusText().endsWith(QStringLiteral(" > ") +
                                    QString::fromStdString(corvane::ResultMessage(15))));
    QVERIFY(m.Fe->isVisible());
    QVERIFY(m.Fe->Running());
    QTest::qWait(200);
    QCOMPARE(m.Fe->Memo1->toPlainText(), QString());
    m.Fe->close();
}

QTEST_MAIN(ConsoleWindowTest)
#include "console_window_test.moc"
