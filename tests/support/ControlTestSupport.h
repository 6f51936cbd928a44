// Driving controls through the real input path in tests: mouse and keys are
// fed at screen coordinates and reach the controls through the message
// loop; pixels are read back from the form's surface.
#pragma once

#include <string>

#include "Controls.h"
#include "Forms.h"
#include "WinBackend.h"
#include "Windows.h"

namespace controltest {

inline void Pump() { vcl::Application()->ProcessMessages(); }

inline void PressKey(int Vk) {
    vcl::FeedKey(Vk, true);
    vcl::FeedKey(Vk, false);
    Pump();
}

inline void TypeChars(const std::u32string& Text) {
    for (char32_t c : Text) vcl::FeedChar(c);
    Pump();
}

// Moves the pointer to P of C's client area.
inline void MoveTo(vcl::TControl* C, vcl::TPoint P) {
    const vcl::TPoint s = C->ClientToScreen(P);
    vcl::FeedMouseMove(s.X, s.Y);
    Pump();
}

inline void MouseAt(vcl::TControl* C, vcl::TPoint P, bool Down, vcl::TInputButton Button = vcl::mbLeftButton) {
    const vcl::TPoint s = C->ClientToScreen(P);
    vcl::FeedMouseButton(Button, Down, s.X, s.Y);
    Pump();
}

inline void ClickAt(vcl::TControl* C, vcl::TPoint P) {
    MouseAt(C, P, true);
    MouseAt(C, P, false);
}

// The colour on screen at P of C's client area, read from its form's
// surface (what was painted last; pump first).
inline vcl::COLORREF ScreenPixel(vcl::TControl* C, vcl::TPoint P) {
    using namespace vcl;
    TCustomForm* f = C->GetParentForm();
    if (!f) return CLR_INVALID;
    HWND top = f->Handle();
    TPixelView v;
    if (!GetWindowSurface(top, &v)) return CLR_INVALID;
    TRect wr;
    GetWindowRect(top, &wr);
    const TPoint s = C->ClientToScreen(P);
    const int32_t x = s.X - wr.Left, y = s.Y - wr.Top;
    if (x < 0 || y < 0 || x >= v.Width || y >= v.Height) return CLR_INVALID;
    const uint32_t px = v.Row(y)[x];
    return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

inline vcl::COLORREF Sys(int Index) { return vcl::GetSysColor(Index); }

}  // namespace controltest
