/*
 * Draws a windowless button whose frame, ball bitmap and caption change with the pointer and the
 * mouse button. WndProc tracks the pointer entering and leaving, and MouseDown and MouseUp track
 * the press; each sets FHover, FPressed and FPressOffset and invalidates. Paint reads only those
 * three fields and the appearance properties. The setters return early on an unchanged value and
 * otherwise repaint, and the ball is reloaded from a named resource on every paint.
 */
#include "CvOfficeButton.h"

#include "CvInputResources.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvOfficeButton, vcl::TGraphicControl) {
    B.Property("About", &TCvOfficeButton::About, &TCvOfficeButton::SetAbout);
    B.Property("Caption", &TCvOfficeButton::Caption, &TCvOfficeButton::SetCaption);
    B.Property("BorderColor", &TCvOfficeButton::BorderColor, &TCvOfficeButton::SetBorderColor)
        .Default(0x808080)
        .Idents(ColorIdents());
    B.Property("BorderWidth", &TCvOfficeButton::BorderWidth, &TCvOfficeButton::SetBorderWidth).Default(1);
    B.Property("Font", &TCvOfficeButton::OwnFont, &TCvOfficeButton::SetOwnFont);
    // Declared as constructed (20), so that every other value, 15 included,
    // is stored and read back.
    B.Property("RoundCornerSize", &TCvOfficeButton::RoundCornerSize, &TCvOfficeButton::SetRoundCornerSize)
        .Default(20);
    B.Property("Enabled", &TCvOfficeButton::Enabled, &TCvOfficeButton::SetEnabled).Default(1);
    B.Property("ShowHint", &TCvOfficeButton::ShowHint, &TCvOfficeButton::SetShowHint);
    B.Property("Visible", &TCvOfficeButton::Visible, &TCvOfficeButton::SetVisible).Default(1);
}

TCvOfficeButton::TCvOfficeButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FPicture(std::make_unique<TBitmap>()), FOwnFont(std::make_unique<TFont>()) {
    SetBounds(Left(), Top(), 100, 25);
    RegisterInputResources();
    FPicture->LoadFromResourceName("OFF");
    // Any change to the font, including one made through SetOwnFont's Assign, repaints the button.
    FOwnFont->SetOnChange([this](TObject*) { Invalidate(); });
}

// The handler calls Invalidate on this button, and the font is destroyed only after this body, so
// the handler is removed first.
TCvOfficeButton::~TCvOfficeButton() { FOwnFont->SetOnChange(nullptr); }

void TCvOfficeButton::SetText(const std::string& Value) {
    if (FCaption == Value) return;
    FCaption = Value;
    Invalidate();
}

void TCvOfficeButton::SetBorderColor(TColor Value) {
    if (FBorderColor == Value) return;
    FBorderColor = Value;
    Invalidate();
}

void TCvOfficeButton::SetBorderWidth(TCvBorderWidth Value) {
    if (Value < 1 || Value > 3 || FBorderWidth == Value) return;
    FBorderWidth = Value;
    Invalidate();
}

void TCvOfficeButton::SetRoundCornerSize(int32_t Value) {
    if (FRoundCornerSize == Value) return;
    FRoundCornerSize = Value;
    Invalidate();
}

void TCvOfficeButton::SetOwnFont(const TFont* Value) {
    // Assigning the button's own font to itself is skipped; otherwise the given font's attributes
    // are copied in.
    if (Value == FOwnFont.get()) return;
    FOwnFont->Assign(Value);
    Invalidate();
}

void TCvOfficeButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case CM_MOUSEENTER:
            FHover = true;
            // A button still pressed when the pointer returns is drawn pressed again; leaving
            // draws it unpressed but keeps FPressed.
            FPressOffset = FPressed ? 1 : 0;
            Invalidate();
            break;
        case CM_MOUSELEAVE:
            FHover = false;
            FPressOffset = 0;
            Invalidate();
            break;
        default: break;
    }
    TGraphicControl::WndProc(Message);
}

void TCvOfficeButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    FHover = true;
    FPressed = true;
    FPressOffset = 1;
    Invalidate();
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TCvOfficeButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // Release clears the press wherever the pointer is.
    FPressed = false;
    FPressOffset = 0;
    Invalidate();
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TCvOfficeButton::Paint() {
    TCanvas* c = Canvas();
    const int32_t s = FPressOffset, bw = FBorderWidth, w = Width(), h = Height(), r = FRoundCornerSize;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->SetFont(FOwnFont.get());
    c->Pen()->SetStyle(psSolid);
    // Example with the 100 x 25 size, bw 1 and r 20 under the pointer: a 2-pixel frame from (1,1)
    // to (100,25), then a white line at y 3 from x 10 to x 90, inside the rounded corners.
    if (FHover) {
        c->Pen()->SetColor(FBorderColor);
        c->Pen()->SetWidth(bw + 1);
        c->RoundRect(bw, bw, w - bw + 1, h - bw + 1, r, r);
        c->Pen()->SetColor(TColor(0xFFFFFF));
        c->Pen()->SetWidth(2);
        c->MoveTo(r / 2, bw + 2);
        c->LineTo(w - r / 2, bw + 2);
    } else {
        c->Pen()->SetColor(TColor(0xC0C0C0));
        c->Pen()->SetWidth(bw);
        c->RoundRect(bw - 1, bw - 1, w - bw + 1, h - bw + 1, r, r);
    }
    // Pressed and hovered selects DOWN, hovered alone ON, anything else OFF, so a press dragged
    // away shows OFF.
    FPicture->LoadFromResourceName(FHover && FPressed ? "DOWN" : FHover ? "ON" : "OFF");
    const int32_t pw = FPicture->Width(), ph = FPicture->Height();
    const TRect dest{7 + s, (h - ph) / 2 + s, 7 + s + pw, (h - ph) / 2 + s + ph};
    // The ball sits 7 pixels in, centred vertically, and BrushCopy paints its white pixels in the
    // brush colour, Color().
    c->BrushCopy(dest, FPicture.get(), TRect{0, 0, pw, ph}, clWhite);
    c->Brush()->SetStyle(bsClear);
    const TSize t = c->TextExtent(FCaption);
    // The caption is centred, then moved 7 pixels right, plus the press offset.
    c->TextOut((w - t.cx) / 2 + 7 + s, (h - t.cy) / 2 + s, FCaption);
}

}  // namespace corvane
