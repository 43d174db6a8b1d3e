// The pictures compiled into the program: image lists of equally sized pictures, the backdrop
// "BG" and the splash logo.
#pragma once

#include <QPixmap>
#include <QString>
#include <vector>

namespace corvane::client {

// Makes the compiled-in pictures available under ":/"; safe to call more than once.
void InitPictures();

class ImageList {
  public:
    // Loads ":/<folder>/0.png", ":/<folder>/1.png", ... until one is missing.
    explicit ImageList(const QString& folder);

    int Count() const { return int(pictures_.size()); }
    // An empty picture for an index outside the list.
    QPixmap Picture(int index) const;

  private:
    std::vector<QPixmap> pictures_;
};

inline constexpr char kBackdropResource[] = ":/BG";
inline constexpr char kLogoResource[] = ":/logo.png";
inline constexpr char kCloseGlyphResource[] = ":/close.png";

}  // namespace corvane::client
