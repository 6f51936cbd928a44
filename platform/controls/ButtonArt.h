// ButtonArt.h - the pictures of the bitmap buttons' kinds (internal).
#pragma once

#include "Buttons.h"

namespace vcl {

// Draws the 18 x 18 picture of Kind at (0, 0) of Canvas, on a ground the
// caller filled with the key colour; the lower-left pixel stays untouched.
void DrawKindArt(TCanvas* Canvas, TBitBtnKind Kind);

}  // namespace vcl
