#include "cvclient/forms/console_window.h"

#include <QActionGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>

namespace corvane::client {
namespace {

QAction* NewItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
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
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, Qt::white);
    Memo1->setPalette(pal);
    QFont font = Memo1->font();
    font.setPixelSize(13);
    Memo1->setFont(font);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(0, 484, 705, 22);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, 509, 705, 18);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = NewItem(PopupMenu1, "N1", QStringLiteral("Очистить"));
    N2 = NewItem(PopupMenu1, "N2", QStringLiteral("Выбрать фонт"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, PopupMenu1,
            [this](const QPoint& at) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(at)); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    SAE = NewItem(PopupMenu2, "SAE", QStringLiteral("Посылать после нажатия ENTER"));
    SI = NewItem(PopupMenu2, "SI", QStringLiteral("Посылать символ немедленно"));
    auto* sendMode = new QActionGroup(this);
    for (QAction* item : {SAE, SI}) {
        item->setCheckable(true);
        sendMode->addAction(item);
    }
    SAE->setChecked(true);
    Edit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Edit1, &QWidget::customContextMenuRequested, PopupMenu2,
            [this](const QPoint& at) { PopupMenu2->popup(Edit1->mapToGlobal(at)); });
}

}  // namespace corvane::client
