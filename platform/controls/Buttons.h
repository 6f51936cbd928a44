// Buttons.h - speed buttons and bitmap buttons: buttons with a glyph beside
// their caption.
//
//     auto* bold = new TSpeedButton(Form);
//     bold->SetParent(Toolbar);
//     bold->SetGroupIndex(1);        // a group of its own: it stays down
//     bold->SetAllowAllUp(true);     // ...and comes up again on the next click
//     auto* ok = new TBitBtn(Form);
//     ok->SetParent(Form);
//     ok->SetKind(bkOK);             // "OK", a green check, mrOk, Default
//
// A glyph is a bitmap holding NumGlyphs images side by side: up, disabled,
// clicked (held down) and down (stays down).  A state without an image of
// its own shows the up image; the disabled look without an image of its own
// is made from the up image, embossed in the highlight and shadow colours.
// The colour of the bitmap's lower-left pixel is transparent.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Controls.h"
#include "StdCtrls.h"

namespace vcl {

VCL_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
VCL_ENUM(TButtonState, bsUp, bsDisabled, bsDown, bsExclusive)
VCL_ENUM(TButtonStyle, bsAutoDetect, bsWin31, bsNew)
VCL_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll)
using TNumGlyphs = int32_t;  // 1..4

// The glyph and caption of a button, laid out and drawn in one of the
// button states.  Shared by TSpeedButton and TBitBtn.
class TButtonGlyph {
public:
    TButtonGlyph();
    ~TButtonGlyph();
    TButtonGlyph(const TButtonGlyph&) = delete;
    TButtonGlyph& operator=(const TButtonGlyph&) = delete;

    TBitmap* Glyph() const { return FOriginal.get(); }
    // Copies Value (nullptr empties the glyph).
    void SetGlyph(const TBitmap* Value);
    TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
    // Values outside 1..4 are brought into that range.
    void SetNumGlyphs(TNumGlyphs Value);
    // The width of one image (0 without a glyph).
    int32_t ImageWidth() const;
    int32_t ImageHeight() const;
    // Runs whenever the glyph or the image count changes.
    void SetOnChange(std::function<void()> Handler) { FOnChange = std::move(Handler); }

    // Where the glyph and the caption go in Client: Margin is the distance
    // from the edge on the glyph's side (-1: centre glyph and caption
    // together), Spacing the gap between glyph and caption (-1: spread them
    // evenly).  Offset moves both (1, 1 while pressed).
    void Layout(TCanvas* Canvas, const TRect& Client, TPoint Offset, const std::string& Caption,
                TButtonLayout ALayout, int32_t Margin, int32_t Spacing, TPoint& GlyphPos, TRect& TextBounds) const;
    // Draws glyph and caption; returns where the caption went.
    TRect Draw(TCanvas* Canvas, const TRect& Client, TPoint Offset, const std::string& Caption,
               TButtonLayout ALayout, int32_t Margin, int32_t Spacing, TButtonState State) const;

private:
    void Changed();
    void DrawGlyph(HDC DC, TPoint Pos, TButtonState State) const;
    const TBitmap* StateImage(TButtonState State, TColor& Key) const;

    std::unique_ptr<TBitmap> FOriginal;
    TNumGlyphs FNumGlyphs = 1;
    // The image of each state, made on first use; cleared on every change.
    mutable std::array<std::unique_ptr<TBitmap>, 4> FImages;
    mutable std::array<TColor, 4> FKeys{};
    std::function<void()> FOnChange;
};

// ---------------------------------------------------------------------------
// TSpeedButton

// A button without a window and without the focus, for tool bars.  With
// GroupIndex 0 it springs back after each click.  Buttons of one parent with
// the same GroupIndex (not 0) work as a group: clicking one puts it down
// and the others up; with AllowAllUp a click on the down button brings it
// up again (AllowAllUp is shared by the whole group).  A group of one
// button is a button that toggles.  Flat buttons show their border only
// while the pointer is over them or while they are down.  OnClick runs on a
// press and release inside; Alt with the caption's accelerator clicks too.
class TSpeedButton : public TGraphicControl {
    VCL_DECLARE_CLASS(TSpeedButton)
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;

    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    int32_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t Value);
    // Down only means something in a group (GroupIndex not 0): elsewhere
    // setting it does nothing.  Bringing the down button of a group up
    // needs AllowAllUp.
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    // Flat buttons only: let the parent show through (else Color fills).
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TBitmap* Glyph() const { return FGlyph.Glyph(); }
    void SetGlyph(const TBitmap* Value) { FGlyph.SetGlyph(Value); }
    TNumGlyphs NumGlyphs() const { return FGlyph.NumGlyphs(); }
    void SetNumGlyphs(TNumGlyphs Value) { FGlyph.SetNumGlyphs(Value); }
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    // -1 or more (smaller values become -1).
    int32_t Margin() const { return FMargin; }
    void SetMargin(int32_t Value);
    int32_t Spacing() const { return FSpacing; }
    void SetSpacing(int32_t Value);

    // How the button is drawn now: bsDown while held, bsExclusive while it
    // stays down, bsDisabled when not enabled.
    TButtonState State() const { return FState; }
    // True while the pointer is over the button (what a flat button shows).
    bool MouseInControl() const { return FMouseInControl; }

    void Click() override;
    void WndProc(TMessage& Message) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
    // Tells the other buttons of the group (CM_BUTTONPRESSED).
    void UpdateExclusive();
    bool InsideClient(int32_t X, int32_t Y) const;

    TButtonGlyph FGlyph;
    int32_t FGroupIndex = 0;
    bool FDown = false;
    bool FDragging = false;
    bool FAllowAllUp = false;
    bool FFlat = false;
    bool FTransparent = true;
    bool FMouseInControl = false;
    TButtonLayout FLayout = blGlyphLeft;
    int32_t FMargin = -1;
    int32_t FSpacing = 4;
    TButtonState FState = bsUp;
};

// ---------------------------------------------------------------------------
// TBitBtn

// A push button with a glyph.  It draws itself as an owner-drawn button:
// each painting sends itself CN_DRAWITEM with a DRAWITEMSTRUCT whose
// itemState holds ODS_SELECTED while it is pressed, ODS_FOCUS while it has
// the focus and ODS_DISABLED when it is disabled, so a descendant can watch
// the state it is drawn in.  Kind picks a ready-made button: its caption,
// glyph, modal result and its Default or Cancel role; changing any of these
// afterwards makes it bkCustom again.  bkClose closes the parent form
// instead of running OnClick; bkHelp runs OnClick (there is no help system).
class TBitBtn : public TButton {
    VCL_DECLARE_CLASS(TBitBtn)
public:
    explicit TBitBtn(TComponent* AOwner);
    ~TBitBtn() override;

    TBitmap* Glyph() const { return FGlyph.Glyph(); }
    void SetGlyph(const TBitmap* Value);
    TNumGlyphs NumGlyphs() const { return FGlyph.NumGlyphs(); }
    void SetNumGlyphs(TNumGlyphs Value) { FGlyph.SetNumGlyphs(Value); }
    TBitBtnKind Kind() const;
    void SetKind(TBitBtnKind Value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    int32_t Margin() const { return FMargin; }
    void SetMargin(int32_t Value);
    int32_t Spacing() const { return FSpacing; }
    void SetSpacing(int32_t Value);
    // bsWin31 draws the older look (a black frame around a two-pixel
    // bevel); bsAutoDetect and bsNew the current one.
    TButtonStyle Style() const { return FStyle; }
    void SetStyle(TButtonStyle Value);

    void Click() override;
    void WndProc(TMessage& Message) override;

    // The caption, glyph (normal and disabled image) and modal result of a
    // kind; an empty bitmap for bkCustom.
    static std::string KindCaption(TBitBtnKind Kind);
    static TModalResult KindModalResult(TBitBtnKind Kind);
    static std::unique_ptr<TBitmap> KindGlyph(TBitBtnKind Kind);

protected:
    void PaintWindow(HDC DC) override;
    // Draws the button as CN_DRAWITEM asks.
    virtual void DrawItem(const DRAWITEMSTRUCT& DrawItemStruct);

private:
    TButtonGlyph FGlyph;
    mutable TBitBtnKind FKind = bkCustom;
    bool FModifiedGlyph = false;
    bool FSettingKind = false;
    TButtonLayout FLayout = blGlyphLeft;
    int32_t FMargin = -1;
    int32_t FSpacing = 4;
    TButtonStyle FStyle = bsAutoDetect;
    std::unique_ptr<TCanvas> FCanvas;  // on the DC of CN_DRAWITEM
};

}  // namespace vcl
