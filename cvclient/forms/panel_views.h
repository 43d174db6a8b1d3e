// What the panels' tree and list views need beyond Qt's: items ordered by the user's locale
// without regard to case, label editing that reports the new text before the label takes it,
// and a click notification that comes after the view has updated its selection.
#pragma once

#include <QEvent>
#include <QObject>
#include <QStyledItemDelegate>
#include <QTreeWidgetItem>
#include <functional>
#include <string>
#include <vector>

class QAbstractItemView;
class QListWidget;
class QTreeWidget;

namespace corvane::client {

// Locale-aware, case-insensitive order of two captions (negative, 0, positive).
int CompareByText(const QString& a, const QString& b);

// The texts of a list's selected items and the captions of a tree's selected top-level items,
// in display order, as the remote operations take names.
std::vector<std::string> SelectedTexts(const QListWidget* list);
std::vector<std::string> SelectedCaptions(const QTreeWidget* tree);

// A node of the remote tree or an item of the remote file list: sorted by its caption.
class SerItem : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
};

// In-place editing of the first column only. When an edit ends with a new text, edited runs
// first and decides whether the label takes the text.
class LabelEditDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using EditedFn = std::function<bool(const QModelIndex& index, const QString& text)>;
    LabelEditDelegate(QAbstractItemView* view, EditedFn edited);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

  private:
    EditedFn edited_;
};

// Runs clicked once the view has handled a left click in its viewport or a key press: by then
// the selection is what the user sees.
class ClickNotifier : public QObject {
    Q_OBJECT
  public:
    ClickNotifier(QAbstractItemView* view, std::function<void()> clicked);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> clicked_;
};

// Runs fn for each event of one type that reaches target; the event is consumed.
class EventHook : public QObject {
    Q_OBJECT
  public:
    EventHook(QObject* target, QEvent::Type type, std::function<void()> fn);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QEvent::Type type_;
    std::function<void()> fn_;
};

}  // namespace corvane::client
