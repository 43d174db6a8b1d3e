/*
 * Carries PanelItems through drags under one private MIME type, packed with QDataStream.
 * PanelItemsData writes the side, directory, names and directories in that order, and
 * ReadPanelItems reads them back in the same order, so the two must change together.
 * StartPanelDrag runs a copy-only drag from a view. PanelDropTarget filters a view's viewport and
 * asks accepts_ at every enter, move and drop. It calls dropped_ from a zero-delay timer once a
 * drop has been accepted.
 */
#include "cvclient/forms/panel_drag.h"

#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QTimer>

namespace corvane::client {
namespace {

const QString kMimeType = QStringLiteral("application/x-corvane-panel-items");

QStringList ToQt(const std::vector<std::string>& texts) {
    QStringList out;
    for (const std::string& text : texts) out << QString::fromStdString(text);
    return out;
}

std::vector<std::string> ToStd(const QStringList& texts) {
    std::vector<std::string> out;
    for (const QString& text : texts) out.push_back(text.toStdString());
    return out;
}

}  // namespace

QMimeData* PanelItemsData(const PanelItems& items) {
    if (items.Empty()) return nullptr;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(items.side) << QString::fromStdString(items.dir) << ToQt(items.names)
        << ToQt(items.dirs);
    auto* data = new QMimeData;
    data->setData(kMimeType, bytes);
    return data;
}

std::optional<PanelItems> ReadPanelItems(const QMimeData* data) {
    if (!data || !data->hasFormat(kMimeType)) return std::nullopt;
    QDataStream in(data->data(kMimeType));
    qint32 side = -1;
    QString dir;
    QStringList names;
    QStringList dirs;
    in >> side >> dir >> names >> dirs;
    // A short or mistyped stream fails this status check. A side other than Local or Remote is
    // refused next, and then a drag with neither names nor directories.
    if (in.status() != QDataStream::Ok) return std::nullopt;
    if (side != qint32(PanelSide::Local) && side != qint32(PanelSide::Remote)) return std::nullopt;
    PanelItems items{PanelSide(side), dir.toStdString(), ToStd(names), ToStd(dirs)};
    if (items.Empty()) return std::nullopt;
    return items;
}

void StartPanelDrag(QAbstractItemView* view, const PanelItems& items) {
    QMimeData* data = PanelItemsData(items);
    if (!data) return;
    auto* drag = new QDrag(view);
    drag->setMimeData(data);
    // setMimeData hands the data to the drag; exec runs until the drag ends and offers copying
    // only.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

PanelDropTarget::PanelDropTarget(QAbstractItemView* view, AcceptsFn accepts, DroppedFn dropped)
    : QObject(view), accepts_(std::move(accepts)), dropped_(std::move(dropped)) {
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
}

bool PanelDropTarget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A leave is consumed, so the view's own leave handling never runs.
    if (type == QEvent::DragLeave) return true;
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // The view's own handling would offer moves within it; everything is decided here.
    auto* drop = static_cast<QDropEvent*>(event);
    const QPoint at = drop->position().toPoint();
    const std::optional<PanelItems> items = ReadPanelItems(drop->mimeData());
    if (!items || !accepts_(*items, at)) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // The items are copied into the callback, so it needs nothing from the event once the drag is
    // over.
    if (type == QEvent::Drop)
        QTimer::singleShot(0, this, [this, dropped = *items, at] { dropped_(dropped, at); });
    return true;
}

}  // namespace corvane::client
