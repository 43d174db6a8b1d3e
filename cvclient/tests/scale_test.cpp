// The main window on a screen larger than its 1024 x 768 design: the window and its direct
// children are scaled, each by the screen's ratio, truncated; the panels share the width and
// the bottom buttons stay under them.
#include <QGroupBox>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>

#include "cvclient/forms/bit_button.h"
#include "cvclient/tests/client_test_support.h"

using namespace corvane::client;
using namespace corvane::client::testing;

class ScaleTest : public QObject {
    Q_OBJECT
  private slots:
    void scaledFromTheDesign();
};

void ScaleTest::scaledFromTheDesign() {
    // The screens of the fixtures, with the client width that 760 divided by the single-precision
    // ratio gives, truncated.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const int width = screen == QSize(1280, 1024) ? 950 : screen == QSize(1920, 1080) ? 1424 : 0;
    QVERIFY2(width, "a screen without its expected width");
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    const float rx = 1024.0f / float(screen.width());
    const float ry = 768.0f / float(screen.height());
    auto scaled = [&](const QRect& design) {
        return QRect(int(float(design.x()) / rx), int(float(design.y()) / ry),
                     int(float(design.width()) / rx), int(float(design.height()) / ry));
    };
    struct Child {
        QWidget* w;
        QRect design;
    };
    const Child children[] = {
        {m.GroupBox4, {0, 0, 760, 49}},
        {m.GroupBox6, {0, 49, 760, 345}},
        {m.GroupBox5, {0, 394, 760, 48}},
        {m.GroupBox3, {0, 400, 760, 45}},
    };
    for (const Child& c : children) QCOMPARE(c.w->geometry(), scaled(c.design));
    // The status bar keeps to the bottom edge.
    QCOMPARE(m.StatusBar1->height(), scaled({0, 445, 760, 19}).height());
    QCOMPARE(m.StatusBar1->y() + m.StatusBar1->height(), m.ClientHeight());
    QCOMPARE(m.GroupBox4->width(), width);
    QCOMPARE(m.Width(), int(760.0f / rx));
    QCOMPARE(m.Height(), int(float(464 + m.menuBar()->sizeHint().height()) / ry));

    // Shown: the boxes keep their scaled widths; nested controls follow through their anchors.
    QVERIFY(ShowMain(*forms));
    QCOMPARE(m.ClientWidth(), width);
    QCOMPARE(m.GroupBox4->width(), width);
    QCOMPARE(m.GroupBox6->width(), width);
    QCOMPARE(m.BitBtn1->width(), 150);
    QCOMPARE(m.BitBtn1->height(), m.GroupBox4->height() - 5);
    // Both panels take their share of the wider window, and each keeps its own buttons.
    QCOMPARE(m.PanelSplitter->geometry(), QRect(0, 0, width, m.GroupBox6->height()));
    QCOMPARE(m.GroupBox1->width() + m.PanelSplitter->handleWidth() + m.GroupBox2->width(), width);
    QVERIFY2(m.GroupBox1->width() > 376 + 50, qPrintable(QString::number(m.GroupBox1->width())));
    QVERIFY2(m.GroupBox2->width() > 384 + 50, qPrintable(QString::number(m.GroupBox2->width())));
    const QString misplaced = BottomButtonsMisplaced(m);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    QCOMPARE(m.StatusBar1->y() + m.StatusBar1->height(), m.ClientHeight());
    QCOMPARE(m.GroupBox5->y(), m.StatusBar1->y() - m.GroupBox5->height() - 3);
}

QTEST_MAIN(ScaleTest)
#include "scale_test.moc"
