/*
 * Implements a label, a push button, a check box, a radio button and a single-line edit box, each
 * painting itself with GDI calls, along with the property tables that publish their streamed
 * properties and defaults. The shared helpers place button text and images by the BS_* alignment
 * bits. TButtonControl turns mouse and space-key input into a pressed look and a Click, and the
 * check box and radio button both paint through PaintCheckLike. TCustomEdit stores its text as
 * UTF-8 in FText and positions as code point indices in FAnchor and FCaret. It maps those indices
 * to byte offsets through Starts and to pixels through MakeLayout, and routes its own edits
 * through ReplaceRange, whose FUserChange flag tells TextChanged to keep the caret. A window timer
 * blinks the caret; it is started by ResetBlink and killed on focus loss and in the destructor.
 */
#include "StdCtrls.h"

#include <algorithm>
#include <cstdlib>

#include "Forms.h"
#include "Gdi.h"
#include "SysColors.h"
#include "SysUtils.h"
#include "TextEngine.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TCustomLabel, TGraphicControl)
VCL_PUBLISHED(TLabel, TCustomLabel) {
    // Each entry binds a streamed name to a getter and setter; boolean defaults are written as 1
    // and 0.
    B.Property("Align", &TLabel::Align, &TLabel::SetAlign).Default(alNone);
    B.Property("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).Default(taLeftJustify);
    B.Property("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(1);
    B.Property("Caption", &TLabel::Caption, &TLabel::SetCaption);
    B.Property("Color", &TLabel::Color, &TLabel::SetColor).Idents(ColorIdents());
    B.Property("Enabled", &TLabel::Enabled, &TLabel::SetEnabled).Default(1);
    B.Property("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
    B.Property("Font", &TLabel::Font, &TLabel::SetFont);
    B.Property("Layout", &TLabel::Layout, &TLabel::SetLayout).Default(tlTop);
    B.Property("ParentColor", &TLabel::ParentColor, &TLabel::SetParentColor).Default(1);
    B.Property("ParentFont", &TLabel::ParentFont, &TLabel::SetParentFont).Default(1);
    B.Property("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar).Default(1);
    B.Property("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(0);
    B.Property("Visible", &TLabel::Visible, &TLabel::SetVisible).Default(1);
    B.Property("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(0);
}
VCL_IMPLEMENT_CLASS(TButtonControl, TWinControl)
VCL_PUBLISHED(TButton, TButtonControl) {
    B.Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(0);
    B.Property("Caption", &TButton::Caption, &TButton::SetCaption);
    B.Property("Default", &TButton::Default, &TButton::SetDefault).Default(0);
    B.Property("Enabled", &TButton::Enabled, &TButton::SetEnabled).Default(1);
    B.Property("Font", &TButton::Font, &TButton::SetFont);
    B.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0);
    B.Property("ParentFont", &TButton::ParentFont, &TButton::SetParentFont).Default(1);
    B.Property("TabOrder", &TButton::TabOrder, &TButton::SetTabOrder);
    B.Property("TabStop", &TButton::TabStop, &TButton::SetTabStop).Default(1);
    B.Property("Visible", &TButton::Visible, &TButton::SetVisible).Default(1);
}
VCL_IMPLEMENT_CLASS(TCustomCheckBox, TButtonControl)
VCL_PUBLISHED(TCheckBox, TCustomCheckBox) {
    // With taRightJustify, CreateParams adds no BS_LEFTTEXT, so by default the box sits on the
    // left and the caption on the right.
    B.Property("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment).Default(taRightJustify);
    B.Property("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(0);
    B.Property("Caption", &TCheckBox::Caption, &TCheckBox::SetCaption);
    B.Property("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Default(0);
    B.Property("Color", &TCheckBox::Color, &TCheckBox::SetColor).Idents(ColorIdents());
    B.Property("Enabled", &TCheckBox::Enabled, &TCheckBox::SetEnabled).Default(1);
    B.Property("Font", &TCheckBox::Font, &TCheckBox::SetFont);
    B.Property("ParentColor", &TCheckBox::ParentColor, &TCheckBox::SetParentColor).Default(1);
    B.Property("ParentFont", &TCheckBox::ParentFont, &TCheckBox::SetParentFont).Default(1);
    B.Property("State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked);
    B.Property("TabOrder", &TCheckBox::TabOrder, &TCheckBox::SetTabOrder);
    B.Property("TabStop", &TCheckBox::TabStop, &TCheckBox::SetTabStop).Default(1);
    B.Property("Visible", &TCheckBox::Visible, &TCheckBox::SetVisible).Default(1);
}
VCL_PUBLISHED(TRadioButton, TButtonControl) {
    B.Property("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment).Default(taRightJustify);
    B.Property("Caption", &TRadioButton::Caption, &TRadioButton::SetCaption);
    B.Property("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(0);
    B.Property("Color", &TRadioButton::Color, &TRadioButton::SetColor).Idents(ColorIdents());
    B.Property("Enabled", &TRadioButton::Enabled, &TRadioButton::SetEnabled).Default(1);
    B.Property("Font", &TRadioButton::Font, &TRadioButton::SetFont);
    B.Property("ParentColor", &TRadioButton::ParentColor, &TRadioButton::SetParentColor).Default(1);
    B.Property("ParentFont", &TRadioButton::ParentFont, &TRadioButton::SetParentFont).Default(1);
    B.Property("TabOrder", &TRadioButton::TabOrder, &TRadioButton::SetTabOrder);
    B.Property("Visible", &TRadioButton::Visible, &TRadioButton::SetVisible).Default(1);
}
VCL_IMPLEMENT_CLASS(TCustomEdit, TWinControl)
VCL_PUBLISHED(TEdit, TCustomEdit) {
    B.Property("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect).Default(1);
    B.Property("BorderStyle", &TEdit::BorderStyle, &TEdit::SetBorderStyle).Default(bsSingle);
    B.Property("CharCase", &TEdit::CharCase, &TEdit::SetCharCase).Default(ecNormal);
    // The default clWindow matches the colour the TCustomEdit constructor sets.
    B.Property("Color", &TEdit::Color, &TEdit::SetColor).Default(clWindow).Idents(ColorIdents());
    B.Property("Enabled", &TEdit::Enabled, &TEdit::SetEnabled).Default(1);
    B.Property("Font", &TEdit::Font, &TEdit::SetFont);
    B.Property("HideSelection", &TEdit::HideSelection, &TEdit::SetHideSelection).Default(1);
    // Zero means no limit; KeyPress checks the length only when MaxLength is above zero.
    B.Property("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0);
    B.Property("ParentFont", &TEdit::ParentFont, &TEdit::SetParentFont).Default(1);
    B.Property("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(0);
    B.Property("TabOrder", &TEdit::TabOrder, &TEdit::SetTabOrder);
    B.Property("TabStop", &TEdit::TabStop, &TEdit::SetTabStop).Default(1);
    // Text goes through SetTextProp, the same setter ReplaceRange and SetCharCase use.
    B.Property("Text", &TEdit::Text, &TEdit::SetTextProp);
    B.Property("Visible", &TEdit::Visible, &TEdit::SetVisible).Default(1);
}

namespace {

// The side of the check or radio mark in pixels; kCheckGap is the space between the mark and the
// caption.
constexpr int32_t kCheckSize = 13;
constexpr int32_t kCheckGap = 4;
// The inset, in pixels, of the edit text from the client edge. It is used on both sides when
// computing the visible width and in every x mapping.
constexpr int32_t kEditMargin = 2;
// The timer id matched in WM_TIMER to tell the caret blink from other timers.
constexpr UINT_PTR kBlinkTimer = 1;
constexpr UINT kBlinkMs = 530;

// Shrinks R by D on every side; a negative D grows it. Nothing keeps the result non-empty.
TRect Deflate(TRect R, int32_t D) { return TRect{R.Left + D, R.Top + D, R.Right - D, R.Bottom - D}; }

// Measures Text with Font as DrawText would format it (DT_CALCRECT) in a
// memory DC, so that no window is needed.
TRect MeasureText(const TFont* Font, const std::string& Text, TRect R, unsigned Format) {
    HDC dc = CreateCompatibleDC(nullptr);
    // If no memory DC can be made, R comes back unmeasured, so the caller sees the rectangle it
    // passed in.
    if (!dc) return R;
    // The old object is put back before DeleteDC so the font is not left selected into a deleted
    // DC.
    HGDIOBJ old = SelectObject(dc, Font->Handle());
    DrawText(dc, Text, &R, Format | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return R;
}

// Only space and tab separate words, so punctuation counts as part of a word: "a,b c" holds the
// words "a,b" and "c".
bool IsWordChar(char32_t C) { return C != ' ' && C != '\t'; }

// The DT_* flags of a button's text from its BS_* alignment bits; without
// horizontal bits the text goes to DefaultCenter's side.
unsigned ButtonTextFlags(DWORD Style, bool DefaultCenter) {
    // BS_MULTILINE wraps the text within the width; otherwise the text is kept on one line.
    unsigned f = (Style & BS_MULTILINE) ? unsigned(DT_WORDBREAK) : unsigned(DT_SINGLELINE);
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so masking with it gives exactly one of left,
    // right, centre or neither.
    switch (Style & BS_CENTER) {
        case BS_LEFT: f |= DT_LEFT; break;
        case BS_RIGHT: f |= DT_RIGHT; break;
        case BS_CENTER: f |= DT_CENTER; break;
        default: f |= DefaultCenter ? DT_CENTER : DT_LEFT; break;
    }
    return f;
}

// Where a block H high goes in R by the BS_* vertical bits (centred
// without them).
int32_t ButtonBlockTop(const TRect& R, int32_t H, DWORD Style) {
    // BS_VCENTER is BS_TOP and BS_BOTTOM together. In the centred case R from 0 to 25 and H 13
    // give top 6.
    switch (Style & BS_VCENTER) {
        case BS_TOP: return R.Top;
        case BS_BOTTOM: return R.Bottom - H;
        default: return R.Top + (R.Bottom - R.Top - H) / 2;
    }
}

}  // namespace

void DrawButtonText(HDC DC, const std::string& Text, const TRect& R, DWORD Style, TColor Color, bool Enabled,
                    bool DefaultCenter, TRect* Drawn) {
    // Measures first in a zero-height rectangle as wide as R, places the block vertically, then
    // draws into a rectangle exactly the measured height.
    const unsigned flags = ButtonTextFlags(Style, DefaultCenter);
    TRect m{R.Left, R.Top, R.Right, R.Top};
    // An empty caption is measured as one space, so the block still has one line's height for
    // positioning and for the Drawn frame.
    DrawText(DC, Text.empty() ? std::string(" ") : Text, &m, flags | DT_CALCRECT);
    const int32_t h = m.Bottom - m.Top;
    const int32_t top = ButtonBlockTop(R, h, Style);
    TRect t{R.Left, top, R.Right, top + h};
    DrawControlText(DC, Text, t, flags, Color, Enabled);
    if (Drawn) {
        // DT_CALCRECT can report a width beyond R for a single line or an unbreakable word, so the
        // width is capped to R's.
        const int32_t w = std::min(m.Right - m.Left, R.Right - R.Left);
        // Uses the same alignment flags as the drawing. For example, R from 20 to 100 with w 40
        // centred gives left 40, and right-aligned gives left 60.
        const int32_t left = (flags & DT_CENTER) ? R.Left + (R.Right - R.Left - w) / 2
                             : (flags & DT_RIGHT) ? R.Right - w
                                                  : R.Left;
        *Drawn = TRect{left, top, left + w, top + h};
    }
}

bool DrawButtonImage(HDC DC, const TRect& R, DWORD Style, WPARAM ImageType, LPARAM Image) {
    int32_t w = 0, h = 0;
    // The image is used only when the style bit, the stored image type and a non-null handle all
    // agree; otherwise the function returns false and the caller draws the caption instead.
    if ((Style & BS_BITMAP) && ImageType == IMAGE_BITMAP && Image) {
        BITMAP bm;
        // A handle GetObject cannot read counts as having no image.
        if (!GetObject(reinterpret_cast<HBITMAP>(Image), &bm)) return false;
        w = bm.bmWidth;
        h = bm.bmHeight;
    } else if ((Style & BS_ICON) && ImageType == IMAGE_ICON && Image) {
        // An icon's size comes from the system icon metrics, not from the icon itself.
        w = GetSystemMetrics(SM_CXICON);
        h = GetSystemMetrics(SM_CYICON);
    } else {
        return false;
    }
    // Centred by default; the masked BS_LEFT or BS_RIGHT values override the x, just as
    // ButtonTextFlags reads them.
    int32_t x = R.Left + (R.Right - R.Left - w) / 2;
    if ((Style & BS_CENTER) == BS_LEFT) x = R.Left;
    if ((Style & BS_CENTER) == BS_RIGHT) x = R.Right - w;
    const int32_t y = ButtonBlockTop(R, h, Style);
    // Returns DrawIcon's own success, so a failed draw also sends the caller back to text.
    if (ImageType == IMAGE_ICON) return DrawIcon(DC, x, y, reinterpret_cast<HICON>(Image));
    // The bitmap is copied through a memory DC, and the DC's original object is restored before it
    // is deleted.
    HDC mem = CreateCompatibleDC(DC);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HBITMAP>(Image));
    BitBlt(DC, x, y, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return true;
}

DWORD TButtonControl::WindowStyle() const {
    // With a live window, the style is read back from it, so styles changed on the handle are
    // seen.
    if (HWND w = WindowHandleOrNull()) return static_cast<DWORD>(GetWindowLong(w, GWL_STYLE));
    TCreateParams p;
    // Without a handle, the style the window would be created with is computed. The const_cast is
    // needed only because CreateParams is not const.
    const_cast<TButtonControl*>(this)->CreateParams(p);
    return p.Style;
}

void DrawControlText(HDC DC, const std::string& Text, TRect R, unsigned Format, TColor Color, bool Enabled) {
    // Only the background mode is restored at the end; the text colour stays as last set.
    int oldMode = SetBkMode(DC, TRANSPARENT);
    if (Enabled) {
        SetTextColor(DC, ColorToColorRef(Color));
        DrawText(DC, Text, &R, Format);
    } else {
        // A disabled caption is drawn embossed: first in the highlight colour shifted one pixel
        // right and down, then in the shadow colour at its place on top.
        TRect r1{R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1};
        SetTextColor(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawText(DC, Text, &r1, Format);
        SetTextColor(DC, GetSysColor(COLOR_BTNSHADOW));
        DrawText(DC, Text, &R, Format);
    }
    SetBkMode(DC, oldMode);
}

// ---------------------------------------------------------------------------
// TCustomLabel

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Labels start opaque; SetTransparent removes csOpaque when Paint stops filling the
    // background.
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque, csReplicatable});
    SetBounds(0, 0, 65, 17);
    // Shrinks or grows the 65 by 17 start size to fit the caption when AutoSize is on.
    AdjustBounds();
}

// Detaches the free notification registered on the focus control before the label goes away.
TCustomLabel::~TCustomLabel() { SetFocusControl(nullptr); }

unsigned TCustomLabel::DrawTextFlags() const {
    // Layout is not a DrawText flag here; Paint applies the vertical offset itself. taLeftJustify
    // adds nothing because DT_LEFT is zero.
    unsigned f = DT_EXPANDTABS;
    if (FWordWrap) f |= DT_WORDBREAK;
    if (!FShowAccelChar) f |= DT_NOPREFIX;
    if (FAlignment == taRightJustify) f |= DT_RIGHT;
    if (FAlignment == taCenter) f |= DT_CENTER;
    return f;
}

void TCustomLabel::AdjustBounds() {
    // FAdjusting stops re-entry while SetBounds runs. During loading, sizing waits for Loaded,
    // when every property has been read.
    if (!FAutoSize || FAdjusting || IsLoading()) return;
    std::string text = Caption();
    // An empty caption, or a lone "&" that prefix processing would hide, is measured as a space so
    // the label keeps one line's height.
    if (text.empty() || (FShowAccelChar && text == "&")) text = " ";
    // With WordWrap the text is measured at the current width; otherwise it is measured from width
    // zero, and DT_CALCRECT widens the rectangle to the longest line.
    TRect r{0, 0, FWordWrap ? Width() : 0, 0};
    // The alignment bits are dropped because only the size is needed from the measurement.
    r = MeasureText(Font(), text, r, DrawTextFlags() & ~unsigned(DT_RIGHT | DT_CENTER));
    int32_t w = FWordWrap ? Width() : r.Right;
    int32_t x = Left();
    // A right-justified label keeps its right edge. For example, Left 10, Width 65 and a new width
    // 40 give x 35.
    if (FAlignment == taRightJustify && !FWordWrap) x = Left() + Width() - w;
    FAdjusting = true;
    // FAdjusting is cleared on both the normal and the exception path, so one failing SetBounds
    // does not stop all later sizing.
    try {
        SetBounds(x, Top(), w, r.Bottom);
    } catch (...) {
        FAdjusting = false;
        throw;
    }
    FAdjusting = false;
}

void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    // This is the deferred sizing AdjustBounds skipped while loading.
    AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    // Turning AutoSize off keeps the current size; turning it on resizes at once.
    FAutoSize = Value;
    AdjustBounds();
}

void TCustomLabel::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    // csOpaque always mirrors the opposite of FTransparent.
    TControlStyle s = ControlStyle();
    if (Value)
        s.Exclude(csOpaque);
    else
        s.Include(csOpaque);
    SetControlStyle(s);
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
    if (FShowAccelChar == Value) return;
    FShowAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
    if (FFocusControl == Value) return;
    // Moves the free-notification registration to the new control so Notification can clear the
    // pointer when that control is freed.
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (Value) Value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    // Drops the pointer to a focus control being destroyed, so WndProc never reaches a freed
    // control.
    if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::TextChanged() {
    // A caption change first refits the bounds, then repaints with the new text.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::FontChanged() {
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    if (!FTransparent) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(Color());
        c->FillRect(r);
    }
    // The clear brush keeps DrawText from painting a background behind the glyphs.
    c->Brush()->SetStyle(bsClear);
    c->SetFont(Font());
    HDC dc = c->Handle();
    std::string text = Caption();
    unsigned flags = DrawTextFlags();
    // For tlCenter and tlBottom, the text height is measured with the same flags and ClientRect's
    // top is moved down.
    if (FLayout != tlTop) {
        TRect m = r;
        DrawText(dc, text.empty() ? std::string(" ") : text, &m, flags | DT_CALCRECT);
        int32_t h = m.Bottom - m.Top;
        // With a client height of 30 and text 13 high, tlBottom shifts by 17 and tlCenter by 8.
        // Text taller than the client gives a negative shift.
        int32_t off = FLayout == tlBottom ? (r.Bottom - r.Top) - h : ((r.Bottom - r.Top) - h) / 2;
        r.Top += off;
    }
    DrawControlText(dc, text, r, flags, Font()->Color(), Enabled());
}

// ---------------------------------------------------------------------------
// TButtonControl

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
    TControlStyle s = ControlStyle();
    s.Exclude(csDoubleClicks);  // a quick second click is another click
    SetControlStyle(s);
    // Button controls take part in tab navigation by default.
    SetTabStop(true);
}

void TButtonControl::SetPressed(bool Value) {
    // Repaints only on an actual change, so repeated mouse moves over the button do not flood it
    // with invalidations.
    if (FPressed == Value) return;
    FPressed = Value;
    Invalidate();
}

void TButtonControl::PrepareText(HDC DC) const {
    // Selects the font, a transparent background and the font colour into the DC; the previously
    // selected objects are not restored.
    SelectObject(DC, Font()->Handle());
    SetBkMode(DC, TRANSPARENT);
    SetTextColor(DC, ColorToColorRef(Font()->Color()));
}

void TCustomLabel::WndProc(TMessage& Message) {
    // The label never takes focus itself. It forwards its accelerator to FFocusControl and returns
    // without calling the base, whether or not it matched.
    if (Message.Msg == CM_DIALOGCHAR) {
        if (FShowAccelChar && FFocusControl && IsAccel(static_cast<char32_t>(Message.WParam), Caption()) &&
            FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            Message.Result = 1;
        }
        return;
    }
    TGraphicControl::WndProc(Message);
}

void TButtonControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case CM_DIALOGCHAR:
            // Alt with the accelerator: focus and click (a check box toggles).
            if (IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && CanFocus()) {
                SetFocus();
                Click();
                Message.Result = 1;
            }
            return;
        case WM_LBUTTONDOWN:
        // A double click is handled like a second press, since csDoubleClicks was removed in the
        // constructor.
        case WM_LBUTTONDBLCLK:
            if (CanFocus() && !Focused()) SetFocus();
            FMouseTracking = true;
            SetPressed(true);
            break;
        case WM_MOUSEMOVE:
            if (FMouseTracking) {
                // The coordinates are signed 16-bit, so a pointer left of or above the control
                // gives negative values and the button shows unpressed.
                int32_t x = static_cast<int16_t>(LOWORD(uintptr_t(Message.LParam)));
                int32_t y = static_cast<int16_t>(HIWORD(uintptr_t(Message.LParam)));
                TRect r = ClientRect();
                // While the mouse is held, the pressed look follows whether the pointer is inside
                // the client area.
                SetPressed(x >= r.Left && y >= r.Top && x < r.Right && y < r.Bottom);
            }
            break;
        case WM_LBUTTONUP:
            FMouseTracking = false;
            // After the mouse is released, the button stays pressed only while the space key is
            // still held.
            SetPressed(FSpaceDown);
            break;
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // Losing capture ends mouse tracking just as a release does.
            if (FMouseTracking) {
                FMouseTracking = false;
                SetPressed(FSpaceDown);
            }
            break;
        case WM_KILLFOCUS:
            // Losing focus cancels a pending space press, so the later KeyUp does not click.
            FSpaceDown = false;
            SetPressed(false);
            Invalidate();
            break;
        case WM_SETFOCUS: Invalidate(); break;
        default: break;
    }
    TWinControl::WndProc(Message);
}

void TButtonControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    // Space with Alt or Ctrl does not press the button.
    if (Key == VK_SPACE && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl)) {
        FSpaceDown = true;
        SetPressed(true);
    }
}

void TButtonControl::KeyUp(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyUp(Key, Shift);
    // Clicks only when the space press began on this control, so a space pressed elsewhere and
    // released here does nothing.
    if (Key == VK_SPACE && FSpaceDown) {
        FSpaceDown = false;
        // If the mouse is still held down on the button, it stays pressed after the space release.
        SetPressed(FMouseTracking);
        Click();
    }
}

// ---------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
    SetBounds(0, 0, 75, 25);
    SetParentColor(false);
    SetColor(clBtnFace);
}

void TButton::SetDefault(bool Value) {
    if (FDefault == Value) return;
    FDefault = Value;
    Invalidate();
}

bool TButton::IsActiveButton() const {
    TCustomForm* f = GetParentForm();
    TWinControl* ac = f ? f->ActiveControl() : nullptr;
    // The focused button is the active one. Otherwise the Default button is active only while
    // focus is not on another TButton. With no form, ac is null, so a Default button counts as
    // active.
    if (ac == this) return true;
    if (!FDefault) return false;
    return dynamic_cast<TButton*>(ac) == nullptr;
}

void TButton::Click() {
    // The form's modal result is set before the base Click runs, so click handlers already see it.
    if (FModalResult != mrNone)
        if (TCustomForm* f = GetParentForm()) f->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::InvalidateDefaultButtons() {
    // Walks all windowed descendants of the form breadth-first and repaints every Default button,
    // since a focus change can move the active frame. Graphic controls are never queued.
    TCustomForm* f = GetParentForm();
    if (!f) return;
    std::vector<TWinControl*> pending{f};
    for (size_t i = 0; i < pending.size(); ++i)
        for (int j = 0; j < pending[i]->ControlCount(); ++j)
            if (auto* w = dynamic_cast<TWinControl*>(pending[i]->Controls(j))) {
                if (auto* b = dynamic_cast<TButton*>(w); b && b->Default()) b->Invalidate();
                pending.push_back(w);
            }
}

void TButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case CM_DIALOGKEY: {
            WPARAM key = Message.WParam;
            // Enter clicks the active button and Escape clicks a Cancel button, but only if it can
            // take focus; otherwise the key goes on to the base.
            if ((key == VK_RETURN && IsActiveButton()) || (key == VK_ESCAPE && FCancel)) {
                if (CanFocus()) {
                    Click();
                    Message.Result = 1;
                    return;
                }
            }
            break;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The base handles the focus change first, so the active-button frames repainted
            // afterwards reflect the new focus.
            TButtonControl::WndProc(Message);
            InvalidateDefaultButtons();
            return;
        case BM_SETIMAGE:
            // The picture a BS_BITMAP or BS_ICON button shows; the caller
            // keeps owning it.
            Message.Result = Message.WParam == FImageType ? FImage : 0;
            if (Message.WParam == IMAGE_BITMAP || Message.WParam == IMAGE_ICON) {
                FImageType = Message.WParam;
                FImage = Message.LParam;
                Invalidate();
            }
            return;
        case BM_GETIMAGE: Message.Result = Message.WParam == FImageType ? FImage : 0; return;
        default: break;
    }
    TButtonControl::WndProc(Message);
}

void TButton::PaintWindow(HDC DC) {
    TRect r = ClientRect();
    // The active button gets a 1-pixel black frame, and the face is drawn inside it.
    bool active = IsActiveButton();
    if (active) {
        FrameRect(DC, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        r = Deflate(r, 1);
    }
    if (Pressed()) {
        if (active) {
            // Pressed while active, the button is drawn flat with a shadow frame instead of the
            // sunken push look.
            FrameRect(DC, r, GetSysColorBrush(COLOR_BTNSHADOW));
            FillRect(DC, Deflate(r, 1), GetSysColorBrush(COLOR_BTNFACE));
        } else {
            DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
        }
    } else {
        DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
    // Content is inset 4 pixels and shifted one pixel right and down while pressed. The focus
    // rectangle uses the unshifted inset.
    TRect t = Deflate(ClientRect(), 4);
    if (Pressed()) t = TRect{t.Left + 1, t.Top + 1, t.Right + 1, t.Bottom + 1};
    PrepareText(DC);
    const DWORD style = WindowStyle();
    if (!DrawButtonImage(DC, t, style, FImageType, FImage))
        DrawButtonText(DC, Caption(), t, style, Font()->Color(), Enabled(), true);
    if (Focused()) DrawFocusRect(DC, Deflate(ClientRect(), 4));
}

void TButton::CreateParams(TCreateParams& Params) {
    TButtonControl::CreateParams(Params);
    Params.Style |= BS_PUSHBUTTON;
}

// ---------------------------------------------------------------------------
// Check box and radio button

namespace {

// Paints a check box or radio button as its BS_* style says: the mark on
// the left (on the right with BS_LEFTTEXT) or the whole control as a push
// button (BS_PUSHLIKE), the caption aligned by the style, the focus frame
// around the caption.
void PaintCheckLike(HDC DC, TButtonControl* C, TRect R, DWORD Style, unsigned State, const std::string& Text,
                    bool Focused, TColor TextColor) {
    TRect text;
    if (Style & BS_PUSHLIKE) {
        // The push-like look keeps only the pushed and inactive bits of State.
        unsigned push = DFCS_BUTTONPUSH | (State & (DFCS_PUSHED | DFCS_INACTIVE));
        // Checked shows as sunken only when not already pushed; pushing a checked button draws the
        // plain pushed face.
        if (State & DFCS_CHECKED) push |= (State & DFCS_PUSHED) ? 0 : DFCS_CHECKED;
        DrawFrameControl(DC, &R, DFC_BUTTON, push);
        text = Deflate(R, 4);
        // The caption shifts one pixel while the face looks sunken, whether pushed or checked.
        if (State & (DFCS_PUSHED | DFCS_CHECKED)) text = TRect{text.Left + 1, text.Top + 1, text.Right + 1, text.Bottom + 1};
    } else {
        // The box goes with the caption's first (top), last (bottom) or
        // middle line.
        TRect m{0, 0, std::max<int32_t>(R.Right - R.Left - kCheckSize - kCheckGap, 1), 0};
        // "Wg" spans ascender and descender, giving the height of one caption line in the current
        // font.
        DrawText(DC, "Wg", &m, DT_CALCRECT | DT_SINGLELINE);
        const int32_t line = m.Bottom - m.Top;
        int32_t top;
        switch (Style & BS_VCENTER) {
            // With BS_TOP, the box is centred on the first line. A 16-pixel line and a 13-pixel
            // box give an offset of 1; the max keeps the box from rising above R when the line is
            // shorter.
            case BS_TOP: top = R.Top + std::max(0, (line - kCheckSize) / 2); break;
            case BS_BOTTOM: top = R.Bottom - line + std::max(0, (line - kCheckSize) / 2); break;
            // Without vertical bits, the box is centred in the whole control, whatever the number
            // of caption lines.
            default: top = R.Top + (R.Bottom - R.Top - kCheckSize) / 2; break;
        }
        TRect box;
        if (Style & BS_LEFTTEXT) {
            box = TRect{R.Right - kCheckSize, top, R.Right, top + kCheckSize};
            // One pixel is left at the outer edge so the focus frame drawn around the caption
            // stays inside the control.
            text = TRect{R.Left + 1, R.Top, box.Left - kCheckGap, R.Bottom};
        } else {
            box = TRect{R.Left, top, R.Left + kCheckSize, top + kCheckSize};
            text = TRect{box.Right + kCheckGap, R.Top, R.Right - 1, R.Bottom};
        }
        DrawFrameControl(DC, &box, DFC_BUTTON, State);
    }
    TRect drawn;
    // Only push-like controls centre a caption that has no horizontal bits; a plain check or radio
    // caption defaults to the left.
    DrawButtonText(DC, Text, text, Style, TextColor, C->Enabled(), (Style & BS_PUSHLIKE) != 0, &drawn);
    if (Focused && !Text.empty()) {
        // The focus frame is one pixel outside the drawn text, with its right edge kept within one
        // pixel of the text area.
        const TRect f{drawn.Left - 1, drawn.Top - 1, std::min(drawn.Right + 1, text.Right + 1), drawn.Bottom + 1};
        DrawFocusRect(DC, f);
    }
}

}  // namespace

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 97, 17); }

void TCustomCheckBox::SetState(TCheckBoxState Value) {
    if (FState == Value) return;
    FState = Value;
    Invalidate();
    // Every state change outside loading fires the click. The qualified call bypasses any Click
    // override in a derived class.
    if (!IsLoading()) TButtonControl::Click();
}

void TCustomCheckBox::SetAllowGrayed(bool Value) {
    FAllowGrayed = Value;
    // Turning AllowGrayed off moves a grayed box to unchecked, which fires the click like any
    // state change.
    if (!Value && FState == cbGrayed) SetState(cbUnchecked);
}

void TCustomCheckBox::SetAlignment(TAlignment Value) {
    // The exception comes before any change, leaving the alignment as it was.
    if (Value == taCenter) throw EInvalidOperation("A check box aligns its caption left or right only");
    if (FAlignment == Value) return;
    FAlignment = Value;
    // The box side is BS_LEFTTEXT, set in CreateParams, so the window has to be rebuilt to move
    // it.
    RecreateWnd();  // the side of the box is a window style
    Invalidate();
}

void TCustomCheckBox::Toggle() {
    // Cycles unchecked, checked, then grayed if allowed, then back to unchecked.
    switch (FState) {
        case cbUnchecked: SetState(cbChecked); break;
        case cbChecked: SetState(FAllowGrayed ? cbGrayed : cbUnchecked); break;
        case cbGrayed: SetState(cbUnchecked); break;
    }
}

void TCustomCheckBox::PaintWindow(HDC DC) {
    unsigned state = DFCS_BUTTONCHECK;
    if (FState == cbChecked) state |= DFCS_CHECKED;
    // Grayed adds the three-state bit to checked, which draws the indeterminate mark.
    if (FState == cbGrayed) state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    if (Pressed()) state |= DFCS_PUSHED;
    if (!Enabled()) state |= DFCS_INACTIVE;
    PrepareText(DC);
    PaintCheckLike(DC, this, ClientRect(), WindowStyle(), state, Caption(), Focused(), Font()->Color());
}

void TCustomCheckBox::CreateParams(TCreateParams& Params) {
    TButtonControl::CreateParams(Params);
    Params.Style |= BS_3STATE;
    // Left-justified means caption on the left, so the box moves to the right side.
    if (FAlignment == taLeftJustify) Params.Style |= BS_LEFTTEXT;
}

void TRadioButton::CreateParams(TCreateParams& Params) {
    TButtonControl::CreateParams(Params);
    Params.Style |= BS_RADIOBUTTON;
    if (FAlignment == taLeftJustify) Params.Style |= BS_LEFTTEXT;
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 113, 17); }

void TRadioButton::SetChecked(bool Value) {
    if (FChecked == Value) return;
    FChecked = Value;
    Invalidate();
    if (!Value) return;
    // Checking unchecks the other radio buttons with the same parent. They return early after
    // repainting, without firing their own click.
    if (TWinControl* p = Parent())
        for (int i = 0; i < p->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRadioButton*>(p->Controls(i)); r && r != this) r->SetChecked(false);
    // The click fires only when this button becomes checked, after its siblings are cleared, and
    // not while loading.
    if (!IsLoading()) TButtonControl::Click();
}

void TRadioButton::SetAlignment(TAlignment Value) {
    if (Value == taCenter) throw EInvalidOperation("A radio button aligns its caption left or right only");
    if (FAlignment == Value) return;
    FAlignment = Value;
    RecreateWnd();  // the side of the button is a window style
    Invalidate();
}

void TRadioButton::PaintWindow(HDC DC) {
    unsigned state = DFCS_BUTTONRADIO;
    if (FChecked) state |= DFCS_CHECKED;
    if (Pressed()) state |= DFCS_PUSHED;
    if (!Enabled()) state |= DFCS_INACTIVE;
    PrepareText(DC);
    PaintCheckLike(DC, this, ClientRect(), WindowStyle(), state, Caption(), Focused(), Font()->Color());
}

// ---------------------------------------------------------------------------
// TCustomEdit

struct TCustomEdit::TLayout {
    std::vector<int32_t> X;  // x of the boundary before each code point, then the end
    // The font's tmHeight; it stays 0 when the font face cannot be resolved.
    int32_t Height = 0;
};

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    // The I-beam is set as the control cursor here and as the window-class cursor in CreateParams.
    SetCursor(crIBeam);
}

TCustomEdit::~TCustomEdit() {
    // A timer left running would keep posting WM_TIMER for the window after this object is gone.
    if (HandleAllocated()) KillTimer(WindowHandleOrNull(), kBlinkTimer);
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // A single border is a sunken client edge on 3D controls and a flat WS_BORDER otherwise.
    if (FBorderStyle == bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    Params.WindowClass.hCursor = LoadCursor(nullptr, IDC_IBEAM);
}

void TCustomEdit::SetMaxLength(int32_t Value) {
    // Lowering the limit does not shorten existing text; KeyPress only refuses further typing.
    if (Value < 0) throw EInvalidOperation("MaxLength cannot be negative");
    FMaxLength = Value;
}

void TCustomEdit::SetPasswordChar(char32_t Value) {
    if (FPasswordChar == Value) return;
    FPasswordChar = Value;
    // Masking changes the glyph widths, so the scroll offset is recomputed.
    ScrollToCaret();
    Invalidate();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
    if (FCharCase == Value) return;
    FCharCase = Value;
    // Switching to ecNormal leaves the text as is; the other cases convert existing text at once.
    if (Value != ecNormal) {
        std::string t = ApplyCharCase(Text());
        if (t != Text()) {
            // The selection is saved and put back because TextChanged, for a change not made
            // through ReplaceRange, zeroes the selection, the scroll and the modified flag.
            int32_t a = FAnchor, c = FCaret;
            SetTextProp(t);
            FAnchor = a;
            FCaret = c;
            ScrollToCaret();
        }
    }
}

void TCustomEdit::SetHideSelection(bool Value) {
    if (FHideSelection == Value) return;
    FHideSelection = Value;
    Invalidate();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    if (Value != bsNone && Value != bsSingle) throw EInvalidOperation("An edit box takes bsNone or bsSingle");
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

std::string TCustomEdit::ApplyCharCase(const std::string& S) const {
    switch (FCharCase) {
        case ecUpperCase: return AnsiUpperCase(S);
        case ecLowerCase: return AnsiLowerCase(S);
        default: return S;
    }
}

std::vector<size_t> TCustomEdit::Starts() const {
    // Gives the byte offset of each code point followed by the total size, so there is one more
    // entry than code points. For "aé", with é taking two bytes, it gives {0, 1, 3}.
    const std::string& t = FText;
    std::vector<size_t> s;
    size_t pos = 0;
    while (pos < t.size()) {
        s.push_back(pos);
        Utf8Decode(t, pos);
    }
    s.push_back(t.size());
    return s;
}

// Counts code points, not bytes, by decoding the whole string on every call.
int32_t TCustomEdit::TextLength() const { return static_cast<int32_t>(Starts().size()) - 1; }

int32_t TCustomEdit::SelStart() const { return std::min(FAnchor, FCaret); }
// The anchor may be on either side of the caret, so the start is the smaller of the two and the
// length is their distance.
int32_t TCustomEdit::SelLength() const { return std::abs(FCaret - FAnchor); }

void TCustomEdit::SetSelStart(int32_t Value) {
    // Collapses any selection to a single caret position, clamped to the text.
    Value = std::clamp(Value, 0, TextLength());
    FAnchor = FCaret = Value;
    ScrollToCaret();
    ResetBlink();
    Invalidate();
}

void TCustomEdit::SetSelLength(int32_t Value) {
    int32_t s = SelStart();
    FAnchor = s;
    // The anchor moves to the selection start, and a negative Value selects backwards. For
    // example, start 5 and Value -2 give caret 3 and selection 3 to 5.
    FCaret = std::clamp(s + Value, 0, TextLength());
    ScrollToCaret();
    ResetBlink();
    Invalidate();
}

std::string TCustomEdit::SelText() const {
    std::vector<size_t> st = Starts();
    // Converts the code-point range to byte offsets through Starts before cutting FText.
    size_t a = st[static_cast<size_t>(SelStart())], b = st[static_cast<size_t>(SelStart() + SelLength())];
    return FText.substr(a, b - a);
}

void TCustomEdit::SetSelText(const std::string& Value) {
    ReplaceRange(SelStart(), SelStart() + SelLength(), Value, false);
}

void TCustomEdit::SelectAll() {
    FAnchor = 0;
    // The caret ends at the end of the text, so ScrollToCaret scrolls to the end.
    FCaret = TextLength();
    ScrollToCaret();
    Invalidate();
}

void TCustomEdit::ClearSelection() {
    if (SelLength() > 0) SetSelText("");
}

void TCustomEdit::ReplaceRange(int32_t From, int32_t To, const std::string& Insert, bool ByUser) {
    // Clamps From into the text and To between From and the end, so reversed or out-of-range
    // indices cannot cut FText wrongly.
    std::vector<size_t> st = Starts();
    int32_t n = static_cast<int32_t>(st.size()) - 1;
    From = std::clamp(From, 0, n);
    To = std::clamp(To, From, n);
    // For "hello" with From 1, To 3 and Insert "XY", the result is "hXYlo" and the caret lands at
    // 3.
    std::string t = FText.substr(0, st[static_cast<size_t>(From)]) + Insert + FText.substr(st[static_cast<size_t>(To)]);
    size_t p = 0;
    int32_t inserted = 0;
    while (p < Insert.size()) {
        Utf8Decode(Insert, p);
        ++inserted;
    }
    FAnchor = FCaret = From + inserted;
    // FUserChange tells TextChanged to keep the caret set just above. It is cleared on both paths
    // so a throwing setter does not leave later changes treated as user edits.
    FUserChange = true;
    if (ByUser) FModified = true;
    try {
        // An edit that leaves the text unchanged skips SetTextProp, so no change event fires.
        if (t == FText) {
            ScrollToCaret();
            Invalidate();
        } else {
            SetTextProp(t);
        }
    } catch (...) {
        FUserChange = false;
        throw;
    }
    FUserChange = false;
    ResetBlink();
}

void TCustomEdit::TextChanged() {
    int32_t n = TextLength();
    // A change from outside puts the caret at the start, scrolls back to zero and clears the
    // modified flag.
    if (!FUserChange) {
        FAnchor = FCaret = 0;
        FScrollX = 0;
        FModified = false;
    }
    // Clamping keeps the anchor and caret valid for text that became shorter.
    FAnchor = std::clamp(FAnchor, 0, n);
    FCaret = std::clamp(FCaret, 0, n);
    ScrollToCaret();
    Invalidate();
    Change();
}

void TCustomEdit::Change() {
    CallEvent(FOnChange, this);
}

std::string TCustomEdit::DisplayText() const {
    if (FPasswordChar == 0) return FText;
    // Shows one mask character per code point, so widths and positions stay aligned with the real
    // text.
    std::string one = Utf8Encode(FPasswordChar), s;
    for (int32_t i = TextLength(); i > 0; --i) s += one;
    return s;
}

TCustomEdit::TLayout TCustomEdit::MakeLayout() const {
    TLayout l;
    std::shared_ptr<TFontFace> face = ResolveLogFont(Font()->GetLogFont());
    int32_t n = TextLength();
    // Always has one more entry than there are code points. X[0] stays 0 and X[i+1] takes
    // partial[i], the extent through code point i.
    l.X.assign(static_cast<size_t>(n) + 1, 0);
    // Without a font face, every boundary is at 0 and the height is 0.
    if (!face) return l;
    l.Height = GetTextMetrics(*face).tmHeight;
    std::vector<int32_t> partial;
    GetTextExtentEx(*face, DisplayText(), -1, &partial);
    // Entries beyond what GetTextExtentEx returned stay 0.
    for (int32_t i = 0; i < n && static_cast<size_t>(i) < partial.size(); ++i)
        l.X[static_cast<size_t>(i) + 1] = partial[static_cast<size_t>(i)];
    return l;
}

int32_t TCustomEdit::CaretX() const {
    TLayout l = MakeLayout();
    return kEditMargin - FScrollX + l.X[static_cast<size_t>(std::clamp(FCaret, 0, TextLength()))];
}

void TCustomEdit::ScrollToCaret() {
    TLayout l = MakeLayout();
    // The visible text width excludes both margins, with at least 1 so the scrolling arithmetic
    // stays defined on a tiny control.
    int32_t avail = std::max(ClientWidth() - 2 * kEditMargin, 1);
    int32_t cx = l.X[static_cast<size_t>(std::clamp(FCaret, 0, TextLength()))];
    int32_t total = l.X.back();
    // A caret beyond the right edge scrolls it just into view. With 100 visible and the caret at
    // 150, the scroll becomes 50.
    if (cx - FScrollX > avail) FScrollX = cx - avail;
    // A caret left of view jumps back by a third of the width. With the caret at 20 and scroll 50,
    // the scroll becomes max(20 - 33, 0) = 0.
    if (cx < FScrollX) FScrollX = std::max(cx - avail / 3, 0);
    // No empty space after the text while part of it is scrolled out.
    if (FScrollX > 0 && total - FScrollX < avail) FScrollX = std::max(total - avail, 0);
}

void TCustomEdit::BoundsChanged() {
    TWinControl::BoundsChanged();
    // A width change can leave the caret outside the visible part, so the scroll is recomputed.
    ScrollToCaret();
}

void TCustomEdit::ResetBlink() {
    FCaretOn = true;
    // Shows the caret at once and restarts the blink period; reusing the same timer id replaces
    // the running timer.
    if (HandleAllocated() && Focused()) SetTimer(WindowHandleOrNull(), kBlinkTimer, kBlinkMs, nullptr);
}

int32_t TCustomEdit::PosFromX(int32_t X) const {
    TLayout l = MakeLayout();
    int32_t tx = X - kEditMargin + FScrollX;
    int32_t n = static_cast<int32_t>(l.X.size()) - 1;
    for (int32_t i = 0; i < n; ++i)
        if (tx < (l.X[static_cast<size_t>(i)] + l.X[static_cast<size_t>(i) + 1] + 1) / 2) return i;
    return n;
}

int32_t TCustomEdit::WordLeft(int32_t Pos) const {
    std::u32string t = DecodeUtf8(FText);
    // Skips the separators to the left, then the word, stopping at its start. In "ab  cd",
    // position 6 gives 4 and position 4 gives 0.
    int32_t p = std::min(Pos, static_cast<int32_t>(t.size()));
    while (p > 0 && !IsWordChar(t[static_cast<size_t>(p) - 1])) --p;
    while (p > 0 && IsWordChar(t[static_cast<size_t>(p) - 1])) --p;
    return p;
}

int32_t TCustomEdit::WordRight(int32_t Pos) const {
    std::u32string t = DecodeUtf8(FText);
    int32_t n = static_cast<int32_t>(t.size()), p = Pos;
    while (p < n && IsWordChar(t[static_cast<size_t>(p)])) ++p;
    while (p < n && !IsWordChar(t[static_cast<size_t>(p)])) ++p;
    return p;
}

void TCustomEdit::MoveCaret(int32_t Pos, bool Extend) {
    Pos = std::clamp(Pos, 0, TextLength());
    FCaret = Pos;
    // Without Extend, the anchor follows the caret and the selection collapses; with Extend, the
    // anchor stays put.
    if (!Extend) FAnchor = Pos;
    ScrollToCaret();
    ResetBlink();
    Invalidate();
}

void TCustomEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    // Keys already handled by the base (Key zero) and every Alt combination are left alone.
    if (Key == 0 || Shift.Contains(ssAlt)) return;
    const bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl);
    const int32_t s = SelStart(), e = SelStart() + SelLength();
    switch (Key) {
        case VK_LEFT:
            if (ctrl)
                MoveCaret(WordLeft(FCaret), shift);
            else if (!shift && s != e)
                MoveCaret(s, false);
            else
                MoveCaret(FCaret - 1, shift);
            break;
        case VK_RIGHT:
            if (ctrl)
                MoveCaret(WordRight(FCaret), shift);
            else if (!shift && s != e)
                MoveCaret(e, false);
            else
                MoveCaret(FCaret + 1, shift);
            break;
        case VK_HOME: MoveCaret(0, shift); break;
        case VK_END: MoveCaret(TextLength(), shift); break;
        case VK_BACK:
            // In read-only mode, deletion keys are still consumed, but the text is not changed.
            if (FReadOnly) break;
            // Backspace removes a selection; otherwise it removes one code point, or with Ctrl,
            // back to the previous word's start.
            if (s != e)
                ReplaceRange(s, e, "", true);
            else if (FCaret > 0)
                ReplaceRange(ctrl ? WordLeft(FCaret) : FCaret - 1, FCaret, "", true);
            break;
        case VK_DELETE:
            if (FReadOnly) break;
            if (s != e)
                ReplaceRange(s, e, "", true);
            else if (FCaret < TextLength())
                ReplaceRange(FCaret, ctrl ? WordRight(FCaret) : FCaret + 1, "", true);
            break;
        case 'A':
            // Only Ctrl+A is handled; a plain 'A' is left for KeyPress to insert.
            if (!ctrl) return;
            SelectAll();
            break;
        default: return;
    }
    // Consumes each key handled above so the base and the form do not act on it again.
    Key = 0;
}

void TCustomEdit::KeyPress(char32_t& Key) {
    TWinControl::KeyPress(Key);
    if (Key == 0 || Key < 0x20 || Key == 0x7F) return;  // control characters are not text
    if (FReadOnly) {
        MessageBeep(0);
        Key = 0;
        return;
    }
    std::string ch = ApplyCharCase(Utf8Encode(Key));
    // The length is checked as it would be after the selection is replaced. With a limit of 5,
    // length 5 and 2 selected, the result is 4, so typing is allowed.
    if (FMaxLength > 0 && TextLength() - SelLength() + 1 > FMaxLength) {
        MessageBeep(0);
        Key = 0;
        return;
    }
    ReplaceRange(SelStart(), SelStart() + SelLength(), ch, true);
    Key = 0;
}

bool TCustomEdit::WantsKey(uint16_t Key, TShiftState Shift) const {
    switch (Key) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        // Up and Down are claimed as well, although KeyDown does not act on them.
        case VK_DOWN: return true;
        default: return TWinControl::WantsKey(Key, Shift);
    }
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == mbLeft) {
        if (CanFocus() && !Focused()) {
            // FMouseFocusing stops the WM_SETFOCUS auto-select from overriding the caret the click
            // places. It is cleared on both paths.
            FMouseFocusing = true;
            try {
                SetFocus();
            } catch (...) {
                FMouseFocusing = false;
                throw;
            }
            FMouseFocusing = false;
        }
        int32_t pos = PosFromX(X);
        if (Shift.Contains(ssDouble)) {
            std::u32string t = DecodeUtf8(FText);
            int32_t a = pos, b = pos;
            while (a > 0 && IsWordChar(t[static_cast<size_t>(a) - 1])) --a;
            while (b < static_cast<int32_t>(t.size()) && IsWordChar(t[static_cast<size_t>(b)])) ++b;
            FAnchor = a;
            MoveCaret(b, true);
        } else {
            MoveCaret(pos, Shift.Contains(ssShift));
            // A single click places the caret, or extends the selection with Shift, and starts
            // drag selection for MouseMove.
            FSelecting = true;
        }
    }
    TWinControl::MouseDown(Button, Shift, X, Y);
}

void TCustomEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    // While dragging, the caret follows the pointer and the anchor stays where the drag began.
    if (FSelecting) MoveCaret(PosFromX(X), true);
    TWinControl::MouseMove(Shift, X, Y);
}

void TCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == mbLeft) FSelecting = false;
    TWinControl::MouseUp(Button, Shift, X, Y);
}

void TCustomEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_SETFOCUS:
            // The base runs first, then the text is auto-selected unless a mouse click gave the
            // focus.
            TWinControl::WndProc(Message);
            if (FAutoSelect && !FMouseFocusing) SelectAll();
            ResetBlink();
            Invalidate();
            return;
        case WM_KILLFOCUS:
            // Stops the blink and any drag on focus loss. Paint then hides the caret, and also the
            // selection if HideSelection is on.
            if (HandleAllocated()) KillTimer(WindowHandleOrNull(), kBlinkTimer);
            FSelecting = false;
            Invalidate();
            break;
        case WM_TIMER:
            if (Message.WParam == kBlinkTimer) {
                // Blink ticks toggle the caret and are consumed here; other timer ids go to the
                // base.
                FCaretOn = !FCaretOn;
                Invalidate();
                return;
            }
            break;
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED: FSelecting = false; break;
        default: break;
    }
    TWinControl::WndProc(Message);
}

void TCustomEdit::PaintWindow(HDC DC) {
    TRect cr = ClientRect();
    FillRect(DC, cr, Brush()->Handle());
    TLayout l = MakeLayout();
    std::string shown = DisplayText();
    SelectObject(DC, Font()->Handle());
    SetBkMode(DC, TRANSPARENT);
    // The text line is centred vertically, but never placed above the top.
    int32_t top = std::max((cr.Bottom - l.Height) / 2, 0);
    int32_t x0 = kEditMargin - FScrollX;
    // Clips one pixel off each side so scrolled text does not overdraw the border area.
    IntersectClipRect(DC, cr.Left + 1, cr.Top, cr.Right - 1, cr.Bottom);
    SetTextColor(DC, ColorToColorRef(Enabled() ? Font()->Color() : clGrayText));
    TextOut(DC, x0, top, shown);
    bool focused = Focused();
    int32_t s = SelStart(), e = SelStart() + SelLength();
    // The selection is filled with the highlight colour, and the same string is redrawn over it
    // clipped to the fill. The highlighted glyphs then line up exactly with the unselected ones.
    if (s != e && (focused || !FHideSelection)) {
        TRect sel{x0 + l.X[static_cast<size_t>(s)], top, x0 + l.X[static_cast<size_t>(e)], top + l.Height};
        FillRect(DC, sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        // SaveDC and RestoreDC undo only the selection clip, keeping the outer one for the caret.
        int saved = SaveDC(DC);
        IntersectClipRect(DC, sel.Left, sel.Top, sel.Right, sel.Bottom);
        SetTextColor(DC, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOut(DC, x0, top, shown);
        RestoreDC(DC, saved);
    }
    if (focused && FCaretOn) {
        int32_t x = x0 + l.X[static_cast<size_t>(std::clamp(FCaret, 0, TextLength()))];
        TRect caret{x, top, x + 1, top + l.Height};
        // The caret is a 1-pixel bar in the font colour; its brush is created and deleted on every
        // paint.
        HBRUSH b = CreateSolidBrush(ColorToColorRef(Font()->Color()));
        FillRect(DC, caret, b);
        DeleteObject(b);
    }
}

}  // namespace vcl
