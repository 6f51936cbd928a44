// Speed buttons and bitmap buttons through real mouse input: groups, Down
// and AllowAllUp, the pressed, down, flat and disabled looks, glyph layout,
// the kinds of bitmap buttons and the owner-draw state they report.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Buttons.h"
#include "ControlTestSupport.h"
#include "Filer.h"
#include "Forms.h"
#include "Gdi.h"
#include "SysColors.h"

using namespace vcl;
using namespace controltest;

namespace {

// Screen-pixel values that Find searches for; the glyphs are filled with clRed and clBlue, and the
// tests expect those fills to show up on screen as exactly these values.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A W x H glyph of NumImages images side by side, image i filled with
// Colors[i], its lower-left pixel olive (the transparent colour).
std::unique_ptr<TBitmap> SolidGlyph(int32_t W, int32_t H, std::initializer_list<TColor> Colors) {
    // Images sit left to right, image i at x = i * W; for example W = 8 with two colours gives a
    // 16 x 8 bitmap, red in columns 0..7 and blue in 8..15.
    auto b = std::make_unique<TBitmap>();
    b->SetSize(W * int32_t(Colors.size()), H);
    int32_t x = 0;
    for (TColor c : Colors) {
        b->Canvas()->Brush()->SetColor(c);
        b->Canvas()->FillRect(TRect{x, 0, x + W, H});
        x += W;
    }
    // Only pixel (0, H - 1) is set olive, so only the first image gets the olive corner; the glyph
    // tests expect the button face to show through at that point.
    b->Canvas()->SetPixels(0, H - 1, clOlive);
    return b;
}

// Each test gets a fresh 400 x 260 form in the button face colour; the controls added are owned by
// it, so deleting the form in TearDown frees them too.
class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a nullptr owner nothing else frees the form, so TearDown deletes it.
        Form = new TForm(nullptr);
        Form->SetBounds(40, 40, 400, 260);
        Form->SetColor(clBtnFace);
    }
    void TearDown() override {
        delete Form;
        // Pumping after the delete handles whatever messages are still queued once the windows are
        // gone, before the next test starts.
        Pump();
    }
    void ShowForm() {
        Form->Show();
        // Pixel checks read the screen, so the form must be shown and its paint messages handled
        // before any check.
        Pump();
    }
    template <class C>
    C* Add(int32_t X, int32_t Y, int32_t W, int32_t H) {
        // Owner Form makes the form free the control; SetParent places it on the form so it is
        // drawn and takes input.
        auto* c = new C(Form);
        c->SetParent(Form);
        c->SetBounds(X, Y, W, H);
        return c;
    }
    // The bounding box of the pixels of colour C inside R of control Ctl.
    TRect Find(TControl* Ctl, COLORREF C, TRect R) {
        // The box starts inverted (Left at R.Right, Right at R.Left) so the first hit sets every
        // side; when no pixel matches, Right stays R.Left, so for rectangles starting at x 0 the
        // tests read Right == 0 as none found.
        TRect box{R.Right, R.Bottom, R.Left, R.Top};
        // Every pixel of R is read through ScreenPixel, so the cost grows with R's area; Right and
        // Bottom are exclusive, hence x + 1 and y + 1 below.
        for (int32_t y = R.Top; y < R.Bottom; ++y)
            for (int32_t x = R.Left; x < R.Right; ++x)
                if (ScreenPixel(Ctl, {x, y}) == C) {
                    box.Left = std::min(box.Left, x);
                    box.Top = std::min(box.Top, y);
                    box.Right = std::max(box.Right, x + 1);
                    box.Bottom = std::max(box.Bottom, y + 1);
                }
        return box;
    }
    TForm* Form = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// TSpeedButton

TEST_F(ButtonsTest, SpeedButtonGroupIsExclusiveAndAllowAllUpLetsTheLastOneUp) {
    // Three 25 x 25 buttons at x 10, 40 and 70 share group 7; each handler captures its index by
    // value and counts only its own clicks.
    TSpeedButton* b[3];
    int clicks[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        b[i] = Add<TSpeedButton>(10 + 30 * i, 10, 25, 25);
        b[i]->SetGroupIndex(7);
        b[i]->SetOnClick([&clicks, i](TObject*) { ++clicks[i]; });
    }
    auto* other = Add<TSpeedButton>(200, 10, 25, 25);  // another group
    other->SetGroupIndex(8);
    // other is down in group 8 and must stay down whatever happens in group 7.
    other->SetDown(true);
    ShowForm();

    ClickAt(b[0], {5, 5});
    EXPECT_TRUE(b[0]->Down());
    // Clicking b[2] raises b[0]: within a group only one button is down at a time.
    ClickAt(b[2], {5, 5});
    EXPECT_FALSE(b[0]->Down());
    EXPECT_TRUE(b[2]->Down());
    EXPECT_TRUE(other->Down());
    // Without AllowAllUp the down button stays down, but the click counts.
    ClickAt(b[2], {5, 5});
    EXPECT_TRUE(b[2]->Down());
    // b[0] was clicked once and b[2] twice, including the click that could not raise it.
    EXPECT_EQ(clicks[0], 1);
    EXPECT_EQ(clicks[2], 2);
    EXPECT_EQ(b[2]->State(), bsExclusive);

    // AllowAllUp set on one is shared by the whole group.
    b[0]->SetAllowAllUp(true);
    // Set on b[0], the flag is read back from b[2].
    EXPECT_TRUE(b[2]->AllowAllUp());
    ClickAt(b[2], {5, 5});
    // With AllowAllUp the third click on b[2] raises it, leaving no button of group 7 down.
    EXPECT_FALSE(b[2]->Down());
    EXPECT_EQ(b[2]->State(), bsUp);

    // Down from code follows the same rules; outside a group it is refused.
    b[1]->SetDown(true);
    EXPECT_TRUE(b[1]->Down());
    // Putting b[0] down from code raises b[1], as a click would.
    b[0]->SetDown(true);
    EXPECT_FALSE(b[1]->Down());
    // plain is never given a group index, and SetDown(true) leaves it up.
    auto* plain = Add<TSpeedButton>(300, 10, 25, 25);
    plain->SetDown(true);
    EXPECT_FALSE(plain->Down());
}

TEST_F(ButtonsTest, SpeedButtonLooksPressedWhileHeldAndClicksOnlyWhenReleasedInside) {
    // The 40 x 30 button's outer corners (0,0) and (39,29) carry the frame colours that tell up
    // from down.
    auto* b = Add<TSpeedButton>(20, 20, 40, 30);
    int clicks = 0;
    b->SetOnClick([&](TObject*) { ++clicks; });
    ShowForm();
    // Up: the raised push-button frame.
    EXPECT_EQ(ScreenPixel(b, {0, 0}), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ScreenPixel(b, {39, 29}), Sys(COLOR_3DDKSHADOW));

    // true presses the left button at the client point and keeps it held; the later call with
    // false releases it.
    MouseAt(b, {10, 10}, true);
    EXPECT_EQ(b->State(), bsDown);
    EXPECT_EQ(ScreenPixel(b, {0, 0}), Sys(COLOR_BTNSHADOW));  // sunken
    EXPECT_EQ(ScreenPixel(b, {1, 1}), Sys(COLOR_3DDKSHADOW));
    // Dragged off: up again; back on: down again.
    MoveTo(b, {100, 100});
    EXPECT_EQ(b->State(), bsUp);
    EXPECT_EQ(ScreenPixel(b, {0, 0}), Sys(COLOR_BTNHIGHLIGHT));
    MoveTo(b, {20, 15});
    EXPECT_EQ(b->State(), bsDown);
    MouseAt(b, {100, 100}, false);  // released outside: no click
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(b->State(), bsUp);
    // (39,29) is the last pixel inside the button, so a full click there still counts.
    ClickAt(b, {39, 29});
    EXPECT_EQ(clicks, 1);
    // The right mouse button does nothing.
    MouseAt(b, {10, 10}, true, mbRightButton);
    EXPECT_EQ(b->State(), bsUp);
    MouseAt(b, {10, 10}, false, mbRightButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonsTest, SpeedButtonThatStaysDownShowsTheCheckeredGround) {
    // A grouped button that stays down draws a checkered ground instead of the plain face.
    auto* b = Add<TSpeedButton>(20, 20, 40, 30);
    b->SetGroupIndex(1);
    b->SetDown(true);
    ShowForm();
    EXPECT_EQ(ScreenPixel(b, {0, 0}), Sys(COLOR_BTNSHADOW));
    int hi = 0, face = 0;
    // Row 15, x 4..35, gives 32 pixels; the pattern alternates highlight and face, so each takes
    // exactly 16.
    for (int32_t x = 4; x < 36; ++x) {
        const COLORREF c = ScreenPixel(b, {x, 15});
        hi += c == Sys(COLOR_BTNHIGHLIGHT);
        face += c == Sys(COLOR_BTNFACE);
    }
    EXPECT_EQ(hi, 16);
    EXPECT_EQ(face, 16);
}

TEST_F(ButtonsTest, FlatSpeedButtonShowsItsBorderOnlyUnderThePointer) {
    auto* b = Add<TSpeedButton>(20, 20, 40, 30);
    b->SetFlat(true);
    ShowForm();
    // The pointer is moved far away first, so the flat button starts without the hover edge.
    MoveTo(b, {200, 200});
    // With no edge drawn, both corners show the same ground colour, whatever it is.
    const COLORREF ground = ScreenPixel(b, {0, 0});
    EXPECT_EQ(ground, ScreenPixel(b, {39, 29}));  // no edge at all
    MoveTo(b, {10, 10});
    EXPECT_TRUE(b->MouseInControl());
    EXPECT_EQ(ScreenPixel(b, {0, 0}), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ScreenPixel(b, {39, 29}), Sys(COLOR_BTNSHADOW));
    // Pressed while hovered, the thin frame inverts: shadow top-left, highlight bottom-right.
    MouseAt(b, {10, 10}, true);
    EXPECT_EQ(ScreenPixel(b, {0, 0}), Sys(COLOR_BTNSHADOW));  // thin sunken edge
    EXPECT_EQ(ScreenPixel(b, {39, 29}), Sys(COLOR_BTNHIGHLIGHT));
    MouseAt(b, {10, 10}, false);
    // Releasing and moving away brings back the edgeless look measured at the start.
    MoveTo(b, {200, 200});
    EXPECT_FALSE(b->MouseInControl());
    EXPECT_EQ(ScreenPixel(b, {0, 0}), ground);
}

// Glyph placement inside the 56 x 26 face of a 60 x 30 button (the frame
// takes two pixels on each side).
TEST_F(ButtonsTest, GlyphFollowsLayoutMarginAndSpacing) {
    auto* b = Add<TSpeedButton>(20, 20, 60, 30);
    // One 8 x 8 red image whose pixel (0,7) is olive.
    auto g = SolidGlyph(8, 8, {clRed});
    b->SetGlyph(g.get());
    ShowForm();
    struct TCase {
        TButtonLayout Layout;
        int32_t Margin;
        TPoint Expected;
    };
    // Each expected point adds the 2-pixel frame: centred x = 2 + 24 = 26 and centred y = 2 + (26
    // - 8 + 1) div 2 = 2 + 9 = 11; margin 3 gives left 2 + 3 = 5, right 2 + 56 - 3 - 8 = 47, top 2
    // + 3 = 5 and bottom 2 + 26 - 3 - 8 = 17.
    const TCase cases[] = {
        {blGlyphLeft, -1, {26, 11}},  // centred: (56 - 8 + 1) div 2
        {blGlyphLeft, 3, {5, 11}},
        {blGlyphRight, 3, {47, 11}},
        {blGlyphTop, 3, {26, 5}},
        {blGlyphBottom, 3, {26, 17}},
    };
    for (const TCase& c : cases) {
        b->SetLayout(c.Layout);
        b->SetMargin(c.Margin);
        // Pump lets the repaint reach the screen before pixels are read.
        Pump();
        const TRect r = Find(b, kRed, TRect{0, 0, 60, 30});
        SCOPED_TRACE(testing::Message() << "layout " << c.Layout << " margin " << c.Margin);
        EXPECT_EQ(r.Left, c.Expected.X);
        EXPECT_EQ(r.Top, c.Expected.Y);
        // The width stays 8 because only one pixel of column Expected.X is olive; the other rows
        // of that column are red.
        EXPECT_EQ(r.Right - r.Left, 8);
        // The lower-left pixel is transparent: the face shows there.
        EXPECT_EQ(ScreenPixel(b, {c.Expected.X, c.Expected.Y + 7}), Sys(COLOR_BTNFACE));
    }
    // Held down, glyph and caption move one pixel right and down.
    b->SetMargin(3);
    b->SetLayout(blGlyphLeft);
    MouseAt(b, {30, 15}, true);
    // The glyph, at 5 with margin 3, moves to 6 while the button is held.
    EXPECT_EQ(Find(b, kRed, TRect{0, 0, 60, 30}).Left, 6);
    MouseAt(b, {30, 15}, false);
    // Spacing is the gap between glyph and caption.
    b->SetCaption("Wj");
    b->SetSpacing(6);
    Pump();
    // The search starts at x 13, where the glyph (5 + 8) ends, so only caption pixels in the text
    // colour are found.
    const TRect text = Find(b, Sys(COLOR_BTNTEXT), TRect{13, 3, 58, 27});
    // Caption left = glyph left 5 + glyph width 8 + spacing 6 = 19; the check allows one extra
    // pixel.
    EXPECT_GE(text.Left, 5 + 8 + 6);
    EXPECT_LE(text.Left, 5 + 8 + 6 + 1);
}

TEST_F(ButtonsTest, DisabledGlyphUsesItsOwnImageOrAnEmbossedOne) {
    auto* one = Add<TSpeedButton>(20, 20, 40, 30);
    auto* two = Add<TSpeedButton>(80, 20, 40, 30);
    auto g1 = SolidGlyph(8, 8, {clRed});
    g1->Canvas()->Brush()->SetColor(clOlive);
    // Column x = 7 is olive, so the visible part of this image is 7 columns wide.
    g1->Canvas()->FillRect(TRect{7, 0, 8, 8});  // a transparent right column
    // Two 8 x 8 images side by side: red first, blue second.
    auto g2 = SolidGlyph(8, 8, {clRed, clBlue});
    one->SetGlyph(g1.get());
    two->SetGlyph(g2.get());
    // 16 wide by 8 high gives 16 / 8 = 2 square images.
    EXPECT_EQ(two->NumGlyphs(), 2);  // guessed from the bitmap's shape
    one->SetEnabled(false);
    two->SetEnabled(false);
    ShowForm();
    EXPECT_EQ(one->State(), bsDisabled);
    // One has no image of its own for the disabled look, so it is drawn embossed in the shadow
    // colour, 7 wide because of the olive column, with no red left.
    const TRect b1 = Find(one, Sys(COLOR_BTNSHADOW), TRect{3, 3, 37, 27});
    EXPECT_EQ(b1.Right - b1.Left, 7);  // the embossed image in shadow...
    EXPECT_EQ(Find(one, kRed, TRect{0, 0, 40, 30}).Right, 0);
    // ...with its highlight one pixel down and right, where the image
    // leaves room for it.
    EXPECT_EQ(ScreenPixel(one, {b1.Right, b1.Top + 3}), Sys(COLOR_BTNHIGHLIGHT));
    // At the image's top row the highlight is absent, since it starts one row below the shadow
    // image.
    EXPECT_NE(ScreenPixel(one, {b1.Right, b1.Top}), Sys(COLOR_BTNHIGHLIGHT));
    // With two images, the disabled button shows the second (blue) at its full width of 8 and none
    // of the red first image.
    EXPECT_EQ(Find(two, kBlue, TRect{0, 0, 40, 30}).Right - Find(two, kBlue, TRect{0, 0, 40, 30}).Left, 8);
    EXPECT_EQ(Find(two, kRed, TRect{0, 0, 40, 30}).Right, 0);
    // Out-of-range image counts are brought into 1..4.
    two->SetNumGlyphs(9);
    EXPECT_EQ(two->NumGlyphs(), 4);
    two->SetNumGlyphs(0);
    EXPECT_EQ(two->NumGlyphs(), 1);
}

TEST_F(ButtonsTest, SpeedButtonAcceleratorClicks) {
    // Alt is held around B so the & marker in "&Bold" makes B the accelerator; the keys are fed as
    // separate down and up events.
    auto* b = Add<TSpeedButton>(20, 20, 60, 25);
    b->SetCaption("&Bold");
    int clicks = 0;
    b->SetOnClick([&](TObject*) { ++clicks; });
    ShowForm();
    FeedKey(VK_MENU, true);
    FeedKey('B', true);
    FeedKey('B', false);
    FeedKey(VK_MENU, false);
    Pump();
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------------------
// TBitBtn

TEST_F(ButtonsTest, BitBtnKindsSetCaptionResultRoleAndGlyph) {
    struct TCase {
        TBitBtnKind Kind;
        const char* Caption;
        TModalResult Result;
        bool Default, Cancel;
    };
    // Only bkOK and bkYes make the button Default, and only bkCancel and bkNo make it Cancel;
    // bkHelp and bkClose keep mrNone.
    const TCase cases[] = {
        {bkOK, "OK", mrOk, true, false},        {bkCancel, "Cancel", mrCancel, false, true},
        {bkHelp, "&Help", mrNone, false, false}, {bkYes, "&Yes", mrYes, true, false},
        {bkNo, "&No", mrNo, false, true},        {bkClose, "&Close", mrNone, false, false},
        {bkAbort, "Abort", mrAbort, false, false}, {bkRetry, "&Retry", mrRetry, false, false},
        {bkIgnore, "&Ignore", mrIgnore, false, false}, {bkAll, "&All", mrAll, false, false},
    };
    auto* b = Add<TBitBtn>(10, 10, 90, 28);
    for (const TCase& c : cases) {
        b->SetKind(c.Kind);
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(b->Kind(), c.Kind);
        EXPECT_EQ(b->Caption(), c.Caption);
        EXPECT_EQ(b->ModalResult(), c.Result);
        EXPECT_EQ(b->Default(), c.Default);
        EXPECT_EQ(b->Cancel(), c.Cancel);
        // Each kind brings a 36 x 18 glyph: two 18 x 18 images, enabled and disabled.
        EXPECT_EQ(b->NumGlyphs(), 2);
        EXPECT_EQ(b->Glyph()->Width(), 36);
        EXPECT_EQ(b->Glyph()->Height(), 18);
    }
    // Changing what the kind fixed makes the button a custom one.
    b->SetKind(bkOK);
    b->SetModalResult(mrRetry);
    EXPECT_EQ(b->Kind(), bkCustom);
    b->SetKind(bkCancel);
    b->SetDefault(true);
    EXPECT_EQ(b->Kind(), bkCustom);
    b->SetKind(bkYes);
    auto g = SolidGlyph(8, 8, {clRed});
    b->SetGlyph(g.get());
    EXPECT_EQ(b->Kind(), bkCustom);
}

TEST_F(ButtonsTest, BitBtnKindClosesModalFormsWithItsResult) {
    auto* name = Add<TEdit>(10, 10, 100, 21);
    auto* ok = Add<TBitBtn>(10, 50, 80, 26);
    auto* cancel = Add<TBitBtn>(100, 50, 80, 26);
    ok->SetKind(bkOK);
    cancel->SetKind(bkCancel);
    (void)name;
    struct TCase {
        int Key;
        TModalResult Expected;
    };
    // The script runs while the form is modal: Return reaches the Default OK button (mrOk) and
    // Escape the Cancel button (mrCancel), and the button's result ends ShowModal.
    for (TCase c : {TCase{VK_RETURN, mrOk}, TCase{VK_ESCAPE, mrCancel}}) {
        // The scope object lives only for this iteration, so each ShowModal gets its own script.
        TScriptScope scope([&](TCustomForm&) { PressKey(c.Key); }, nullptr);
        EXPECT_EQ(Form->ShowModal(), c.Expected);
    }
    // A mouse click on OK ends the loop with the same result Return gave.
    TScriptScope scope([&](TCustomForm&) { ClickAt(ok, {20, 10}); }, nullptr);
    EXPECT_EQ(Form->ShowModal(), mrOk);
}

TEST_F(ButtonsTest, BitBtnCloseKindClosesTheForm) {
    auto* b = Add<TBitBtn>(10, 50, 80, 26);
    // bkClose has mrNone, so the form is closed by the kind itself, not by a modal result.
    b->SetKind(bkClose);
    ShowForm();
    ASSERT_TRUE(Form->Visible());
    ClickAt(b, {20, 10});
    EXPECT_FALSE(Form->Visible());
}

namespace {

// Watches the owner-draw notifications a bitmap button sends itself.
class TWatchedBitBtn : public TBitBtn {
public:
    explicit TWatchedBitBtn(TComponent* AOwner) : TBitBtn(AOwner) {}
    // itemState is read from the DRAWITEMSTRUCT that LParam points to before the base class draws,
    // so LastState always holds the state of the latest draw.
    void WndProc(TMessage& Message) override {
        if (Message.Msg == CN_DRAWITEM) {
            ++Draws;
            LastState = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam)->itemState;
        }
        TBitBtn::WndProc(Message);
    }
    // Draws counts the CN_DRAWITEM messages seen; LastState is 0 until the first one.
    int Draws = 0;
    UINT LastState = 0;
};

}  // namespace

TEST_F(ButtonsTest, BitBtnReportsItsDrawnStateThroughOwnerDraw) {
    auto* b = Add<TWatchedBitBtn>(20, 20, 80, 30);
    ShowForm();
    // Showing draws at least once, and that first draw is not selected.
    EXPECT_GT(b->Draws, 0);
    EXPECT_EQ(b->LastState & ODS_SELECTED, 0u);
    MouseAt(b, {10, 10}, true);
    // Pressing the button both selects and focuses it.
    EXPECT_NE(b->LastState & ODS_SELECTED, 0u);
    EXPECT_NE(b->LastState & ODS_FOCUS, 0u);
    // Pressed: black frame (it is the active button), then a shadow frame.
    EXPECT_EQ(ScreenPixel(b, {0, 0}), RGB(0, 0, 0));
    EXPECT_EQ(ScreenPixel(b, {1, 1}), Sys(COLOR_BTNSHADOW));
    // Dragging off clears ODS_SELECTED and dragging back sets it again, the same as the speed
    // button's down state.
    MoveTo(b, {200, 200});
    EXPECT_EQ(b->LastState & ODS_SELECTED, 0u);
    MoveTo(b, {10, 10});
    EXPECT_NE(b->LastState & ODS_SELECTED, 0u);
    MouseAt(b, {10, 10}, false);
    EXPECT_EQ(b->LastState & ODS_SELECTED, 0u);
    // The disabled state is reported once Pump lets the redraw run.
    b->SetEnabled(false);
    Pump();
    EXPECT_NE(b->LastState & ODS_DISABLED, 0u);
}

TEST_F(ButtonsTest, BitBtnKindGlyphIsDrawnBesideTheCaption) {
    auto* b = Add<TBitBtn>(20, 20, 90, 30);
    b->SetKind(bkCancel);
    ShowForm();
    // The red cross stands left of the caption, both centred as a whole.
    const TRect cross = Find(b, kRed, TRect{0, 0, 90, 30});
    // The text search starts at the cross's right edge so red pixels cannot widen it, and keeps
    // within rows 4..25 and columns up to 86.
    const TRect text = Find(b, Sys(COLOR_BTNTEXT), TRect{cross.Right, 4, 86, 26});
    ASSERT_LT(cross.Left, cross.Right);
    ASSERT_LT(text.Left, text.Right);
    EXPECT_GE(text.Left - cross.Right, 4);  // Spacing 4 (the art keeps a little margin)
    // left is the gap before the cross, right the gap after the text; centred as a whole they
    // differ by at most 4 pixels.
    const int32_t left = cross.Left, right = 90 - text.Right;
    EXPECT_LE(std::abs(left - right), 4);
    // Disabled: the embossed image, no red.
    b->SetEnabled(false);
    Pump();
    EXPECT_EQ(Find(b, kRed, TRect{0, 0, 90, 30}).Right, 0);
    // The embossed image's shadow pixels show up in the left part, before x 40, where the cross
    // was.
    EXPECT_LT(Find(b, Sys(COLOR_BTNSHADOW), TRect{4, 4, 40, 26}).Left, 40);
}

TEST_F(ButtonsTest, ButtonsSurviveAFormFileRoundTrip) {
    // Registering both classes lets StringToComponent create them by class name when it reads the
    // text back.
    RegisterClass(TSpeedButton::StaticClass());
    RegisterClass(TBitBtn::StaticClass());
    auto* s = Add<TSpeedButton>(10, 10, 40, 30);
    s->SetName("Speed");
    s->SetGroupIndex(3);
    s->SetAllowAllUp(true);
    s->SetDown(true);
    s->SetFlat(true);
    s->SetLayout(blGlyphTop);
    s->SetMargin(2);
    s->SetSpacing(-1);
    // A 16 x 8 glyph of two images, shared by Speed and Custom.
    auto g = SolidGlyph(8, 8, {clRed, clBlue});
    s->SetGlyph(g.get());
    auto* k = Add<TBitBtn>(10, 50, 80, 26);
    k->SetName("Ok");
    k->SetKind(bkOK);
    // A caption change alone leaves Kind at bkOK, as the checks on k2 confirm.
    k->SetCaption("&Fine");
    auto* c = Add<TBitBtn>(100, 50, 80, 26);
    c->SetName("Custom");
    c->SetGlyph(g.get());
    // Custom keeps the 16-wide bitmap but claims one image.
    c->SetNumGlyphs(1);
    c->SetLayout(blGlyphRight);
    c->SetStyle(bsWin31);
    Form->SetName("ButtonForm");
    const std::string text = ComponentToString(Form);
    // A button whose kind supplies the glyph writes Kind but no glyph data; after reading, the
    // 36-wide glyph comes back from the kind.
    EXPECT_EQ(text.find("Ok.Glyph"), std::string::npos);
    EXPECT_NE(text.find("Kind = bkOK"), std::string::npos);

    // back is a fresh form on the stack; reading fills it with components found later by name.
    TForm back(nullptr);
    StringToComponent(text, &back);
    auto* s2 = dynamic_cast<TSpeedButton*>(back.FindComponent("Speed"));
    auto* k2 = dynamic_cast<TBitBtn*>(back.FindComponent("Ok"));
    auto* c2 = dynamic_cast<TBitBtn*>(back.FindComponent("Custom"));
    ASSERT_TRUE(s2 && k2 && c2);
    EXPECT_EQ(s2->GroupIndex(), 3);
    EXPECT_TRUE(s2->AllowAllUp());
    EXPECT_TRUE(s2->Down());
    EXPECT_TRUE(s2->Flat());
    EXPECT_EQ(s2->Layout(), blGlyphTop);
    EXPECT_EQ(s2->Margin(), 2);
    EXPECT_EQ(s2->Spacing(), -1);
    EXPECT_EQ(s2->NumGlyphs(), 2);
    // 16 is the two 8-wide images, stored and read back unchanged.
    EXPECT_EQ(s2->Glyph()->Width(), 16);
    EXPECT_EQ(k2->Kind(), bkOK);
    EXPECT_EQ(k2->Caption(), "&Fine");
    EXPECT_EQ(k2->ModalResult(), mrOk);
    EXPECT_EQ(k2->Glyph()->Width(), 36);
    EXPECT_EQ(c2->Kind(), bkCustom);
    EXPECT_EQ(c2->NumGlyphs(), 1);
    EXPECT_EQ(c2->Glyph()->Width(), 16);
    EXPECT_EQ(c2->Layout(), blGlyphRight);
    EXPECT_EQ(c2->Style(), bsWin31);
}
