// Dragging between the two panels: what a drag carries (the panel it left, the directory and the
// names of the dragged items), the views that start such drags, and the drop targets that take
// them. A drag never moves anything: the views start copy drags only, and a drop is carried out
// after the drag has ended, so a long transfer does not hold the drag open.
#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace corvane::client {

enum class PanelSide { Local, Remote };

struct PanelItems {
    PanelSide side = PanelSide::Local;
    // The local directory of the names, or the remote path label they were listed under.
    std::string dir;
    std::vector<std::string> names;
    // Directories that travel whole: local paths, or remote paths below the drive root.
    std::vector<std::string> dirs;
    bool Empty() const { return names.empty() && dirs.empty(); }
};

// The data of a drag of items; nullptr for no items (no drag starts then).
QMimeData* PanelItemsData(const PanelItems& items);
// The items a drag carries; nothing for data from elsewhere.
std::optional<PanelItems> ReadPanelItems(const QMimeData* data);

// Starts a copy drag of items from view.
void StartPanelDrag(QAbstractItemView* view, const PanelItems& items);

// An item view whose drags carry PanelItems.
template <class View>
class PanelDragView : public View {
  public:
    using View::View;
    // The items a drag from here carries now: what is selected, as a rule.
    std::function<PanelItems()> describe;

  protected:
    void startDrag(Qt::DropActions) override {
        if (describe) StartPanelDrag(this, describe());
    }
};

// Makes a view's viewport take drops of PanelItems: accepts tells whether a drop at a point
// would copy, dropped carries it out once the drag has ended. Other drops are refused.
class PanelDropTarget : public QObject {
    Q_OBJECT
  public:
    using AcceptsFn = std::function<bool(const PanelItems& items, const QPoint& at)>;
    using DroppedFn = std::function<void(const PanelItems& items, const QPoint& at)>;
    PanelDropTarget(QAbstractItemView* view, AcceptsFn accepts, DroppedFn dropped);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    AcceptsFn accepts_;
    DroppedFn dropped_;
};

}  // namespace corvane::client
