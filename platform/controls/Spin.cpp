/*
 * Implements an arrow button that repeats its click on a timer while it is held, a control
 * stacking two such buttons, and a numeric edit that embeds that control. TTimerSpeedButton starts
 * a 400 ms timer on each press and switches it to 100 ms after the first tick. TSpinButton routes
 * its arrows' clicks to OnUpClick or OnDownClick, keeps one arrow marked for the keyboard, and
 * lays the arrows out again on each resize. TSpinEdit makes itself its button's focus control and
 * turns those clicks into steps of Increment, bounded by CheckValue.
 */
#include "Spin.h"

#include <algorithm>
#include <climits>

#include "DateTime.h"
#include "ExtCtrls.h"
#include "Gdi.h"
#include "SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TTimerSpeedButton, TSpeedButton)

VCL_PUBLISHED(TSpinButton, TWinControl) {
    B.Property("Align", &TSpinButton::Align, &TSpinButton::SetAlign).Default(alNone);
    B.Property("Ctl3D", &TSpinButton::Ctl3D, &TSpinButton::SetCtl3D);
    B.Property("DownGlyph", &TSpinButton::DownGlyph, &TSpinButton::SetDownGlyph);
    B.Property("DownNumGlyphs", &TSpinButton::DownNumGlyphs, &TSpinButton::SetDownNumGlyphs).Default(1);
    B.Property("Enabled", &TSpinButton::Enabled, &TSpinButton::SetEnabled).Default(1);
    B.Property("FocusControl", &TSpinButton::FocusControl, &TSpinButton::SetFocusControl);
    B.Property("ShowHint", &TSpinButton::ShowHint, &TSpinButton::SetShowHint);
    B.Property("TabOrder", &TSpinButton::TabOrder, &TSpinButton::SetTabOrder);
    B.Property("TabStop", &TSpinButton::TabStop, &TSpinButton::SetTabStop).Default(0);
    B.Property("UpGlyph", &TSpinButton::UpGlyph, &TSpinButton::SetUpGlyph);
    B.Property("UpNumGlyphs", &TSpinButton::UpNumGlyphs, &TSpinButton::SetUpNumGlyphs).Default(1);
    B.Property("Visible", &TSpinButton::Visible, &TSpinButton::SetVisible).Default(1);
}

VCL_PUBLISHED(TSpinEdit, TCustomEdit) {
    B.Property("AutoSelect", &TSpinEdit::AutoSelect, &TSpinEdit::SetAutoSelect).Default(1);
    B.Property("Color", &TSpinEdit::Color, &TSpinEdit::SetColor).Default(clWindow).Idents(ColorIdents());
    B.Property("Ctl3D", &TSpinEdit::Ctl3D, &TSpinEdit::SetCtl3D);
    B.Property("EditorEnabled", &TSpinEdit::EditorEnabled, &TSpinEdit::SetEditorEnabled).Default(1);
    B.Property("Enabled", &TSpinEdit::Enabled, &TSpinEdit::SetEnabled).Default(1);
    B.Property("Font", &TSpinEdit::Font, &TSpinEdit::SetFont);
    B.Property("Increment", &TSpinEdit::Increment, &TSpinEdit::SetIncrement).Default(1);
    B.Property("MaxLength", &TSpinEdit::MaxLength, &TSpinEdit::SetMaxLength).Default(0);
    B.Property("MaxValue", &TSpinEdit::MaxValue, &TSpinEdit::SetMaxValue);
    B.Property("MinValue", &TSpinEdit::MinValue, &TSpinEdit::SetMinValue);
    B.Property("ParentColor", &TSpinEdit::ParentColor, &TSpinEdit::SetParentColor).Default(0);
    B.Property("ParentFont", &TSpinEdit::ParentFont, &TSpinEdit::SetParentFont).Default(1);
    B.Property("ReadOnly", &TSpinEdit::ReadOnly, &TSpinEdit::SetReadOnly).Default(0);
    B.Property("ShowHint", &TSpinEdit::ShowHint, &TSpinEdit::SetShowHint);
    B.Property("TabOrder", &TSpinEdit::TabOrder, &TSpinEdit::SetTabOrder);
    B.Property("TabStop", &TSpinEdit::TabStop, &TSpinEdit::SetTabStop).Default(1);
    B.Property("Value", &TSpinEdit::Value, &TSpinEdit::SetValue);
    B.Property("Visible", &TSpinEdit::Visible, &TSpinEdit::SetVisible).Default(1);
}

namespace {

// The standard arrow: a 7-pixel triangle in a 9 x 6 cell on olive (the
// transparent colour of the lower-left pixel).
std::unique_ptr<TBitmap> ArrowGlyph(bool Up) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(9, 6);
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(clOlive);
    c->FillRect(TRect{0, 0, 9, 6});
    // Row k is 2k+1 pixels wide around column 4, so the base is 7 wide. Up puts the apex at row 1
    // and the base at row 4, Down reverses this, and rows 0 and 5 stay olive.
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t y = Up ? 1 + k : 4 - k;
        for (int32_t x = 4 - k; x <= 4 + k; ++x) c->SetPixels(x, y, clBlack);
    }
    return b;
}

}  // namespace

int32_t EditMinHeight(const TFont* Font) {
    HDC dc = GetDC(nullptr);
    TTextMetric sys{}, own{};
    GetTextMetrics(dc, &sys);
    HGDIOBJ old = SelectObject(dc, Font->Handle());
    GetTextMetrics(dc, &own);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // For example, a 13-pixel font with a 16-pixel system font and 1-pixel borders gives 13 + 13 /
    // 4 + 4 + 2 = 22. The old font is selected back before the screen DC is released.
    const int32_t i = std::min(sys.tmHeight, own.tmHeight);
    return own.tmHeight + i / 4 + GetSystemMetrics(SM_CYBORDER) * 4 + 2;
}

// ---------------------------------------------------------------------------
// TTimerSpeedButton

TTimerSpeedButton::TTimerSpeedButton(TComponent* AOwner) : TSpeedButton(AOwner) {}

void TTimerSpeedButton::SetFocusRect(bool Value) {
    if (FFocusRect == Value) return;
    FFocusRect = Value;
    Invalidate();
}

void TTimerSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TSpeedButton::MouseDown(Button, Shift, X, Y);
    if (!FAllowTimer) return;
    // The timer is made on the first press with the button as its owner. Every press restarts it
    // at the initial pause, so a new hold never begins at the fast rate.
    if (!FRepeatTimer) {
        FRepeatTimer = new TTimer(this);
        FRepeatTimer->SetOnTimer([this](TObject* S) { TimerExpired(S); });
    }
    FRepeatTimer->SetInterval(InitRepeatPause);
    FRepeatTimer->SetEnabled(true);
}

void TTimerSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TSpeedButton::MouseUp(Button, Shift, X, Y);
    if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

void TTimerSpeedButton::TimerExpired(TObject*) {
    FRepeatTimer->SetInterval(RepeatPause);
    // The first tick switches to the fast pause. While the button is not drawn down or lacks the
    // capture, the timer keeps running without clicking.
    if (State() != bsDown || GetCaptureControl() != this) return;
    try {
        Click();
    } catch (...) {
        // Repeating stops before rethrowing, so a failing OnClick is not re-entered every 100 ms.
        FRepeatTimer->SetEnabled(false);
        throw;
    }
}

void TTimerSpeedButton::Paint() {
    TSpeedButton::Paint();
    if (!FFocusRect) return;
    TRect r{3, 3, Width() - 3, Height() - 3};
    if (State() == bsDown) r = TRect{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
    Canvas()->DrawFocusRect(r);
}

// ---------------------------------------------------------------------------
// TSpinButton

TSpinButton::TSpinButton(TComponent* AOwner) : TWinControl(AOwner) {
    TControlStyle s = ControlStyle();
    s.Exclude(csAcceptsControls);
    s.Exclude(csSetCaption);
    s.Include(csFramed);
    s.Include(csOpaque);
    SetControlStyle(s);
    FUpButton = CreateButton();
    FDownButton = CreateButton();
    SetUpGlyph(nullptr);
    SetDownGlyph(nullptr);
    FFocusedButton = FUpButton;
    // AdjustSize lays out 20 x 25: the up arrow gets height 12, and the down arrow starts at 11
    // with height 14, so the two overlap by one pixel.
    SetBounds(Left(), Top(), 20, 25);
}

TTimerSpeedButton* TSpinButton::CreateButton() {
    auto* b = new TTimerSpeedButton(this);
    b->SetOnClick([this](TObject* S) { BtnClick(S); });
    b->SetOnMouseDown([this](TObject*, TMouseButton Button, TShiftState, int32_t, int32_t) { BtnMouseDown(Button); });
    b->SetVisible(true);
    b->SetEnabled(true);
    b->SetParent(this);
    return b;
}

void TSpinButton::SetUpGlyph(const TBitmap* Value) {
    if (Value) {
        FUpButton->SetGlyph(Value);
        return;
    }
    auto g = ArrowGlyph(true);
    FUpButton->SetGlyph(g.get());
    FUpButton->SetNumGlyphs(1);
}

void TSpinButton::SetDownGlyph(const TBitmap* Value) {
    if (Value) {
        FDownButton->SetGlyph(Value);
        return;
    }
    auto g = ArrowGlyph(false);
    FDownButton->SetGlyph(g.get());
    FDownButton->SetNumGlyphs(1);
}

void TSpinButton::SetFocusControl(TWinControl* Value) {
    if (FFocusControl == Value) return;
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    // The free notification lets Notification clear FFocusControl when that control is removed;
    // the old control's registration is dropped first.
    if (Value) Value->FreeNotification(this);
}

void TSpinButton::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TSpinButton::AdjustSize(int32_t& W, int32_t& H) {
    // W and H are left untouched before the arrows exist and while loading, and Loaded applies the
    // layout afterwards. Only W can grow, to at least 15, and the upper arrow takes H / 2.
    if (!FUpButton || IsLoading()) return;
    W = std::max(W, 15);
    FUpButton->SetBounds(0, 0, W, H / 2);
    FDownButton->SetBounds(0, FUpButton->Height() - 1, W, H - FUpButton->Height() + 1);
}

void TSpinButton::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    int32_t w = AWidth, h = AHeight;
    AdjustSize(w, h);
    TWinControl::SetBounds(ALeft, ATop, w, h);
}

void TSpinButton::Loaded() {
    TWinControl::Loaded();
    int32_t w = Width(), h = Height();
    AdjustSize(w, h);
    if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
}

void TSpinButton::SetFocusBtn(TTimerSpeedButton* Btn) {
    // The old arrow's frame is cleared, and the new arrow gets one only while this control has the
    // focus.
    if (!TabStop() || !CanFocus() || Btn == FFocusedButton) return;
    FFocusedButton->SetFocusRect(false);
    FFocusedButton = Btn;
    if (Focused()) FFocusedButton->SetFocusRect(true);
}

void TSpinButton::BtnMouseDown(TMouseButton Button) {
    if (Button != mbLeft) return;
    // The pressed arrow: the one under the capture.
    auto* pressed = dynamic_cast<TTimerSpeedButton*>(GetCaptureControl());
    if (pressed) SetFocusBtn(pressed);
    // Focus goes to FocusControl when it is a focusable tab stop without the focus. Otherwise,
    // including when FocusControl already has the focus, it goes to this control if this control
    // is a focusable tab stop lacking it.
    if (FFocusControl && FFocusControl->TabStop() && FFocusControl->CanFocus() && !FFocusControl->Focused())
        FFocusControl->SetFocus();
    else if (TabStop() && !Focused() && CanFocus())
        SetFocus();
}

void TSpinButton::BtnClick(TObject* Sender) {
    if (Sender == FUpButton)
        CallEvent(FOnUpClick, this);
    else if (Sender == FDownButton)
        CallEvent(FOnDownClick, this);
}

bool TSpinButton::WantsKey(uint16_t Key, TShiftState Shift) const {
    return Key == VK_UP || Key == VK_DOWN || TWinControl::WantsKey(Key, Shift);
}

void TSpinButton::KeyDown(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    switch (Key) {
        case VK_UP:
            // An arrow key first moves the focus frame to its arrow, then clicks it; Space clicks
            // whichever arrow holds the frame.
            SetFocusBtn(FUpButton);
            FUpButton->Click();
            break;
        case VK_DOWN:
            SetFocusBtn(FDownButton);
            FDownButton->Click();
            break;
        case VK_SPACE: FFocusedButton->Click(); break;
        default: break;
    }
}

void TSpinButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_SIZE:
            TWinControl::WndProc(Message);
            // The AdjustSize call has already laid out the arrows; bounds are set again only when
            // it widened W to 15.
            if (!IsLoading()) {
                int32_t w = Width(), h = Height();
                AdjustSize(w, h);
                if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
            }
            Message.Result = 0;
            return;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            TWinControl::WndProc(Message);
            FFocusedButton->SetFocusRect(Message.Msg == WM_SETFOCUS);
            return;
        default: break;
    }
    TWinControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TSpinEdit

TSpinEdit::TSpinEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
    FButton = new TSpinButton(this);
    FButton->SetBounds(0, 0, 15, 17);
    FButton->SetVisible(true);
    FButton->SetParent(this);
    // With the edit as focus control, a press on an arrow focuses the edit.
    FButton->SetFocusControl(this);
    FButton->SetOnUpClick([this](TObject* S) { UpClick(S); });
    FButton->SetOnDownClick([this](TObject* S) { DownClick(S); });
    // The text is set directly rather than through SetValue, so the initial "0" is not bounded.
    SetTextProp("0");
    TControlStyle s = ControlStyle();
    s.Exclude(csSetCaption);
    SetControlStyle(s);
}

void TSpinEdit::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    // ES_MULTILINE is needed because the edit-rectangle messages used by SetEditRect only act on
    // multiline edits. WS_CLIPCHILDREN keeps the edit from painting over the embedded button.
    Params.Style |= ES_MULTILINE | WS_CLIPCHILDREN;
}

void TSpinEdit::CreateWindowDone() {
    TCustomEdit::CreateWindowDone();
    SetEditRect();
}

void TSpinEdit::SetEditRect() {
    if (!HandleAllocated()) return;
    TRect r;
    Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    // For example, a 121-pixel client with a 15-pixel button gives a text area 104 pixels wide.
    r = TRect{0, 0, ClientWidth() - FButton->Width() - 2, ClientHeight() + 1};
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

void TSpinEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_SIZE: {
            TCustomEdit::WndProc(Message);
            // A window that cannot take the height asked for must not ask
            // again from the size message that answers.
            const int32_t minHeight = EditMinHeight(Font());
            // For example, with a 22-pixel minimum, a height of 18 is raised to 22. The nested
            // WM_SIZE that follows sees FSizing set and takes the layout branch instead.
            if (Height() < minHeight && !FSizing) {
                FSizing = true;
                try {
                    SetHeight(minHeight);
                } catch (...) {
                    FSizing = false;
                    throw;
                }
                FSizing = false;
            } else if (FButton) {
                // With a 15-pixel button and Ctl3D, the button sits at Width - 20 with height
                // Height - 5; otherwise it sits at Width - 15, one pixel down, with height Height
                // - 3.
                if (Ctl3D())
                    FButton->SetBounds(Width() - FButton->Width() - 5, 0, FButton->Width(), Height() - 5);
                else
                    FButton->SetBounds(Width() - FButton->Width(), 1, FButton->Width(), Height() - 3);
                SetEditRect();
            }
            return;
        }
        case WM_PASTE:
        case WM_CUT:
            // Paste and cut are dropped when typing is disabled or the edit is read-only.
            if (!FEditorEnabled || ReadOnly()) return;
            break;
        default: break;
    }
    TCustomEdit::WndProc(Message);
}

bool TSpinEdit::IsValidChar(char32_t Key) const {
    // The separator goes through unsigned char so a byte above 127 is not sign-extended into a
    // huge code point.
    const char32_t sep = static_cast<unsigned char>(FormatSettings().DecimalSeparator);
    bool ok = Key == sep || Key == '+' || Key == '-' || (Key >= '0' && Key <= '9') || (Key < 32 && Key != VK_RETURN);
    // With the editor disabled, only control characters other than Return and Backspace pass.
    if (!FEditorEnabled && ok && (Key >= 32 || Key == VK_BACK || Key == VK_DELETE)) ok = false;
    return ok;
}

void TSpinEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (Key == VK_UP)
        UpClick(this);
    else if (Key == VK_DOWN)
        DownClick(this);
    TCustomEdit::KeyDown(Key, Shift);
}

void TSpinEdit::KeyPress(char32_t& Key) {
    if (!IsValidChar(Key)) {
        Key = 0;
        MessageBeep(0);
    }
    if (Key != 0) TCustomEdit::KeyPress(Key);
}

int32_t TSpinEdit::CheckValue(int32_t NewValue) const {
    // Equal bounds mean no limit. Swapped bounds are ordered first because std::clamp needs lower
    // ≤ upper; for example, MinValue 10 and MaxValue 1 bring 15 to 10 and -3 to 1.
    if (FMaxValue != FMinValue) return std::clamp(NewValue, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
    return NewValue;
}

int32_t TSpinEdit::Value() const {
    try {
        return StrToInt(Text());
    } catch (const EConvertError&) {
        return FMinValue;
    }
}

void TSpinEdit::SetValue(int32_t NewValue) { SetTextProp(IntToStr(CheckValue(NewValue))); }

void TSpinEdit::UpClick(TObject*) {
    if (ReadOnly()) {
        MessageBeep(0);
        return;
    }
    // Saturates instead of wrapping past the integer range.
    const int64_t v = int64_t(Value()) + FIncrement;
    // For example, 2147483647 plus an Increment of 5 is 2147483652 in 64 bits and is held at
    // 2147483647 before CheckValue bounds it. A negative Increment steps the other way.
    SetValue(int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
}

void TSpinEdit::DownClick(TObject*) {
    if (ReadOnly()) {
        MessageBeep(0);
        return;
    }
    const int64_t v = int64_t(Value()) - FIncrement;
    SetValue(int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
}

void TSpinEdit::DoExit() {
    TCustomEdit::DoExit();
    // Leaving the edit rewrites text whose number is out of range, so 250 with bounds 0..100
    // becomes 100.
    if (CheckValue(Value()) != Value()) SetValue(Value());
}

}  // namespace vcl
