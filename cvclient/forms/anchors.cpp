/*
 * Keeps anchored controls at fixed distances from their parent's edges. Each parent gets one
 * AnchorKeeper child that stores one rule per control: its rect and the parent's size when it was
 * recorded. On every parent resize the keeper recomputes each live control from that stored state,
 * not from its current geometry. GeometryWatch separately relays a widget's own moves and resizes
 * to a callback.
 */
#include "cvclient/forms/anchors.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace corvane::client {
namespace {

// Distances of a control's edges, taken against its parent's size at the time.
struct Rule {
    QPointer<QWidget> control;
    int anchors = kAnchorsTopLeft;
    QRect place;
    QSize parentSize;
};

// One keeper per parent: applies the rules whenever the parent's size changes.
class AnchorKeeper final : public QObject {
  public:
    explicit AnchorKeeper(QWidget* parent) : QObject(parent), parent_(parent) {
        setObjectName(QStringLiteral("anchor_keeper"));
        parent->installEventFilter(this);
    }

    static AnchorKeeper* Of(QWidget* parent) {
        auto* keeper = parent->findChild<AnchorKeeper*>(QStringLiteral("anchor_keeper"),
                                                        Qt::FindDirectChildrenOnly);
        // Searched by name among direct children only, so a keeper serves exactly one parent and
        // is created on first use.
        return keeper ? keeper : new AnchorKeeper(parent);
    }

    void Record(QWidget* w, const QRect& r, int anchors) {
        w->setGeometry(r);
        // Recording a control again replaces its rule, so each control has at most one.
        for (Rule& rule : rules_)
            if (rule.control == w) {
                rule.anchors = anchors;
                rule.place = r;
                rule.parentSize = parent_->size();
                return;
            }
        rules_.push_back({w, anchors, r, parent_->size()});
    }

    void Rerecord(QWidget* w, const QRect& r) {
        for (const Rule& rule : rules_)
            if (rule.control == w) return Record(w, r, rule.anchors);
        w->setGeometry(r);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent_ && event->type() == QEvent::Resize) Apply();
        return false;
    }

  private:
    // Per axis: both edges anchored stretch the length by delta, the far edge alone moves by
    // delta, neither edge moves by half, and the near edge alone stays put. Example with the width
    // growing from 100 to 140: a left|right control 50 wide becomes 90, a right-only control at x
    // 30 moves to 70, and an unanchored one moves to 50.
    static void Stretch(int anchors, int nearEdge, int farEdge, int delta, int& pos, int& len) {
        const bool nearSet = anchors & nearEdge, farSet = anchors & farEdge;
        if (nearSet && farSet)
            len += delta;
        else if (farSet)
            pos += delta;
        else if (!nearSet)
            pos += delta / 2;
    }

    void Apply() {
        const QSize now = parent_->size();
        for (const Rule& rule : rules_) {
            // A destroyed control leaves a null QPointer and is skipped; its rule stays in the
            // list.
            if (!rule.control) continue;
            int x = rule.place.x(), w = rule.place.width(), y = rule.place.y(),
                h = rule.place.height();
            Stretch(rule.anchors, akLeft, akRight, now.width() - rule.parentSize.width(), x, w);
            Stretch(rule.anchors, akTop, akBottom, now.height() - rule.parentSize.height(), y, h);
            // Shrinking below the recorded size can make a length negative; it is clamped to 0.
            rule.control->setGeometry(x, y, w < 0 ? 0 : w, h < 0 ? 0 : h);
        }
    }

    QWidget* parent_;
    std::vector<Rule> rules_;
};

class GeometryWatch final : public QObject {
  public:
    GeometryWatch(QWidget* w, std::function<void()> changed)
        : QObject(w), changed_(std::move(changed)) {
        w->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) changed_();
        return false;
    }

  private:
    std::function<void()> changed_;
};

}  // namespace

void PlaceAnchored(QWidget* w, const QRect& r, int anchors) {
    AnchorKeeper::Of(w->parentWidget())->Record(w, r, anchors);
}

void SetBounds(QWidget* w, const QRect& r) {
    AnchorKeeper::Of(w->parentWidget())->Rerecord(w, r);
}

void WatchGeometry(QWidget* w, std::function<void()> changed) {
    new GeometryWatch(w, std::move(changed));
}

}  // namespace corvane::client
