// Fixed-position layout in the style of the forms the windows were designed with: a control keeps
// the distances of its anchored edges to its parent's edges when the parent is resized. Moves
// made by the program go through SetBounds, so the distances follow them.
#pragma once

#include <QRect>
#include <functional>

class QWidget;

namespace corvane::client {

enum Anchor : int { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
inline constexpr int kAnchorsTopLeft = akLeft | akTop;
inline constexpr int kAnchorsAll = akLeft | akTop | akRight | akBottom;

// Places w at r inside its parent, anchored by the given edges.
void PlaceAnchored(QWidget* w, const QRect& r, int anchors = kAnchorsTopLeft);
// Moves or resizes an anchored control; its distances are taken again from the new place.
void SetBounds(QWidget* w, const QRect& r);
// Calls changed after each move or resize of w, for controls placed relative to another.
void WatchGeometry(QWidget* w, std::function<void()> changed);

}  // namespace corvane::client
