// The maker's logo and the window icon, drawn by our own code: an orbit ring around a
// rising arrow, and the name below it, in the sixteen colours of a standard VGA palette.
#pragma once

#include <QIcon>
#include <QImage>

namespace corvane::update {

inline constexpr int kLogoWidth = 64;
inline constexpr int kLogoHeight = 48;

// 64 x 48 pixels, indexed with sixteen colours.
QImage DrawLogo();
// The ring and arrow alone, size x size pixels on a transparent ground.
QImage DrawIcon(int size);
// DrawIcon at 16 and 32 pixels.
QIcon MakeWindowIcon();

}  // namespace corvane::update
