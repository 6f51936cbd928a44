// ExtCtrlsShapes.cpp - the image, the shape and the paint box.
#include <algorithm>

#include "ExtCtrls.h"
#include "Gdi.h"

namespace vcl {

// Lists the TImage properties that form files stream, each with the value it defaults to; the
// booleans give theirs as 0 and 1.
VCL_PUBLISHED(TImage, TGraphicControl) {
    B.Property("Align", &TImage::Align, &TImage::SetAlign).Default(alNone);
    B.Property("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(0);
    B.Property("Center", &TImage::Center, &TImage::SetCenter).Default(0);
    B.Property("Enabled", &TImage::Enabled, &TImage::SetEnabled).Default(1);
    B.Property("Picture", &TImage::Picture, &TImage::SetPicture);
    B.Property("ShowHint", &TImage::ShowHint, &TImage::SetShowHint);
    B.Property("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(0);
    B.Property("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(0);
    B.Property("Visible", &TImage::Visible, &TImage::SetVisible).Default(1);
}

// Lists the TShape properties that form files stream; Pen and Brush are objects and have no
// default.
VCL_PUBLISHED(TShape, TGraphicControl) {
    B.Property("Align", &TShape::Align, &TShape::SetAlign).Default(alNone);
    B.Property("Brush", &TShape::Brush, &TShape::SetBrush);
    B.Property("Enabled", &TShape::Enabled, &TShape::SetEnabled).Default(1);
    B.Property("Pen", &TShape::Pen, &TShape::SetPen);
    B.Property("Shape", &TShape::Shape, &TShape::SetShape).Default(stRectangle);
    B.Property("ShowHint", &TShape::ShowHint, &TShape::SetShowHint);
    B.Property("Visible", &TShape::Visible, &TShape::SetVisible).Default(1);
}

// Color streams by name through ColorIdents and has no default, while ParentColor and ParentFont
// default to true.
VCL_PUBLISHED(TPaintBox, TGraphicControl) {
    B.Property("Align", &TPaintBox::Align, &TPaintBox::SetAlign).Default(alNone);
    B.Property("Color", &TPaintBox::Color, &TPaintBox::SetColor).Idents(ColorIdents());
    B.Property("Font", &TPaintBox::Font, &TPaintBox::SetFont);
    B.Property("ParentColor", &TPaintBox::ParentColor, &TPaintBox::SetParentColor).Default(1);
    B.Property("ParentFont", &TPaintBox::ParentFont, &TPaintBox::SetParentFont).Default(1);
    B.Property("ShowHint", &TPaintBox::ShowHint, &TPaintBox::SetShowHint);
    B.Property("Visible", &TPaintBox::Visible, &TPaintBox::SetVisible).Default(1);
}

namespace {

// The designer's dashed outline of a control that shows nothing itself.
void DesignFrame(TCanvas* C, int32_t W, int32_t H) {
    // The clear brush makes Rectangle draw only the dashed outline and leave the inside as it was.
    C->Pen()->SetStyle(psDash);
    C->Pen()->SetColor(clBlack);
    C->Pen()->SetWidth(1);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(0, 0, W, H);
}

}  // namespace

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
    // Adds csReplicatable to the inherited style and keeps the other flags, then sets the 105 by
    // 105 size without moving the control.
    TControlStyle s = ControlStyle();
    s.Include(csReplicatable);
    SetControlStyle(s);
    SetBounds(Left(), Top(), 105, 105);
    FPicture->SetOnChange([this](TObject*) { PictureChanged(); });
}

// The change handler captures this, so it is removed before FPicture is destroyed with the image.
TImage::~TImage() { FPicture->SetOnChange(nullptr); }

// An empty picture (0 by 0) leaves the bounds alone even with AutoSize on. The Transparent flag is
// pushed to whichever graphic the picture holds now. A change raised while Paint is drawing does
// not invalidate again.
void TImage::PictureChanged() {
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
    if (TGraphic* g = FPicture->Graphic()) g->SetTransparent(FTransparent);
    if (!FDrawing) Invalidate();
}

TCanvas* TImage::Canvas() {
    // With no graphic, or an empty one, the picture gets a blank bitmap of the control's size, at
    // least 1 pixel each way: a 0 by 50 control gets 1 by 50.
    if (!FPicture->Graphic() || FPicture->Graphic()->Empty()) {
        TBitmap bmp;
        bmp.SetSize(std::max(Width(), 1), std::max(Height(), 1));
        FPicture->SetGraphic(&bmp);
    }
    auto* b = dynamic_cast<TBitmap*>(FPicture->Graphic());
    if (!b) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    // Drawing on it shows at the next paint.
    b->Canvas()->SetOnChange([this](TObject*) { Invalidate(); });
    return b->Canvas();
}

void TImage::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    PictureChanged();
}

void TImage::SetCenter(bool Value) {
    if (FCenter == Value) return;
    FCenter = Value;
    Invalidate();
}

void TImage::SetStretch(bool Value) {
    if (FStretch == Value) return;
    FStretch = Value;
    Invalidate();
}

void TImage::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    PictureChanged();
}

// Stretch wins over Center. For a 105 by 105 control and a 40 by 30 picture, Center gives x = 32
// and y = 37, so the result is {32, 37, 72, 67}. A picture larger than the control gets negative
// offsets.
TRect TImage::DestRect() const {
    if (FStretch) return ClientRect();
    const int32_t w = FPicture->Width(), h = FPicture->Height();
    if (FCenter) {
        const int32_t x = (Width() - w) / 2, y = (Height() - h) / 2;
        return TRect{x, y, x + w, y + h};
    }
    return TRect{0, 0, w, h};
}

// The design frame is drawn even when the picture is empty. FDrawing is cleared before an
// exception from StretchDraw is passed on, so later picture changes still invalidate.
void TImage::Paint() {
    TCanvas* c = TGraphicControl::Canvas();
    if (IsDesigning()) DesignFrame(c, Width(), Height());
    const TGraphic* g = FPicture->Graphic();
    if (!g || g->Empty()) return;
    FDrawing = true;
    try {
        c->StretchDraw(DestRect(), g);
    } catch (...) {
        FDrawing = false;
        throw;
    }
    FDrawing = false;
}

// ---------------------------------------------------------------------------
// TShape

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
    // Same style as TImage, with a 65 by 65 default size.
    TControlStyle s = ControlStyle();
    s.Include(csReplicatable);
    SetControlStyle(s);
    SetBounds(Left(), Top(), 65, 65);
    FPen->SetOnChange([this](TObject*) { Invalidate(); });
    FBrush->SetOnChange([this](TObject*) { Invalidate(); });
}

// Removes the handlers, which capture this, before the pen and brush are destroyed.
TShape::~TShape() {
    FPen->SetOnChange(nullptr);
    FBrush->SetOnChange(nullptr);
}

void TShape::SetShape(TShapeType Value) {
    if (FShape == Value) return;
    FShape = Value;
    Invalidate();
}

// The figure moves in by half the pen width and shrinks by the width less 1. With pen width 3 on a
// 65 by 40 control: x = y = 1, w = 63 and h = 38. A square then moves right by (63 - 38) / 2 = 12
// and gets s = 38, and rounded corners are s / 4 = 9. A 0-width pen gives the plain control size.
void TShape::Paint() {
    TCanvas* c = Canvas();
    c->SetPen(FPen.get());
    c->SetBrush(FBrush.get());
    const int32_t pw = FPen->Width();
    int32_t x = pw / 2, y = x;
    int32_t w = Width() - pw + 1, h = Height() - pw + 1;
    if (pw == 0) {
        --w;
        --h;
    }
    const int32_t s = std::min(w, h);
    if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    switch (FShape) {
        case stRectangle:
        case stSquare: c->Rectangle(x, y, x + w, y + h); break;
        case stRoundRect:
        case stRoundSquare: c->RoundRect(x, y, x + w, y + h, s / 4, s / 4); break;
        case stEllipse:
        case stCircle: c->Ellipse(x, y, x + w, y + h); break;
    }
}

// ---------------------------------------------------------------------------
// TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    TControlStyle s = ControlStyle();
    s.Include(csReplicatable);
    SetControlStyle(s);
    SetBounds(Left(), Top(), 105, 105);
}

// The font and a solid brush of the control's colour are selected before OnPaint runs, so the
// handler starts with them.
void TPaintBox::Paint() {
    TCanvas* c = Canvas();
    if (IsDesigning()) DesignFrame(c, Width(), Height());
    c->SetFont(Font());
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    CallEvent(FOnPaint, this);
}

}  // namespace vcl
