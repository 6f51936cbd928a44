// CvInputResources.h - the pictures the input controls load from the
// resource store, drawn in code and registered by name (RT_BITMAP, 4 bits):
//   "OFF" "ON" "DOWN"    the office button's ball, 11 x 11, on white (white
//                        is drawn transparent): dark navy and teal, lighter
//                        teal with cyan highlights, bright cyan
//   "DATE" "DBDATE"      the date edits' button, 11 x 13: a red "12" above
//                        a black arrow pointing down, on silver (the
//                        lower-left pixel, transparent in the button)
//   "CALCANCEL"          the calendar popup's buttons, 22 x 11 each: a red
//   "CALOK"              cross and a green check mark, each followed by its
//                        disabled image, on olive (transparent)
#pragma once

namespace corvane {

// Registers the pictures above; once per process, from any thread.  The
// package does it when it is loaded and each unit again before it loads
// one.  A clash with resources of the same names propagates the store's
// EInvalidOperation.
void RegisterInputResources();

}  // namespace corvane
