/*
 * Registers the compiled-in pictures once and loads numbered PNG resources into pixmap lists.
 */
#include "cvclient/forms/image_list.h"

#include <QFile>

// Q_INIT_RESOURCE is called outside the namespace, as the macro requires.
static void InitPicturesResource() {
    Q_INIT_RESOURCE(pictures);
}

namespace corvane::client {

void InitPictures() {
    // A function-local static makes the registration run only once.
    static const bool done = (InitPicturesResource(), true);
    (void)done;
}

ImageList::ImageList(const QString& folder) {
    InitPictures();
    // Stops at the first missing index, so a gap ends the list.
    for (int i = 0;; ++i) {
        const QString path = QStringLiteral(":/%1/%2.png").arg(folder).arg(i);
        if (!QFile::exists(path)) break;
        pictures_.emplace_back(path);
    }
}

QPixmap ImageList::Picture(int index) const {
    return index >= 0 && index < Count() ? pictures_[size_t(index)] : QPixmap();
}

}  // namespace corvane::client
