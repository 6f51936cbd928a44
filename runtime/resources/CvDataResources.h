// CvDataResources.h - the glyphs of the data-aware navigator.
//
// Each RT_BITMAP holds two glyphs side by side, the normal one and the
// disabled one (NumGlyphs 2), on an olive (128, 128, 0) background that the
// buttons draw transparent:
//   DBX_FIRST DBX_RW DBX_FF DBX_LAST                          28 x 13, 4 bits
//   DBX_PRIOR DBX_NEXT                                        20 x 13, 4 bits
//   DBX_INSERT DBX_DELETE DBX_EDIT DBX_REFRESH DBX_GOTO       32 x 16, 4 bits
//   DBX_MARK                                                  32 x 16, 8 bits
//   DBX_POST DBX_CANCEL                                       36 x 18, 4 bits
// Normal glyphs are drawn in black and colours; the disabled half shows the
// same shape in grey over a white shadow one pixel down and right.
#pragma once

namespace corvane {

// Registers the glyphs once per process (see RegisterDisplayResources).
void RegisterDataResources();

}  // namespace corvane
