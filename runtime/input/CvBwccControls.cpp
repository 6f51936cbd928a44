/*
 * Draws and drives the chiselled check box and radio button. TCvBwccControl turns mouse and
 * space-bar input into the pressed look, Down, and a call to the subclass's Toggle. It captures
 * the mouse on press, so moving outside clears Down and a release outside skips Toggle. Each
 * subclass keeps its own checked state and fires Click from its setter, because the constructor
 * turns off the platform's click events. Paint draws the box or diamond around the control's
 * vertical middle. The check box draws its mark after the caption; the radio button draws its dot
 * before the caption.
 */
#include "CvBwccControls.h"

#include <vector>

#include "Gdi.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvBwccCheckbox, vcl::TCustomControl) {
    B.Property("About", &TCvBwccCheckbox::About, &TCvBwccCheckbox::SetAbout);
    B.Property("Caption", &TCvBwccCheckbox::Caption, &TCvBwccCheckbox::SetCaption);
    B.Property("CheckColor", &TCvBwccCheckbox::CheckColor, &TCvBwccCheckbox::SetCheckColor)
        .Default(0)
        .Idents(ColorIdents());
    B.Property("Checked", &TCvBwccCheckbox::Checked, &TCvBwccCheckbox::SetChecked).Default(0);
    B.Property("Down", &TCvBwccCheckbox::Down, &TCvBwccCheckbox::SetDown).Default(0);
    B.Property("State", &TCvBwccCheckbox::State, &TCvBwccCheckbox::SetState).Default(cbUnchecked);
    B.Property("Font", &TCvBwccCheckbox::Font, &TCvBwccCheckbox::SetFont);
    B.Property("ParentFont", &TCvBwccCheckbox::ParentFont, &TCvBwccCheckbox::SetParentFont);
    B.Property("ShowHint", &TCvBwccCheckbox::ShowHint, &TCvBwccCheckbox::SetShowHint);
    B.Property("TabOrder", &TCvBwccCheckbox::TabOrder, &TCvBwccCheckbox::SetTabOrder);
    B.Property("TabStop", &TCvBwccCheckbox::TabStop, &TCvBwccCheckbox::SetTabStop).Default(0);
}

VCL_PUBLISHED(TCvBwccRadioButton, vcl::TCustomControl) {
    B.Property("About", &TCvBwccRadioButton::About, &TCvBwccRadioButton::SetAbout);
    B.Property("CheckColor", &TCvBwccRadioButton::CheckColor, &TCvBwccRadioButton::SetCheckColor)
        .Default(0)
        .Idents(ColorIdents());
    B.Property("Checked", &TCvBwccRadioButton::Checked, &TCvBwccRadioButton::SetChecked).Default(0);
    B.Property("Down", &TCvBwccRadioButton::Down, &TCvBwccRadioButton::SetDown).Default(0);
    B.Property("GroupIndex", &TCvBwccRadioButton::GroupIndex, &TCvBwccRadioButton::SetGroupIndex).Default(0);
    B.Property("Caption", &TCvBwccRadioButton::Caption, &TCvBwccRadioButton::SetCaption);
    B.Property("Font", &TCvBwccRadioButton::Font, &TCvBwccRadioButton::SetFont);
    B.Property("ParentFont", &TCvBwccRadioButton::ParentFont, &TCvBwccRadioButton::SetParentFont);
    B.Property("ShowHint", &TCvBwccRadioButton::ShowHint, &TCvBwccRadioButton::SetShowHint);
    B.Property("TabOrder", &TCvBwccRadioButton::TabOrder, &TCvBwccRadioButton::SetTabOrder);
    B.Property("TabStop", &TCvBwccRadioButton::TabStop, &TCvBwccRadioButton::SetTabStop).Default(0);
}

// The shared base class is registered without published properties of its own.
VCL_IMPLEMENT_CLASS(TCvBwccControl, vcl::TCustomControl)

namespace {

// The edges count as inside: with Width 98, X = 98 is inside and X = 99 is outside.
bool InsideInclusive(const TControl* C, int32_t X, int32_t Y) {
    return X >= 0 && X <= C->Width() && Y >= 0 && Y <= C->Height();
}

// Style and mode are reset on every call, so pen state left by earlier drawing does not carry
// over.
void Pen(TCanvas* C, TColor Color, int32_t Width = 1) {
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetMode(pmCopy);
    C->Pen()->SetColor(Color);
    C->Pen()->SetWidth(Width);
}

void Line(TCanvas* C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
}

}  // namespace

// ---------------------------------------------------------------------------
// TCvBwccControl

TCvBwccControl::TCvBwccControl(TComponent* AOwner) : TCustomControl(AOwner) {
    // OnClick comes from the state changes alone, never from the platform's
    // click on release as well.
    TControlStyle s = ControlStyle();
    s.Exclude(csClickEvents);
    SetControlStyle(s);
    // The default size is 98 by 20, keeping the current position.
    SetBounds(Left(), Top(), 98, 20);
    SetParentColor(false);
    SetColor(clBtnFace);
}

void TCvBwccControl::PaintNow() {
    // Without a window there is nothing to paint on yet.
    if (HandleAllocated()) Paint();
}

void TCvBwccControl::SetCheckColor(TColor Value) {
    // Repaints on every call, even when the colour is the same.
    FCheckColor = Value;
    PaintNow();
}

void TCvBwccControl::SetDown(bool Value) {
    if (FDown == Value) return;
    FDown = Value;
    PaintNow();
}

void TCvBwccControl::PaintCaption(int32_t M) {
    TCanvas* c = Canvas();
    // With Height 20, M is 10; a font Height of -11 gives y = -5 + 10 - 1 = 4.
    const int32_t y = c->Font()->Height() / 2 + M - 1;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->TextOut(18, y, Caption());
    const TSize ext = c->TextExtent(Caption());
    // Face colour first, which wipes an earlier focus frame.
    const TRect frame{17, y, 17 + ext.cx + 3, y + ext.cy + 1};
    c->FrameRect(frame);
    if (FFocused) c->DrawFocusRect(frame);
}

void TCvBwccControl::DoEnter() {
    TCustomControl::DoEnter();
    FFocused = true;
    PaintNow();
}

void TCvBwccControl::DoExit() {
    TCustomControl::DoExit();
    FFocused = false;
    PaintNow();
}

void TCvBwccControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // Focus is taken first, so DoEnter runs before Down is set; for a radio button, DoEnter
    // already checks it on the press.
    if (CanFocus()) SetFocus();
    FFocused = true;
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // Capturing the mouse makes later moves and the release arrive here even when the pointer is
    // outside the control.
    SetCaptureControl(this);
    SetDown(true);
}

void TCvBwccControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    // While captured, Down follows whether the pointer is over the control.
    if (GetCaptureControl() == this) SetDown(InsideInclusive(this, X, Y));
    TCustomControl::MouseMove(Shift, X, Y);
}

void TCvBwccControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    // Down is cleared on every release; only a release inside toggles.
    SetDown(false);
    if (InsideInclusive(this, X, Y)) Toggle();
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCvBwccControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    // Held-key repeats call SetDown with the same value, which returns without repainting.
    if (Key == VK_SPACE) SetDown(true);
    TCustomControl::KeyDown(Key, Shift);
}

void TCvBwccControl::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (Key == VK_SPACE) {
        SetDown(false);
        // The space bar toggles on release, as the mouse does.
        Toggle();
    }
    TCustomControl::KeyUp(Key, Shift);
}

// ---------------------------------------------------------------------------
// TCvBwccCheckbox

void TCvBwccCheckbox::SetState(TCheckBoxState Value) {
    // An unchanged state neither repaints nor fires Click.
    if (FState == Value) return;
    FState = Value;
    PaintNow();
    Click();
}

void TCvBwccCheckbox::Paint() {
    TCanvas* c = Canvas();
    // The box spans from m - 6 to m + 6 around the vertical middle.
    const int32_t m = Height() / 2;
    c->SetFont(Font());
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    if (!Down()) {
        // A face-coloured fill, then highlight on the top-left and shadow on the bottom-right,
        // gives the raised look.
        Pen(c, clBtnFace);
        c->Rectangle(1, m - 6, 13, m + 6);
        Pen(c, clBtnHighlight);
        c->MoveTo(1, m + 6);
        c->LineTo(1, m - 6);
        c->LineTo(13, m - 6);
        Pen(c, clBtnShadow);
        c->LineTo(13, m + 6);
        c->LineTo(1, m + 6);
    } else {
        // When pressed, the box is a 2-pixel black frame shifted one pixel right and down.
        Pen(c, clBlack, 2);
        c->Rectangle(2, m - 5, 14, m + 7);
    }
    PaintCaption(m);
    if (FState == cbChecked) {
        Pen(c, CheckColor());
        // Each stroke is drawn twice, one pixel apart, to make the check mark thicker.
        Line(c, 3, m, 3, m + 4);
        Line(c, 4, m - 1, 4, m + 3);
        Line(c, 3, m + 4, 11, m - 4);
        Line(c, 4, m + 4, 12, m - 4);
    } else if (FState == cbGrayed) {
        c->Brush()->SetStyle(bsSolid);
        // While pressed, the grey square gets a face-coloured pen, so its outline blends into the
        // face; otherwise the outline and the fill are both the shadow colour.
        if (Down()) {
            Pen(c, clBtnFace);
            c->Brush()->SetColor(clBtnFace);
            c->Rectangle(3, m - 4, 12, m + 5);
        } else {
            Pen(c, clBtnShadow);
        }
        c->Brush()->SetColor(clBtnShadow);
        c->Rectangle(3, m - 4, 12, m + 5);
    }
}

// ---------------------------------------------------------------------------
// TCvBwccRadioButton

void TCvBwccRadioButton::SetChecked(bool Value) {
    // An unchanged value returns before touching TabStop, the siblings or Click.
    if (Value == FChecked) return;
    SetTabStop(Value);  // only the checked button of a group is a tab stop
    FChecked = Value;
    if (Value) {
        // Siblings are unchecked before Click, so the handler sees at most one checked button in
        // the group.
        TurnSiblingsOff();
        Click();
    }
    PaintNow();
}

void TCvBwccRadioButton::TurnSiblingsOff() {
    TWinControl* p = Parent();
    if (!p) return;
    // Only direct children of the same parent are reached; dynamic_cast skips check boxes and
    // other controls. Unchecking a sibling fires no Click.
    for (int i = 0; i < p->ControlCount(); ++i)
        if (auto* r = dynamic_cast<TCvBwccRadioButton*>(p->Controls(i)); r && r != this && r->FGroupIndex == FGroupIndex)
            r->SetChecked(false);
}

void TCvBwccRadioButton::DoEnter() {
    TCvBwccControl::DoEnter();
    // Focus entry checks the button; when it is already checked, SetChecked changes nothing.
    SetChecked(true);
    PaintNow();
}

void TCvBwccRadioButton::Paint() {
    TCanvas* c = Canvas();
    // The diamond's corners are (7, m - 6), (1, m), (7, m + 6) and (13, m).
    const int32_t m = Height() / 2;
    c->SetFont(Font());
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    if (!Down()) {
        Pen(c, clBtnFace);
        c->Rectangle(1, m - 6, 13, m + 6);
        // Raised while unchecked, sunken while checked.
        Pen(c, FChecked ? clBtnShadow : clBtnHighlight);
        c->MoveTo(7, m - 6);
        c->LineTo(1, m);
        c->LineTo(7, m + 6);
        Pen(c, FChecked ? clBtnHighlight : clBtnShadow);
        c->LineTo(13, m);
        c->LineTo(7, m - 6);
    } else {
        // When pressed, two nested black diamonds one pixel apart make a double-thick outline.
        Pen(c, clBlack);
        c->MoveTo(7, m - 6);
        c->LineTo(1, m);
        c->LineTo(7, m + 6);
        c->LineTo(13, m);
        c->LineTo(7, m - 6);
        c->MoveTo(7, m - 5);
        c->LineTo(2, m);
        c->LineTo(7, m + 5);
        c->LineTo(12, m);
        c->LineTo(7, m - 5);
    }
    if (FChecked) {
        Pen(c, CheckColor());
        // Three short horizontal lines and one vertical line form a small dot around (7, m).
        Line(c, 6, m - 1, 9, m - 1);
        Line(c, 5, m, 10, m);
        Line(c, 6, m + 1, 9, m + 1);
        Line(c, 7, m - 2, 7, m + 3);
    }
    PaintCaption(m);
}

}  // namespace corvane
