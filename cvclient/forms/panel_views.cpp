/*
 * Provides helpers that the panels install on Qt item views. A shared case-insensitive collator
 * orders captions, and the selection readers turn selected items into standard strings. Three
 * QObjects are parented to the view or target they hook into. LabelEditDelegate takes the view's
 * delegate slot and asks edited_ before a new label is stored. ClickNotifier and EventHook are
 * event filters: the first defers its callback until the view has finished with the event, and the
 * second swallows every event of its one type.
 */
#include "cvclient/forms/panel_views.h"

#include <QAbstractItemView>
#include <QCollator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

namespace corvane::client {

int CompareByText(const QString& a, const QString& b) {
    // The collator is built once, on the first comparison, with the locale of that moment, and
    // every later call shares it.
    static const QCollator collator = [] {
        QCollator c;  // the user's default locale
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

std::vector<std::string> SelectedTexts(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out.push_back(list->item(i)->text().toStdString());
    return out;
}

std::vector<std::string> SelectedCaptions(const QTreeWidget* tree) {
    std::vector<std::string> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->isSelected())
            out.push_back(tree->topLevelItem(i)->text(0).toStdString());
    return out;
}

bool SerItem::operator<(const QTreeWidgetItem& other) const {
    return CompareByText(text(0), other.text(0)) < 0;
}

LabelEditDelegate::LabelEditDelegate(QAbstractItemView* view, EditedFn edited)
    : QStyledItemDelegate(view), edited_(std::move(edited)) {
    view->setItemDelegate(this);
}

QWidget* LabelEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    // Every column but the first gets no editor, so only captions can be edited.
    if (index.column() != 0) return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void LabelEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) return;
    const QString text = line->text();
    // Leaving the label as it was renames nothing.
    if (text == index.data(Qt::DisplayRole).toString()) return;
    // The handler may reorder the view; the label is found again afterwards.
    const QPersistentModelIndex label(index);
    // When the handler refuses, or the label vanished while it ran, the model keeps the old text;
    // renaming a.txt to b.txt stores b.txt only after a true answer.
    if (edited_(index, text) && label.isValid()) model->setData(label, text, Qt::EditRole);
}

ClickNotifier::ClickNotifier(QAbstractItemView* view, std::function<void()> clicked)
    : QObject(view), clicked_(std::move(clicked)) {
    view->viewport()->installEventFilter(this);
    // The viewport receives the mouse releases and the view itself receives the key presses.
    view->installEventFilter(this);
}

bool ClickNotifier::eventFilter(QObject* watched, QEvent* event) {
    const bool click = event->type() == QEvent::MouseButtonRelease &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    // Keys select on their press; a modifier alone selects nothing.
    bool key = false;
    if (event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        key = k != Qt::Key_Shift && k != Qt::Key_Control && k != Qt::Key_Alt && k != Qt::Key_Meta;
    }
    // A zero-delay timer runs clicked_ after the view has acted on the event. Any key but a lone
    // modifier counts, arrows and letters alike, and the event still reaches the view.
    if (click || key) QTimer::singleShot(0, this, [this] { clicked_(); });
    return QObject::eventFilter(watched, event);
}

EventHook::EventHook(QObject* target, QEvent::Type type, std::function<void()> fn)
    : QObject(target), type_(type), fn_(std::move(fn)) {
    target->installEventFilter(this);
}

bool EventHook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != type_) return QObject::eventFilter(watched, event);
    fn_();
    return true;
}

}  // namespace corvane::client
