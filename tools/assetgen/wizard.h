#pragma once
// The picture on the left of the installer's Finish page: 164 x 314 pixels,
// the size of the installer's wizard bitmap.
#include "tools/assetgen/picture.h"

namespace assetgen {

constexpr int kWizardWidth = 164;
constexpr int kWizardHeight = 314;

// A night sky lightening towards the pale blue of the saver's default
// background, snow falling through it and the saver's icon flake above.
// RGB, rows top to bottom.
Picture PaintWizardPicture();

}  // namespace assetgen
