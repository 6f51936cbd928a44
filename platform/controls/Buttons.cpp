/*
 * Implements speed buttons and bitmap buttons on top of a shared glyph helper. TButtonGlyph keeps
 * the original bitmap as one to four images side by side, caches one cut-out image per button
 * state (dropped whenever the bitmap or the count changes) and places glyph and caption inside a
 * rectangle. TSpeedButton is a graphic control whose state follows the mouse messages and which
 * keeps a group exclusive by sending CM_BUTTONPRESSED to its siblings. TBitBtn paints itself
 * through a DRAWITEMSTRUCT and may take a kind that sets its caption, default and cancel flags,
 * modal result and a generated glyph. Both draw their frame first and then call TButtonGlyph::Draw
 * on the rectangle left inside it.
 */
#include "Buttons.h"

#include <algorithm>

#include "ButtonArt.h"
#include "Forms.h"
#include "Gdi.h"
#include "SysColors.h"

namespace vcl {

// Margin -1 asks Layout to compute the margin; Spacing defaults to 4 pixels between glyph and
// caption.
VCL_PUBLISHED(TSpeedButton, TGraphicControl) {
    B.Property("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(0);
    B.Property("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
    B.Property("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(0);
    B.Property("Caption", &TSpeedButton::Caption, &TSpeedButton::SetCaption);
    B.Property("Enabled", &TSpeedButton::Enabled, &TSpeedButton::SetEnabled).Default(1);
    B.Property("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(0);
    B.Property("Font", &TSpeedButton::Font, &TSpeedButton::SetFont);
    B.Property("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph);
    B.Property("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(blGlyphLeft);
    B.Property("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).Default(-1);
    B.Property("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1);
    B.Property("ParentFont", &TSpeedButton::ParentFont, &TSpeedButton::SetParentFont).Default(1);
    B.Property("ShowHint", &TSpeedButton::ShowHint, &TSpeedButton::SetShowHint).Default(0);
    B.Property("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).Default(4);
    B.Property("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent).Default(1);
    B.Property("Visible", &TSpeedButton::Visible, &TSpeedButton::SetVisible).Default(1);
}

VCL_PUBLISHED(TBitBtn, TButton) {
    // The glyph of a kind is the kind's own: only a custom glyph is stored.
    B.Property("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph).Stored([](const TObject& O) {
        return static_cast<const TBitBtn&>(O).Kind() == bkCustom;
    });
    B.Property("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom);
    B.Property("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft);
    B.Property("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1);
    B.Property("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
    B.Property("Style", &TBitBtn::Style, &TBitBtn::SetStyle).Default(bsAutoDetect);
    B.Property("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4);
}

namespace {

// Shrinks by D on every side: a 23 x 22 rectangle deflated by 1 becomes 21 x 20.
TRect Deflate(TRect R, int32_t D) { return TRect{R.Left + D, R.Top + D, R.Right - D, R.Bottom - D}; }

// Forces the alpha byte to 0xFF and packs red, green and blue below it, the form in which
// scan-line pixels are compared and written here.
uint32_t Argb(TColor C) {
    const COLORREF c = ColorToColorRef(C);
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// A key colour for a made-up image that none of its pixels may take.
TColor FreeKey(TColor Wanted, std::initializer_list<TColor> Taken) {
    // Keeps Wanted unless it is taken, else tries generated candidates; each pass tests the
    // previous value. With the two taken colours StateImage passes, three distinct candidates
    // always leave one free.
    TColor k = Wanted;
    for (int32_t i = 0; i < 8 && std::find(Taken.begin(), Taken.end(), k) != Taken.end(); ++i)
        k = TColor(0x010203 + i * 0x020101);
    return k;
}

// Draws the image at X0 of Src (W x H) embossed at DX0 of Dst: every pixel
// that is neither the key colour nor white gives a highlight pixel below
// right of it, then a shadow pixel on it.
void Emboss(const TBitmap& Src, int32_t X0, int32_t W, int32_t H, TColor Key, TBitmap& Dst, int32_t DX0) {
    const uint32_t keyPx = Argb(Key), white = 0xFFFFFFFFu;
    // Two passes: the highlight one pixel right and down first, then the shadow on the pixel
    // itself, so the shadow wins where both land; the x + d < W and y + d < H bounds keep the
    // offset writes inside the W x H area.
    for (int pass = 0; pass < 2; ++pass) {
        const uint32_t ink = Argb(pass == 0 ? clBtnHighlight : clBtnShadow);
        const int32_t d = pass == 0 ? 1 : 0;
        for (int32_t y = 0; y + d < H; ++y) {
            const uint32_t* src = Src.ScanLine(y);
            for (int32_t x = 0; x + d < W; ++x) {
                // Alpha is forced to opaque before comparing, so a pixel that differs from the key
                // or white only in alpha still counts as ground.
                const uint32_t p = src[X0 + x] | 0xFF000000u;
                if (p != keyPx && p != white) Dst.ScanLine(y + d)[DX0 + x + d] = ink;
            }
        }
    }
}

// The checkerboard of face and highlight that a button staying down shows.
void FillChecker(HDC DC, const TRect& R) {
    // An 8 x 8 pattern brush alternating highlight and face by the parity of x + y; if the bitmap
    // cannot be made, R is left unpainted. Brush and bitmap are both freed after the fill.
    TPixelView v;
    HBITMAP bm = CreateSurfaceBitmap(8, 8, &v);
    if (!bm) return;
    const uint32_t hi = PixelFromColorRef(GetSysColor(COLOR_BTNHIGHLIGHT));
    const uint32_t face = PixelFromColorRef(GetSysColor(COLOR_BTNFACE));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) v.Row(y)[x] = (x + y) % 2 == 0 ? hi : face;
    HBRUSH b = CreatePatternBrush(bm);
    FillRect(DC, R, b);
    DeleteObject(b);
    DeleteObject(bm);
}

}  // namespace

// ---------------------------------------------------------------------------
// TButtonGlyph

TButtonGlyph::TButtonGlyph() : FOriginal(std::make_unique<TBitmap>()) {
    // Any edit of the original bitmap reaches Changed, so cached state images never outlive the
    // picture they were cut from.
    FOriginal->SetOnChange([this](TObject*) { Changed(); });
}

// The callback is detached before the members are destroyed, so no change event reaches Changed
// during destruction.
TButtonGlyph::~TButtonGlyph() { FOriginal->SetOnChange(nullptr); }

void TButtonGlyph::Changed() {
    // Resetting every slot makes the next StateImage rebuild from the original; the owner is
    // notified after.
    for (auto& i : FImages) i.reset();
    if (FOnChange) FOnChange();
}

void TButtonGlyph::SetGlyph(const TBitmap* Value) {
    if (Value)
        FOriginal->Assign(Value);
    else
        FOriginal->Assign(nullptr);
    // A bitmap a whole number of squares wide holds that many images (one
    // when more than four).
    const int32_t w = FOriginal->Width(), h = FOriginal->Height();
    // E.g. 72 x 18 gives 4 images, 90 x 18 gives n = 5 and so 1, while 30 x 18 or an empty bitmap
    // (height 0) keeps the current count.
    if (h > 0 && w % h == 0) {
        const int32_t n = w / h;
        SetNumGlyphs(n > 4 || n < 1 ? 1 : n);
    }
}

void TButtonGlyph::SetNumGlyphs(TNumGlyphs Value) {
    // Clamped to 1..4; setting the current value leaves the caches alone.
    Value = std::clamp(Value, 1, 4);
    if (Value == FNumGlyphs) return;
    FNumGlyphs = Value;
    Changed();
}

// Each image is a slice of the width: a 36 x 18 bitmap with two images gives 18.
int32_t TButtonGlyph::ImageWidth() const { return FOriginal->Empty() ? 0 : FOriginal->Width() / FNumGlyphs; }
int32_t TButtonGlyph::ImageHeight() const { return FOriginal->Empty() ? 0 : FOriginal->Height(); }

const TBitmap* TButtonGlyph::StateImage(TButtonState State, TColor& Key) const {
    const int32_t w = ImageWidth(), h = ImageHeight();
    if (w <= 0 || h <= 0) return nullptr;
    // The state's value picks the image column; a state past the image count falls back to column
    // 0.
    int index = static_cast<int>(State);
    // A state without an image of its own shows the up image; the disabled
    // one is made from it instead.
    bool emboss = false;
    if (index >= FNumGlyphs) {
        emboss = State == bsDisabled;
        index = 0;
    }
    // Cached by the state asked for, not the column used, so a disabled button with one image
    // keeps its embossed version apart from the up image.
    const size_t slot = static_cast<size_t>(State);
    if (!FImages[slot]) {
        const TColor key = FOriginal->TransparentColor();
        auto img = std::make_unique<TBitmap>(w, h);
        const int32_t x0 = index * w;
        if (!emboss) {
            for (int32_t y = 0; y < h; ++y) {
                const uint32_t* src = FOriginal->ScanLine(y);
                uint32_t* dst = img->ScanLine(y);
                for (int32_t x = 0; x < w; ++x) dst[x] = src[x0 + x];
            }
            FKeys[slot] = key;
        } else {
            // The embossed image gets a ground unequal to the current highlight and shadow
            // colours, so the transparent copy does not drop the embossed pixels.
            const TColor k = FreeKey(key, {ColorRefToColor(GetSysColor(COLOR_BTNHIGHLIGHT)),
                                          ColorRefToColor(GetSysColor(COLOR_BTNSHADOW))});
            for (int32_t y = 0; y < h; ++y) std::fill_n(img->ScanLine(y), w, Argb(k));
            // x0 is 0 here, because index was reset when emboss was chosen.
            Emboss(*FOriginal, x0, w, h, key, *img, 0);
            FKeys[slot] = k;
        }
        FImages[slot] = std::move(img);
    }
    // The key that belongs to this cached image, which differs from the original's when it was
    // embossed.
    Key = FKeys[slot];
    return FImages[slot].get();
}

void TButtonGlyph::DrawGlyph(HDC DC, TPoint Pos, TButtonState State) const {
    TColor key = clNone;
    const TBitmap* img = StateImage(State, key);
    if (!img) return;
    HDC src = img->Canvas()->Handle();
    // Copied 1:1, with pixels of the key colour left out so the button face shows through.
    TransparentBlt(DC, Pos.X, Pos.Y, img->Width(), img->Height(), src, 0, 0, img->Width(), img->Height(),
                   ColorToColorRef(key));
}

void TButtonGlyph::Layout(TCanvas* Canvas, const TRect& Client, TPoint Offset, const std::string& Caption,
                          TButtonLayout ALayout, int32_t Margin, int32_t Spacing, TPoint& GlyphPos,
                          TRect& TextBounds) const {
    // Caption size comes from a single-line DT_CALCRECT measure; both parts are centred across the
    // layout axis and placed along it. E.g. left layout, 75 x 25 area, glyph 18 x 18, text 30 x
    // 13, Spacing 4, Margin -1: Margin = (75 - 52 + 1) / 2 = 12, glyph x = 12, text x = 12 + 18 +
    // 4 = 34; glyph y = (25 - 18 + 1) / 2 = 4, text y = 6.
    const TPoint size{Client.Right - Client.Left, Client.Bottom - Client.Top};
    TPoint text{0, 0};
    if (!Caption.empty()) {
        TRect r{0, 0, size.X, 0};
        DrawText(Canvas->Handle(), Caption, &r, DT_CALCRECT | DT_SINGLELINE);
        text = TPoint{r.Right - r.Left, r.Bottom - r.Top};
    }
    const TPoint glyph{ImageWidth(), ImageHeight()};
    const bool horizontal = ALayout == blGlyphLeft || ALayout == blGlyphRight;
    TPoint gp{0, 0}, tp{0, 0};
    if (horizontal) {
        gp.Y = (size.Y - glyph.Y + 1) / 2;
        tp.Y = (size.Y - text.Y + 1) / 2;
    } else {
        gp.X = (size.X - glyph.X + 1) / 2;
        tp.X = (size.X - text.X + 1) / 2;
    }
    // Without a caption or a glyph there is nothing to space apart.
    if (text.X == 0 || glyph.X == 0) Spacing = 0;
    // With both -1 the free length is split in three: 75 - 48 = 27 gives Margin and Spacing 9.
    if (Margin == -1) {
        if (Spacing == -1) {
            const TPoint total{glyph.X + text.X, glyph.Y + text.Y};
            Margin = horizontal ? (size.X - total.X) / 3 : (size.Y - total.Y) / 3;
            Spacing = Margin;
        } else {
            const TPoint total{glyph.X + Spacing + text.X, glyph.Y + Spacing + text.Y};
            Margin = horizontal ? (size.X - total.X + 1) / 2 : (size.Y - total.Y + 1) / 2;
        }
    } else if (Spacing == -1) {
        // A fixed margin with Spacing -1 centres the text in what remains after margin and glyph:
        // spacing is half of that remainder less the text.
        const TPoint total{size.X - (Margin + glyph.X), size.Y - (Margin + glyph.Y)};
        Spacing = horizontal ? (total.X - text.X) / 2 : (total.Y - text.Y) / 2;
    }
    switch (ALayout) {
        case blGlyphLeft:
            gp.X = Margin;
            tp.X = gp.X + glyph.X + Spacing;
            break;
        case blGlyphRight:
            gp.X = size.X - Margin - glyph.X;
            tp.X = gp.X - Spacing - text.X;
            break;
        case blGlyphTop:
            gp.Y = Margin;
            tp.Y = gp.Y + glyph.Y + Spacing;
            break;
        case blGlyphBottom:
            gp.Y = size.Y - Margin - glyph.Y;
            tp.Y = gp.Y - Spacing - text.Y;
            break;
    }
    // Positions so far are relative to the area; adding its origin and Offset gives canvas
    // coordinates.
    GlyphPos = TPoint{gp.X + Client.Left + Offset.X, gp.Y + Client.Top + Offset.Y};
    const int32_t tx = tp.X + Client.Left + Offset.X, ty = tp.Y + Client.Top + Offset.Y;
    TextBounds = TRect{tx, ty, tx + text.X, ty + text.Y};
}

// Returns the caption bounds; the last argument of DrawControlText is whether the state is other
// than disabled.
TRect TButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, TPoint Offset, const std::string& Caption,
                         TButtonLayout ALayout, int32_t Margin, int32_t Spacing, TButtonState State) const {
    TPoint gp;
    TRect tb;
    Layout(Canvas, Client, Offset, Caption, ALayout, Margin, Spacing, gp, tb);
    HDC dc = Canvas->Handle();
    DrawGlyph(dc, gp, State);
    if (!Caption.empty())
        DrawControlText(dc, Caption, tb, DT_CENTER | DT_VCENTER | DT_SINGLELINE, Canvas->Font()->Color(),
                        State != bsDisabled);
    return tb;
}

// ---------------------------------------------------------------------------
// TSpeedButton

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    // No csClickEvents: the button decides itself when a release clicks.
    SetControlStyle(TControlStyle{csCaptureMouse, csDoubleClicks});
    // Default size 23 x 22; the face colour is set after parent colour is turned off so it holds.
    SetBounds(0, 0, 23, 22);
    SetParentColor(false);
    SetColor(clBtnFace);
    // Any glyph change repaints the button.
    FGlyph.SetOnChange([this] { Invalidate(); });
}

TSpeedButton::~TSpeedButton() { FGlyph.SetOnChange(nullptr); }

bool TSpeedButton::InsideClient(int32_t X, int32_t Y) const {
    return X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
    if (FAllowAllUp == Value) return;
    FAllowAllUp = Value;
    UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(int32_t Value) {
    if (FGroupIndex == Value) return;
    FGroupIndex = Value;
    UpdateExclusive();
}

// A button outside a group (GroupIndex 0) is never down, and a down button is raised here only
// when AllowAllUp is set. Going down sets bsExclusive and tells the group, whose other members
// raise themselves.
void TSpeedButton::SetDown(bool Value) {
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    if (FDown && !FAllowAllUp) return;
    FDown = Value;
    if (Value) {
        if (FState == bsUp) Invalidate();
        FState = bsExclusive;
        UpdateExclusive();
    } else {
        FState = bsUp;
        Invalidate();
    }
}

void TSpeedButton::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Invalidate();
}

void TSpeedButton::SetMargin(int32_t Value) {
    Value = std::max(Value, -1);
    if (FMargin == Value) return;
    FMargin = Value;
    Invalidate();
}

void TSpeedButton::SetSpacing(int32_t Value) {
    if (FSpacing == Value) return;
    FSpacing = Value;
    Invalidate();
}

// Sends CM_BUTTONPRESSED with the group index and this button to every other control of the
// parent; a receiver in the same group raises itself if this one is down and copies its
// AllowAllUp, so the setting stays the same across the group.
void TSpeedButton::UpdateExclusive() {
    TWinControl* p = Parent();
    if (FGroupIndex == 0 || !p) return;
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        if (c != this) c->Perform(CM_BUTTONPRESSED, WPARAM(FGroupIndex), reinterpret_cast<LPARAM>(this));
    }
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

// A left press on an enabled button shows bsDown unless it is already down, and starts the
// tracking that MouseMove and MouseUp rely on.
void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled()) return;
    if (!FDown) {
        FState = bsDown;
        Invalidate();
    }
    FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging) return;
    // While tracking, the look follows the pointer: pressed inside, resting outside; a down button
    // shows bsExclusive either way.
    TButtonState s = FDown ? bsExclusive : bsUp;
    if (InsideClient(X, Y)) s = FDown ? bsExclusive : bsDown;
    if (s != FState) {
        FState = s;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!FDragging || Button != mbLeft) return;
    FDragging = false;
    const bool doClick = InsideClient(X, Y);
    if (FGroupIndex == 0) {
        FState = bsUp;
        Invalidate();
    } else if (doClick) {
        SetDown(!FDown);
        // A down button of a group without AllowAllUp stays down.
        FState = FDown ? bsExclusive : bsUp;
        Invalidate();
    } else {
        FState = FDown ? bsExclusive : bsUp;
        Invalidate();
    }
    // Click comes after the state and Down are settled, so a handler reads the new values.
    if (doClick) Click();
}

void TSpeedButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        // Double clicks skip the cases below and go straight to the base handler.
        case WM_LBUTTONDBLCLK:
            TGraphicControl::WndProc(Message);
            return;
        case CM_BUTTONPRESSED: {
            auto* sender = reinterpret_cast<TSpeedButton*>(Message.LParam);
            // Messages for another group, without a sender or from this button are ignored.
            if (int32_t(Message.WParam) != FGroupIndex || !sender || sender == this) return;
            if (sender->Down() && FDown) {
                FDown = false;
                FState = bsUp;
                Invalidate();
            }
            FAllowAllUp = sender->AllowAllUp();
            return;
        }
        case CM_MOUSEENTER:
            if (!FMouseInControl && Enabled()) {
                FMouseInControl = true;
                if (FFlat) Invalidate();
            }
            break;
        case CM_MOUSELEAVE:
            if (FMouseInControl) {
                FMouseInControl = false;
                if (FFlat) Invalidate();
            }
            break;
        case CM_DIALOGCHAR:
            // Clicks when the character matches the caption's accelerator and the button is
            // enabled and on screen; Result 1 marks the character as used, and the base handler is
            // skipped.
            if (Enabled() && IsVisibleOnScreen() && IsAccel(static_cast<char32_t>(Message.WParam), Caption())) {
                Click();
                Message.Result = 1;
            }
            return;
        case CM_ENABLEDCHANGED:
            // Disabling ends any press being tracked and clears the hover flag.
            if (!Enabled()) {
                FDragging = false;
                FMouseInControl = false;
            }
            break;
        default: break;
    }
    TGraphicControl::WndProc(Message);
}

void TSpeedButton::Paint() {
    // The disabled state is derived here from Enabled; on re-enabling, a down grouped button goes
    // back to bsExclusive, others to bsUp.
    if (!Enabled()) {
        FState = bsDisabled;
        FDragging = false;
    } else if (FState == bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    }
    TCanvas* c = Canvas();
    c->SetFont(Font());
    HDC dc = c->Handle();
    TRect r = ClientRect();
    const bool down = FState == bsDown || FState == bsExclusive;
    // DFCS_ADJUSTRECT shrinks r to the area inside the frame. A flat button draws an edge only
    // when down, hovered or being designed, fills its face only when not transparent, and always
    // gives up one pixel.
    if (!FFlat) {
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (down ? DFCS_PUSHED : 0));
    } else {
        if (down || (FMouseInControl && FState != bsDisabled) || IsDesigning()) {
            TRect e = r;
            DrawEdge(dc, &e, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | (FTransparent ? 0 : BF_MIDDLE));
        } else if (!FTransparent) {
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(Color());
            c->FillRect(r);
        }
        r = Deflate(r, 1);
    }
    // A button that stays down shows the checkered ground, except a flat
    // one under the pointer.
    if (FState == bsExclusive && (!FFlat || !FMouseInControl)) FillChecker(dc, r);
    // Pressed content moves one pixel right and down.
    const TPoint off = down ? TPoint{1, 1} : TPoint{0, 0};
    c->Brush()->SetStyle(bsClear);
    FGlyph.Draw(c, r, off, Caption(), FLayout, FMargin, FSpacing, FState);
}

// ---------------------------------------------------------------------------
// TBitBtn

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FCanvas(std::make_unique<TCanvas>()) {
    // Glyph changes not made by SetKind mark the glyph as modified, which then makes Kind() report
    // bkCustom.
    FGlyph.SetOnChange([this] {
        if (!FSettingKind) FModifiedGlyph = true;
        Invalidate();
    });
}

TBitBtn::~TBitBtn() { FGlyph.SetOnChange(nullptr); }

// An & marks the following letter as the caption's accelerator.
std::string TBitBtn::KindCaption(TBitBtnKind Kind) {
    switch (Kind) {
        case bkOK: return "OK";
        case bkCancel: return "Cancel";
        case bkHelp: return "&Help";
        case bkYes: return "&Yes";
        case bkNo: return "&No";
        case bkClose: return "&Close";
        case bkAbort: return "Abort";
        case bkRetry: return "&Retry";
        case bkIgnore: return "&Ignore";
        case bkAll: return "&All";
        default: return "";
    }
}

TModalResult TBitBtn::KindModalResult(TBitBtnKind Kind) {
    switch (Kind) {
        case bkOK: return mrOk;
        case bkCancel: return mrCancel;
        case bkYes: return mrYes;
        case bkNo: return mrNo;
        case bkAbort: return mrAbort;
        case bkRetry: return mrRetry;
        case bkIgnore: return mrIgnore;
        case bkAll: return mrAll;
        default: return mrNone;
    }
}

// A 36 x 18 bitmap: the left square holds the kind's art on an olive ground, the right one the
// embossed image made from it; bkCustom yields an empty bitmap. Emboss reads columns 0..17 and
// writes from column 18, and its x + d < W bound keeps the highlight offset inside the right half.
std::unique_ptr<TBitmap> TBitBtn::KindGlyph(TBitBtnKind Kind) {
    auto bmp = std::make_unique<TBitmap>();
    if (Kind == bkCustom) return bmp;
    constexpr int32_t n = 18;
    const TColor key = clOlive;
    bmp->SetSize(2 * n, n);
    TCanvas* c = bmp->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(key);
    c->FillRect(TRect{0, 0, 2 * n, n});
    DrawKindArt(c, Kind);
    Emboss(*bmp, 0, n, n, key, *bmp, n);
    return bmp;
}

// Demotes to bkCustom once Default, Cancel or ModalResult no longer match the kind or the glyph
// was changed, e.g. bkOK with Default cleared reads back as bkCustom.
TBitBtnKind TBitBtn::Kind() const {
    if (FKind != bkCustom) {
        const bool def = FKind == bkOK || FKind == bkYes, cancel = FKind == bkCancel || FKind == bkNo;
        if (def != Default() || cancel != Cancel() || ModalResult() != KindModalResult(FKind) || FModifiedGlyph)
            FKind = bkCustom;
    }
    return FKind;
}

void TBitBtn::SetKind(TBitBtnKind Value) {
    // Compared with Kind(), which may already have demoted, so a demoted button can take its kind
    // again.
    if (Value == Kind()) return;
    if (Value != bkCustom) {
        SetDefault(Value == bkOK || Value == bkYes);
        SetCancel(Value == bkCancel || Value == bkNo);
        // A caption read from the form file wins over the kind's.
        if (!IsLoading() || Caption().empty()) SetCaption(KindCaption(Value));
        SetModalResult(KindModalResult(Value));
        // FSettingKind keeps the glyph callback from marking the kind's own glyph as modified; it
        // is reset on an exception too, before rethrowing.
        FSettingKind = true;
        try {
            std::unique_ptr<TBitmap> g = KindGlyph(Value);
            FGlyph.SetGlyph(g.get());
            // SetGlyph already derives 2 from the 36 x 18 bitmap; setting it again makes the count
            // hold whatever the previous count was.
            FGlyph.SetNumGlyphs(2);
        } catch (...) {
            FSettingKind = false;
            throw;
        }
        FSettingKind = false;
        FModifiedGlyph = false;
    }
    FKind = Value;
    Invalidate();
}

void TBitBtn::SetGlyph(const TBitmap* Value) {
    FGlyph.SetGlyph(Value);
    FModifiedGlyph = true;
}

void TBitBtn::SetLayout(TButtonLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Invalidate();
}

void TBitBtn::SetMargin(int32_t Value) {
    Value = std::max(Value, -1);
    if (FMargin == Value) return;
    FMargin = Value;
    Invalidate();
}

void TBitBtn::SetSpacing(int32_t Value) {
    if (FSpacing == Value) return;
    FSpacing = Value;
    Invalidate();
}

void TBitBtn::SetStyle(TButtonStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    Invalidate();
}

void TBitBtn::Click() {
    // A Close button closes its parent form instead of the normal click; without a form it falls
    // back to TButton::Click.
    if (FKind == bkClose) {
        if (TCustomForm* f = GetParentForm()) {
            f->Close();
            return;
        }
    }
    TButton::Click();
}

void TBitBtn::WndProc(TMessage& Message) {
    if (Message.Msg == CN_DRAWITEM) {
        // The owner-draw message is always answered as handled; a null pointer only skips the
        // drawing.
        if (const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam)) DrawItem(*dis);
        Message.Result = 1;
        return;
    }
    TButton::WndProc(Message);
}

// Builds a draw request from the current pressed, focus and enabled state and sends it through
// CN_DRAWITEM, so this painting takes the same path through DrawItem as a system request.
void TBitBtn::PaintWindow(HDC DC) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.itemAction = ODA_DRAWENTIRE;
    if (Pressed()) dis.itemState |= ODS_SELECTED;
    if (Focused()) dis.itemState |= ODS_FOCUS;
    if (!Enabled()) dis.itemState |= ODS_DISABLED;
    dis.hwndItem = WindowHandleOrNull();
    dis.hDC = DC;
    dis.rcItem = ClientRect();
    Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& DrawItemStruct) {
    HDC dc = DrawItemStruct.hDC;
    // The canvas only borrows the device context; the handle is cleared on both the normal and the
    // exception path, so the canvas never keeps it.
    FCanvas->SetHandle(dc);
    TCanvas* c = FCanvas.get();
    try {
        TRect r = ClientRect();
        const bool isDown = DrawItemStruct.itemState & ODS_SELECTED;
        const bool hasFocus = DrawItemStruct.itemState & ODS_FOCUS;
        // Active: the button Enter would click, framed in black.
        const bool active = IsActiveButton();
        const TButtonState state = !Enabled() ? bsDisabled : isDown ? bsDown : bsUp;
        // Win31 look: a black frame, a second one for the active button, the face, then either a
        // one-pixel shadow on top and left when down or a two-pixel bevel of highlight top-left
        // and shadow bottom-right; the content area then loses two more pixels.
        if (FStyle == bsWin31) {
            FrameRect(dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            r = Deflate(r, 1);
            if (active) {
                FrameRect(dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                r = Deflate(r, 1);
            }
            FillRect(dc, r, GetSysColorBrush(COLOR_BTNFACE));
            if (isDown) {
                FillRect(dc, TRect{r.Left, r.Top, r.Right, r.Top + 1}, GetSysColorBrush(COLOR_BTNSHADOW));
                FillRect(dc, TRect{r.Left, r.Top, r.Left + 1, r.Bottom}, GetSysColorBrush(COLOR_BTNSHADOW));
            } else {
                for (int i = 0; i < 2; ++i) {
                    const TRect b = Deflate(r, i);
                    FillRect(dc, TRect{b.Left, b.Top, b.Right - 1, b.Top + 1}, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                    FillRect(dc, TRect{b.Left, b.Top, b.Left + 1, b.Bottom - 1}, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                    FillRect(dc, TRect{b.Left + 1, b.Bottom - 1, b.Right, b.Bottom}, GetSysColorBrush(COLOR_BTNSHADOW));
                    FillRect(dc, TRect{b.Right - 1, b.Top + 1, b.Right, b.Bottom}, GetSysColorBrush(COLOR_BTNSHADOW));
                }
            }
            r = Deflate(r, 2);
        } else {
            if (active) {
                FrameRect(dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                r = Deflate(r, 1);
            }
            if (isDown) {
                // The pressed look: a shadow frame around a flat face.
                FrameRect(dc, r, GetSysColorBrush(COLOR_BTNSHADOW));
                FillRect(dc, Deflate(r, 1), GetSysColorBrush(COLOR_BTNFACE));
                r = Deflate(r, 1);
            } else {
                DrawFrameControl(dc, &r, DFC_BUTTON,
                                 DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (Enabled() ? 0 : DFCS_INACTIVE));
            }
            // An active button lays out its content in the client area less only the black frame,
            // not in the rectangle the frame drawing left.
            if (active) r = Deflate(ClientRect(), 1);
        }
        c->SetFont(Font());
        c->Brush()->SetStyle(bsClear);
        // Pressed content moves one pixel right and down.
        if (isDown) r = TRect{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
        FGlyph.Draw(c, r, TPoint{0, 0}, Caption(), FLayout, FMargin, FSpacing, state);
        // The focus rectangle is drawn 4 pixels inside the client area.
        if (hasFocus) DrawFocusRect(dc, Deflate(ClientRect(), 4));
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        throw;
    }
    FCanvas->SetHandle(nullptr);
}

}  // namespace vcl
