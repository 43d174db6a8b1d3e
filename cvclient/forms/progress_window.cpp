#include "cvclient/forms/progress_window.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "cvclient/forms/bit_button.h"

namespace corvane::client {

TFsf::TFsf(TForm1& main) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), main_(main) {
    setObjectName(QStringLiteral("Fsf"));
    resize(412, 160);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 4, 396, 150);
    Label1 = new QLabel(GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(14, 10, 368, 17);
    CGauge1 = new QProgressBar(GroupBox1);
    CGauge1->setObjectName(QStringLiteral("CGauge1"));
    CGauge1->setGeometry(14, 30, 368, 25);
    Label2 = new QLabel(GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(14, 62, 180, 17);
    Label3 = new QLabel(GroupBox1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(202, 62, 180, 17);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CGauge2 = new QProgressBar(GroupBox1);
    CGauge2->setObjectName(QStringLiteral("CGauge2"));
    CGauge2->setGeometry(14, 82, 368, 25);
    BitBtn1 = new BitBtn(GroupBox1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setText(QStringLiteral("Отмена"));
    BitBtn1->setGeometry(153, 116, 89, 25);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
}

}  // namespace corvane::client
