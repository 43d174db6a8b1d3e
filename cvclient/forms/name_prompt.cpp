/*
 * Asks for one name in a small tool window. The dialog's key handler and an event filter on the
 * edit field both send Enter and Escape to FormKeyPress, which checks the name and ends the
 * dialog. Showing the window clears Closed and every done() sets it, so Closed follows the window
 * through accept, reject and Escape alike. Accepted and ResultName hold the outcome once the
 * dialog has ended.
 */
#include "cvclient/forms/name_prompt.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace corvane::client {
namespace {

constexpr int kLongestName = 12;
constexpr char16_t kEnter = 13;
constexpr char16_t kEscape = 27;

// Enter and Escape as the characters the key handler acts on; anything else is the field's.
QChar KeyChar(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QChar(kEnter);
        case Qt::Key_Escape:
            return QChar(kEscape);
        default:
            return QChar();
    }
}

}  // namespace

// With CustomizeWindowHint and only a title hint, the frame has no close button, so Escape is the
// way out.
TIFN::TIFN() : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("IFN"));
    setFixedSize(341, 69);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 325, 16);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(0, 32, 337, 22);
    Edit1->installEventFilter(this);
}

void TIFN::FormKeyPress(QChar key) {
    if (key == QChar(kEnter)) {
        const QString t = Edit1->text();
        // An empty name, or one past 12 characters such as the 16 of LONGFILENAME.TXT, empties the
        // field and leaves the dialog open for another try.
        if (t.isEmpty() || t.size() > kLongestName) {
            Edit1->clear();
            Accepted = false;
            return;
        }
        ResultName = t;
        done(QDialog::Accepted);
        Accepted = true;
    } else if (key == QChar(kEscape)) {
        Edit1->clear();
        Accepted = false;
        ResultName.clear();
        done(QDialog::Rejected);
    }
}

void TIFN::done(int result) {
    QDialog::done(result);
    FormClose();
}

void TIFN::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TIFN::keyPressEvent(QKeyEvent* event) {
    const QChar key = KeyChar(event);
    if (key.isNull())
        QDialog::keyPressEvent(event);
    else
        FormKeyPress(key);
}

// Enter and Escape are handled and consumed here before the field sees them; other keys and other
// events go on as usual.
bool TIFN::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Edit1 || event->type() != QEvent::KeyPress) return false;
    const QChar key = KeyChar(static_cast<QKeyEvent*>(event));
    if (key.isNull()) return false;
    FormKeyPress(key);
    return true;
}

}  // namespace corvane::client
