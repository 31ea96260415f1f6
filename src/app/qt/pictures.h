// The wizard's pictures, painted by the program itself: logo, window icon,
// the check animation, the verdict pictures and the splash.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace vela {

enum PictureId : int {
  kPictureLogo = 136,      // 103 x 34, top left of every step page
  kPictureIcon = 143,      // window icon
  kPictureUsable = 150,    // 40 x 40, verdict "usable"
  kPictureUnusable = 151,  // 40 x 40, verdict "not usable"
  kPictureAnimFirst = 152, // 40 x 40 animation frames 152..163
  kPictureAnimLast = 163,
  kPictureSplash = 165,
};

// The picture with the given number; a null pixmap for an unknown number.
QPixmap VelaPicture(int id);
QIcon VelaIcon();

}  // namespace vela
