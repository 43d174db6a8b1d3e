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

}  // namespace

QMimeData* PanelItemsData(const PanelItems& items) {
    if (items.names.empty()) return nullptr;
    QStringList names;
    for (const std::string& name : items.names) names << QString::fromStdString(name);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(items.side) << QString::fromStdString(items.dir) << names;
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
    in >> side >> dir >> names;
    if (in.status() != QDataStream::Ok || names.isEmpty()) return std::nullopt;
    if (side != qint32(PanelSide::Local) && side != qint32(PanelSide::Remote)) return std::nullopt;
    PanelItems items{PanelSide(side), dir.toStdString(), {}};
    for (const QString& name : names) items.names.push_back(name.toStdString());
    return items;
}

void StartPanelDrag(QAbstractItemView* view, const PanelItems& items) {
    QMimeData* data = PanelItemsData(items);
    if (!data) return;
    auto* drag = new QDrag(view);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

PanelDropTarget::PanelDropTarget(QAbstractItemView* view, AcceptsFn accepts, DroppedFn dropped)
    : QObject(view), accepts_(std::move(accepts)), dropped_(std::move(dropped)) {
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
}

bool PanelDropTarget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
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
    if (type == QEvent::Drop)
        QTimer::singleShot(0, this, [this, dropped = *items, at] { dropped_(dropped, at); });
    return true;
}

}  // namespace corvane::client
