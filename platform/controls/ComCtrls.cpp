/*
 * Implements the up-down control: a 16-bit Position kept within Min..Max, stepped by Increment
 * from arrow clicks, held-button repeats, arrow keys or the UDM_ messages, and written into the
 * associated control's text on each change. Step is the one path that moves the position on user
 * input: it asks CanChange (OnChanging) and then fires OnClick. FHeld, FInside, FPressTime and
 * FTimer carry one mouse press: MouseDown sets them, MouseMove and TimerExpired read them, and
 * MouseUp or a cancel or capture-loss message clears them. PaintWindow draws each arrow pressed
 * only while it is held and the pointer is on it.
 */
#include "ComCtrls.h"

#include <algorithm>

#include "Clock.h"
#include "ExtCtrls.h"
#include "Gdi.h"
#include "SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TCustomUpDown, TWinControl)
VCL_PUBLISHED(TUpDown, TCustomUpDown) {
    // The Default values given for the up-down's own fields match the initializers in the class,
    // so only changed values are written out.
    B.Property("AlignButton", &TUpDown::AlignButton, &TUpDown::SetAlignButton).Default(udRight);
    B.Property("Associate", &TUpDown::Associate, &TUpDown::SetAssociate);
    B.Property("ArrowKeys", &TUpDown::ArrowKeys, &TUpDown::SetArrowKeys).Default(1);
    B.Property("Enabled", &TUpDown::Enabled, &TUpDown::SetEnabled).Default(1);
    B.Property("Increment", &TUpDown::Increment, &TUpDown::SetIncrement).Default(1);
    B.Property("Min", &TUpDown::Min, &TUpDown::SetMin).Default(0);
    B.Property("Max", &TUpDown::Max, &TUpDown::SetMax).Default(100);
    B.Property("Orientation", &TUpDown::Orientation, &TUpDown::SetOrientation).Default(udVertical);
    B.Property("Position", &TUpDown::Position, &TUpDown::SetPosition).Default(0);
    B.Property("ShowHint", &TUpDown::ShowHint, &TUpDown::SetShowHint);
    B.Property("TabOrder", &TUpDown::TabOrder, &TUpDown::SetTabOrder);
    B.Property("TabStop", &TUpDown::TabStop, &TUpDown::SetTabStop).Default(0);
    B.Property("Thousands", &TUpDown::Thousands, &TUpDown::SetThousands).Default(1);
    B.Property("Visible", &TUpDown::Visible, &TUpDown::SetVisible).Default(1);
    B.Property("Wrap", &TUpDown::Wrap, &TUpDown::SetWrap).Default(0);
}

namespace {

// Delay before the first auto-repeat of a held arrow; TimerExpired then switches the timer to
// kRepeatMs.
constexpr uint32_t kFirstRepeatMs = 400;
constexpr uint32_t kRepeatMs = 100;

// Steps per tick after a number of seconds held: the classic acceleration.
int32_t AcceleratedSteps(uint64_t HeldNs) {
    // Whole seconds only: held 1.9 s gives s = 1 and one step, 2.9 s gives 5 steps, and from 5 s
    // on each tick moves 20 increments.
    const uint64_t s = HeldNs / 1000000000ull;
    return s >= 5 ? 20 : s >= 2 ? 5 : 1;
}

}  // namespace

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TWinControl(AOwner) {
    // The width of a system vertical scroll bar, so the arrows match a scroll bar's; the height of
    // 33 is split between the two buttons.
    SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), 33);
    SetParentColor(false);
    SetColor(clBtnFace);
    TControlStyle s = ControlStyle();
    // Without csClickEvents the base WM_LBUTTONUP handling never marks a click, so clicks reach
    // the program only through Step's OnClick.
    s.Exclude(csClickEvents);
    s.Exclude(csSetCaption);
    SetControlStyle(s);
}

// Unregisters the free notification from the associate so it does not notify a destroyed up-down.
TCustomUpDown::~TCustomUpDown() { SetAssociate(nullptr); }

void TCustomUpDown::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    // Once the associate is being freed the pointer is dropped, so UpdateAssociate and
    // PlaceAtAssociate never touch it again.
    if (Operation == opRemove && AComponent == FAssociate) FAssociate = nullptr;
}

void TCustomUpDown::SetAssociate(TWinControl* Value) {
    // Self is refused outright, and in that case the previous associate stays in place.
    if (Value == this) return;
    // The old associate no longer needs to report its destruction here.
    if (FAssociate) FAssociate->RemoveFreeNotification(this);
    FAssociate = Value;
    if (!Value) return;
    Value->FreeNotification(this);
    PlaceAtAssociate();
    UpdateAssociate();
}

void TCustomUpDown::PlaceAtAssociate() {
    // Both rectangles are in the common parent's client coordinates, so the layout is done only
    // for siblings and never while streaming.
    if (!FAssociate || IsLoading() || FAssociate->Parent() != Parent()) return;
    // Beside the edit, which gives up the room: at its right edge, or its
    // left one.
    const TRect a = FAssociate->BoundsRect();
    const int32_t w = Width();
    if (FAlignButton == udRight) {
        // Example: edit at Left 10, Width 100, up-down Width 17: the edit shrinks to 83 and the
        // up-down sits at 110 - 17 = 93; an edit narrower than the button is cut to width 0.
        FAssociate->SetBounds(a.Left, a.Top, std::max(a.Width() - w, 0), a.Height());
        SetBounds(a.Right - w, a.Top, w, a.Height());
    } else {
        FAssociate->SetBounds(a.Left + w, a.Top, std::max(a.Width() - w, 0), a.Height());
        SetBounds(a.Left, a.Top, w, a.Height());
    }
}

void TCustomUpDown::UpdateAssociate() {
    if (!FAssociate) return;
    std::string text = IntToStr(FPosition);
    // Grouping applies from four digits on. Example: -12345 gives digits "12345"; a separator goes
    // before index 2 because 5 - 2 is a multiple of 3, giving "-12,345" with a comma separator.
    if (FThousands && std::abs(int32_t(FPosition)) >= 1000) {
        const char sep = FormatSettings().ThousandSeparator;
        const bool neg = FPosition < 0;
        std::string digits = text.substr(neg ? 1 : 0), grouped;
        for (size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) grouped += sep;
            grouped += digits[i];
        }
        text = (neg ? "-" : "") + grouped;
    }
    FAssociate->SetText(text);
}

void TCustomUpDown::SetAlignButton(TUDAlignButton Value) {
    if (FAlignButton == Value) return;
    FAlignButton = Value;
    PlaceAtAssociate();
}

void TCustomUpDown::SetMin(int16_t Value) {
    FMin = Value;
    // Re-clamping the current position into the new range also rewrites the associate's text.
    SetPosition(FPosition);
}

void TCustomUpDown::SetMax(int16_t Value) {
    FMax = Value;
    SetPosition(FPosition);
}

void TCustomUpDown::SetOrientation(TUDOrientation Value) {
    if (FOrientation == Value) return;
    FOrientation = Value;
    Invalidate();
}

void TCustomUpDown::SetThousands(bool Value) {
    if (FThousands == Value) return;
    FThousands = Value;
    UpdateAssociate();
}

void TCustomUpDown::SetPosition(int16_t Value) {
    // The range may be given in either order; while loading, the value is stored unclamped.
    if (!IsLoading()) Value = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
    FPosition = Value;
    UpdateAssociate();
}

bool TCustomUpDown::CanChange() {
    bool allow = true;
    if (FOnChanging) {
        // The handler is called through a copy, so it may replace OnChanging while it runs without
        // destroying the running function.
        const TUDChangingEvent h = FOnChanging;
        h(this, allow);
    }
    return allow;
}

void TCustomUpDown::Step(TUDBtnType Button, int32_t Steps) {
    // The range may run either way: Max below Min reverses the arrows.
    const int32_t lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
    // btNext moves towards Max: with Min 0, Max 100 it adds, with Min 100, Max 0 it subtracts.
    const int32_t dir = (Button == btNext) == (FMax >= FMin) ? 1 : -1;
    // Computed in 64 bits so Increment times Steps cannot overflow before the range check.
    // Example: position 98, Increment 1, Steps 5 gives 103, which becomes 100, or 0 with Wrap,
    // since wrapping jumps to the other end rather than carrying the remainder.
    int64_t p = int64_t(FPosition) + int64_t(dir) * FIncrement * Steps;
    if (p > hi) p = FWrap ? lo : hi;
    if (p < lo) p = FWrap ? hi : lo;
    // At a limit without Wrap nothing changes, OnChanging is not asked, but OnClick still fires; a
    // vetoed change returns before OnClick.
    if (p != FPosition) {
        if (!CanChange()) return;
        FPosition = int16_t(p);
        UpdateAssociate();
    }
    if (FOnClick) {
        const TUDClickEvent h = FOnClick;
        h(this, Button);
    }
}

TRect TCustomUpDown::ButtonRect(TUDBtnType Button) const {
    const int32_t w = Width(), h = Height();
    // Vertical: Next is the upper half and Prev the lower one; with an odd height of 33, Next gets
    // rows 0..15 and Prev rows 16..32. Horizontal: Next is the right half.
    if (FOrientation == udVertical)
        return Button == btNext ? TRect{0, 0, w, h / 2} : TRect{0, h / 2, w, h};
    return Button == btNext ? TRect{w / 2, 0, w, h} : TRect{0, 0, w / 2, h};
}

TUDBtnType TCustomUpDown::ButtonAt(int32_t X, int32_t Y) const {
    // Any point outside the Next rectangle counts as Prev.
    return ButtonRect(btNext).Contains(TPoint{X, Y}) ? btNext : btPrev;
}

void TCustomUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TWinControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled()) return;
    // FHeld is set before Step so the pressed arrow paints at once, and the handlers run by Step
    // may end the press.
    FHeld = ButtonAt(X, Y);
    FInside = true;
    FPressTime = Clock::NowNs();
    Invalidate();
    Step(static_cast<TUDBtnType>(FHeld));
    if (FHeld < 0) return;  // the handler may have let go meanwhile
    // The timer is made once, with this control as owner, and reused for later presses.
    if (!FTimer) {
        FTimer = new TTimer(this);
        FTimer->SetOnTimer([this](TObject*) { TimerExpired(); });
    }
    FTimer->SetInterval(kFirstRepeatMs);
    FTimer->SetEnabled(true);
}

void TCustomUpDown::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    TWinControl::MouseMove(Shift, X, Y);
    if (FHeld < 0) return;
    // Only the crossing of the pressed arrow's edge triggers a repaint, not each move.
    const bool inside = ButtonRect(static_cast<TUDBtnType>(FHeld)).Contains(TPoint{X, Y});
    if (inside != FInside) {
        FInside = inside;
        Invalidate();
    }
}

void TCustomUpDown::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TWinControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || FHeld < 0) return;
    FHeld = -1;
    if (FTimer) FTimer->SetEnabled(false);
    Invalidate();
}

void TCustomUpDown::TimerExpired() {
    // Each expiry after the first runs at kRepeatMs. With the pointer off the arrow the timer
    // keeps running but steps nothing, and acceleration still counts from the original press.
    FTimer->SetInterval(kRepeatMs);
    if (FHeld < 0 || !FInside) return;
    Step(static_cast<TUDBtnType>(FHeld), AcceleratedSteps(Clock::NowNs() - FPressTime));
}

bool TCustomUpDown::WantsKey(uint16_t Key, TShiftState Shift) const {
    // Claiming the arrow keys keeps HandleKey from offering them to the form as dialog navigation
    // keys.
    return (FArrowKeys && (Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT)) ||
           TWinControl::WantsKey(Key, Shift);
}

void TCustomUpDown::KeyDown(uint16_t& Key, TShiftState Shift) {
    // The base call runs OnKeyDown first; a handler that sets Key to 0 stops the step here.
    TWinControl::KeyDown(Key, Shift);
    if (!FArrowKeys) return;
    if (Key == VK_UP || Key == VK_RIGHT) {
        Step(btNext);
        // Zeroing the key tells HandleKey it was consumed, so it goes no further.
        Key = 0;
    } else if (Key == VK_DOWN || Key == VK_LEFT) {
        Step(btPrev);
        Key = 0;
    }
}

void TCustomUpDown::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case UDM_SETRANGE:
            // The low word is Max and the high word Min, each read as signed 16 bits, so
            // MAKELONG(100, -5) gives Max 100 and Min -5.
            FMax = static_cast<int16_t>(LOWORD(uintptr_t(Message.LParam)));
            FMin = static_cast<int16_t>(HIWORD(uintptr_t(Message.LParam)));
            SetPosition(FPosition);
            return;
        // Packed in the same layout UDM_SETRANGE reads.
        case UDM_GETRANGE: Message.Result = LRESULT(MAKELONG(uint16_t(FMax), uint16_t(FMin))); return;
        case UDM_SETPOS: {
            const int16_t old = FPosition;
            // The result is the old position; the new one is clamped into the range and shown in
            // the associate.
            SetPosition(static_cast<int16_t>(Message.LParam));
            Message.Result = old;
            return;
        }
        case UDM_GETPOS: Message.Result = FPosition; return;
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // A lost capture or cancel mode ends the press like MouseUp, without its OnMouseUp
            // event, then passes on to the base handling.
            if (FHeld >= 0) {
                FHeld = -1;
                if (FTimer) FTimer->SetEnabled(false);
                Invalidate();
            }
            break;
        default: break;
    }
    TWinControl::WndProc(Message);
}

void TCustomUpDown::PaintWindow(HDC DC) {
    const bool vertical = FOrientation == udVertical;
    for (TUDBtnType b : {btNext, btPrev}) {
        TRect r = ButtonRect(b);
        unsigned state = vertical ? (b == btNext ? DFCS_SCROLLUP : DFCS_SCROLLDOWN)
                                  : (b == btNext ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT);
        // Drawn pressed only while this arrow is held and the pointer is still on it.
        if (FHeld == int(b) && FInside) state |= DFCS_PUSHED;
        if (!Enabled()) state |= DFCS_INACTIVE;
        DrawFrameControl(DC, &r, DFC_SCROLL, state);
    }
}

}  // namespace vcl
