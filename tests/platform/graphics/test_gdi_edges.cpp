// DrawEdge and DrawFrameControl: the colours of the classic 3D look.
#include "SysColors.h"
#include "test_gdi_support.h"

using namespace gditest;

namespace {

// An empty fixture: every test below inherits its setup and helpers from TCanvasTest unchanged.
class GdiEdges : public TCanvasTest {};

}  // namespace

// Outer ring at the rectangle's edge, inner ring one pixel in; the
// bottom-right colour owns the top-right and bottom-left corners.
TEST_F(GdiEdges, EdgeColours) {
    // One DrawEdge call and the four colour indices it must produce: left/top and right/bottom of
    // the outer ring, then of the inner ring.
    struct TCase {
        unsigned Edge, Flags;
        int OuterLT, OuterRB, InnerLT, InnerRB;
    };
    // Against the plain rows, BF_SOFT swaps only the left/top colours of the two rings; for
    // example, raised goes from 3DLIGHT outside and BTNHIGHLIGHT inside to the reverse. BF_FLAT
    // and BF_MONO give each ring a single colour on all four sides.
    const TCase cases[] = {
        {EDGE_RAISED, 0, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
        {EDGE_SUNKEN, 0, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
        {EDGE_ETCHED, 0, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
        {EDGE_BUMP, 0, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
        {EDGE_RAISED, BF_SOFT, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNSHADOW},
        {EDGE_SUNKEN, BF_SOFT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DLIGHT},
        {EDGE_SUNKEN, BF_FLAT, COLOR_BTNSHADOW, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE},
        {EDGE_SUNKEN, BF_MONO, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOW, COLOR_WINDOW},
    };
    // Distinct colours so that every check tells the elements apart.
    const int el[] = {COLOR_3DLIGHT, COLOR_BTNFACE, COLOR_WINDOW, COLOR_WINDOWFRAME};
    const COLORREF cols[] = {RGB(223, 223, 223), RGB(190, 191, 192), RGB(250, 250, 240), RGB(10, 10, 10)};
    // The system colours are global state, so ResetSysColors at the end puts them back for the
    // tests that follow.
    ASSERT_TRUE(SetSysColors(4, el, cols));
    for (const TCase& c : cases) {
        // A marker colour, so that the checks at the end of the loop can tell untouched pixels
        // apart.
        Clear(RGB(1, 2, 3));
        // Right and bottom are exclusive. The outer ring lies on x 10 and 39 and on y 10 and 29,
        // and the inner ring on x 11 and 38 and on y 11 and 28.
        TRect r = Rect(10, 10, 40, 30);
        ASSERT_TRUE(DrawEdge(DC, &r, c.Edge, BF_RECT | c.Flags));
        // Placed after the draw so that every expectation below names the failing edge and flags.
        SCOPED_TRACE(testing::Message() << "edge " << c.Edge << " flags " << c.Flags);
        EXPECT_EQ(Px(10, 10), GetSysColor(c.OuterLT));
        // (38, 10) is the last top pixel before the top-right corner at x 39, which takes the
        // right/bottom colour.
        EXPECT_EQ(Px(38, 10), GetSysColor(c.OuterLT));
        EXPECT_EQ(Px(10, 28), GetSysColor(c.OuterLT));
        EXPECT_EQ(Px(39, 10), GetSysColor(c.OuterRB));  // top-right corner
        EXPECT_EQ(Px(10, 29), GetSysColor(c.OuterRB));  // bottom-left corner
        EXPECT_EQ(Px(39, 29), GetSysColor(c.OuterRB));
        // (37, 11) is the inner ring's last left/top pixel; its own top-right corner (38, 11)
        // again belongs to right/bottom.
        EXPECT_EQ(Px(11, 11), GetSysColor(c.InnerLT));
        EXPECT_EQ(Px(37, 11), GetSysColor(c.InnerLT));
        EXPECT_EQ(Px(38, 11), GetSysColor(c.InnerRB));
        EXPECT_EQ(Px(38, 28), GetSysColor(c.InnerRB));
        EXPECT_EQ(Px(20, 20), RGB(1, 2, 3));  // no BF_MIDDLE
        EXPECT_EQ(Px(40, 20), RGB(1, 2, 3));  // right edge excluded
        EXPECT_EQ(Px(20, 30), RGB(1, 2, 3));
        EXPECT_EQ(r, Rect(10, 10, 40, 30));  // no BF_ADJUST
    }
    // Restores the colours set by SetSysColors above.
    ResetSysColors();
}

// Sunken is two rings, so BF_ADJUST shrinks each side by 2, (10,10,40,30) to (12,12,38,28), and
// BF_MIDDLE fills what is left with the face colour.
TEST_F(GdiEdges, MiddleAdjustAndPartialSides) {
    TRect r = Rect(10, 10, 40, 30);
    DrawEdge(DC, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST);
    EXPECT_EQ(r, Rect(12, 12, 38, 28));
    EXPECT_EQ(Px(20, 20), GetSysColor(COLOR_BTNFACE));
    // White background, so that the sides not drawn can be checked below.
    Clear(White);
    r = Rect(10, 10, 40, 30);
    // A single ring on the bottom side only: just the bottom moves in by one (30 to 29), and row
    // 29 from x 10 to 39 takes the raised inner ring's right/bottom colour.
    DrawEdge(DC, &r, BDR_RAISEDINNER, BF_BOTTOM | BF_ADJUST);
    EXPECT_EQ(r, Rect(10, 10, 40, 29));
    EXPECT_EQ(Px(10, 29), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Px(39, 29), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Px(10, 10), White);
    EXPECT_EQ(Px(39, 20), White);
    // Logical coordinates.
    Clear(White);
    // With the viewport origin at (50, 50), logical (0, 0) is device (50, 50). The adjusted
    // rectangle stays in logical units, and logical (9, 9), the last pixel, lands on device (59,
    // 59).
    SetViewportOrgEx(DC, 50, 50, nullptr);
    r = Rect(0, 0, 10, 10);
    DrawEdge(DC, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    EXPECT_EQ(r, Rect(1, 1, 9, 9));
    EXPECT_EQ(Px(50, 50), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Px(59, 59), GetSysColor(COLOR_BTNHIGHLIGHT));
}

// An unpushed button uses the soft raised colours from the table above (BTNHIGHLIGHT, 3DDKSHADOW
// outside, BTNSHADOW inside) with a face-filled middle.
TEST_F(GdiEdges, PushButtons) {
    TRect r = Rect(0, 0, 40, 20);
    ASSERT_TRUE(DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONPUSH));
    EXPECT_EQ(Px(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(Px(39, 19), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Px(38, 18), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Px(20, 10), GetSysColor(COLOR_BTNFACE));
    Clear(White);
    // Pushed uses the plain sunken colours instead: outer BTNSHADOW and BTNHIGHLIGHT, inner
    // 3DDKSHADOW.
    DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    EXPECT_EQ(Px(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Px(1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Px(39, 19), GetSysColor(COLOR_BTNHIGHLIGHT));
    // Drawn over the previous picture without clearing. Row 10 from x 2 to 37 is 36 pixels, so 18
    // highlight pixels means they alternate.
    DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED);
    int hi = 0;
    for (int x = 2; x < 38; ++x) hi += Px(x, 10) == GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(hi, 18);  // every other pixel
    TRect adj = r;
    // The adjusted rectangle is the button's two-pixel border taken off each side.
    DrawFrameControl(DC, &adj, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    EXPECT_EQ(adj, Rect(2, 2, 38, 18));
}

TEST_F(GdiEdges, CheckBoxesAndRadioButtons) {
    // Counts the pixels of colour C in the N×N square whose top-left corner is (X0, Y0).
    auto count = [&](COLORREF C, int X0, int Y0, int N) {
        int n = 0;
        for (int y = Y0; y < Y0 + N; ++y)
            for (int x = X0; x < X0 + N; ++x) n += Px(x, y) == C;
        return n;
    };
    // The box spans x and y 10 to 22; after the two-ring sunken border, the 9×9 well starts at
    // (12, 12).
    TRect r = Bounds(10, 10, 13, 13);
    DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONCHECK);
    EXPECT_EQ(Px(10, 10), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Px(11, 11), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Px(13, 13), GetSysColor(COLOR_WINDOW));
    // Unchecked: no mark anywhere in the well.
    EXPECT_EQ(count(Black, 12, 12, 9), 0);
    DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    EXPECT_GT(count(GetSysColor(COLOR_WINDOWTEXT), 12, 12, 9), 10);
    Clear(White);
    // Inactive turns the well face-coloured and draws the mark in the shadow colour instead of the
    // text colour.
    DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE);
    EXPECT_EQ(Px(13, 13), GetSysColor(COLOR_BTNFACE));
    EXPECT_GT(count(GetSysColor(COLOR_BTNSHADOW), 12, 12, 9), 10);

    Clear(White);
    // These coordinates match row 0, row 11 and row 6 at column 5 of the picture in
    // RadioButtonIsTheClassicPicture.
    r = Bounds(50, 10, 12, 12);
    DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONRADIO);
    EXPECT_EQ(Px(50, 10), White);  // round: the corner stays
    EXPECT_EQ(Px(55, 10), GetSysColor(COLOR_BTNSHADOW));   // top of the outer ring
    EXPECT_EQ(Px(55, 21), GetSysColor(COLOR_BTNHIGHLIGHT));  // bottom of it
    EXPECT_EQ(Px(55, 16), GetSysColor(COLOR_WINDOW));
    DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    // (55, 15) and (56, 16) are dot cells (5, 5) and (6, 6).
    EXPECT_EQ(Px(55, 15), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(Px(56, 16), GetSysColor(COLOR_WINDOWTEXT));
}

TEST_F(GdiEdges, ScrollArrowsAndCaptionButtons) {
    // All five arrows, the combo-box one included, must draw the same 16-pixel triangle: rows of
    // 7, 5, 3 and 1.
    const unsigned arrows[] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT, DFCS_SCROLLCOMBOBOX};
    for (unsigned a : arrows) {
        Clear(White);
        TRect r = Bounds(10, 10, 16, 16);
        ASSERT_TRUE(DrawFrameControl(DC, &r, DFC_SCROLL, a));
        int black = 0;
        // The 12×12 area inside the two-pixel raised border, x and y 12 to 23.
        for (int y = 12; y < 24; ++y)
            for (int x = 12; x < 24; ++x) black += Px(x, y) == GetSysColor(COLOR_BTNTEXT);
        EXPECT_EQ(black, 16) << a;  // a 7-wide, 4-high triangle
        // The border corners take the plain raised outer colours, 3DLIGHT and 3DDKSHADOW.
        EXPECT_EQ(Px(10, 10), GetSysColor(COLOR_3DLIGHT));
        EXPECT_EQ(Px(25, 25), GetSysColor(COLOR_3DDKSHADOW));
    }
    // Up points up: its widest row is the lowest.
    Clear(White);
    TRect r = Bounds(10, 10, 16, 16);
    DrawFrameControl(DC, &r, DFC_SCROLL, DFCS_SCROLLUP);
    // First and last rows holding a black pixel, scanned top to bottom.
    int top = -1, bottom = -1;
    for (int y = 12; y < 24; ++y)
        for (int x = 12; x < 24; ++x)
            if (Px(x, y) == Black) {
                if (top < 0) top = y;
                bottom = y;
            }
    int topWidth = 0, bottomWidth = 0;
    for (int x = 12; x < 24; ++x) {
        topWidth += Px(x, top) == Black;
        bottomWidth += Px(x, bottom) == Black;
    }
    EXPECT_EQ(topWidth, 1);
    EXPECT_EQ(bottomWidth, 7);
    // Inactive arrows are embossed: shadow and highlight, no text colour.
    Clear(White);
    DrawFrameControl(DC, &r, DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE);
    // Counts the three colours over the same inner area as above.
    int text = 0, shadow = 0, light = 0;
    for (int y = 12; y < 24; ++y)
        for (int x = 12; x < 24; ++x) {
            text += Px(x, y) == GetSysColor(COLOR_BTNTEXT);
            shadow += Px(x, y) == GetSysColor(COLOR_BTNSHADOW);
            light += Px(x, y) == GetSysColor(COLOR_BTNHIGHLIGHT);
        }
    EXPECT_EQ(text, 0);
    EXPECT_GT(shadow, 10);
    EXPECT_GT(light, 3);
    const unsigned captions[] = {DFCS_CAPTIONCLOSE, DFCS_CAPTIONMIN, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE,
                                 DFCS_CAPTIONHELP};
    for (unsigned c : captions) {
        Clear(White);
        // A 16×14 button; the glyph is looked for in x 12 to 23 and y 12 to 21.
        TRect b = Bounds(10, 10, 16, 14);
        ASSERT_TRUE(DrawFrameControl(DC, &b, DFC_CAPTION, c));
        int glyph = 0;
        for (int y = 12; y < 22; ++y)
            for (int x = 12; x < 24; ++x) glyph += Px(x, y) == GetSysColor(COLOR_BTNTEXT);
        EXPECT_GT(glyph, 6) << c;
    }
    TRect b = Bounds(0, 0, 16, 14);
    // States that none of the cases above uses, and the menu class with state 0, all make the call
    // fail.
    EXPECT_FALSE(DrawFrameControl(DC, &b, DFC_CAPTION, 9));
    EXPECT_FALSE(DrawFrameControl(DC, &b, DFC_SCROLL, 7));
    EXPECT_FALSE(DrawFrameControl(DC, &b, DFC_MENU, 0));
}

// The 12 x 12 radio button pixel for pixel: S shadow, D dark shadow, L 3D
// light, H highlight, W window, K the dot; '.' untouched.
TEST_F(GdiEdges, RadioButtonIsTheClassicPicture) {
    // 3DLIGHT and BTNFACE get distinct values, so that 'L' and the pushed well 'F' are each
    // checked against their own colour.
    const int el[] = {COLOR_3DLIGHT, COLOR_BTNFACE};
    const COLORREF cols[] = {RGB(223, 223, 223), RGB(190, 191, 192)};
    ASSERT_TRUE(SetSysColors(2, el, cols));
    // The rings are the same in all three states; only the 'W' cells change.
    const char* const unchecked[] = {"....SSSS....", "..SSDDDDSS..", ".SDDWWWWDDH.", ".SDWWWWWWLH.",
                                     "SDWWWWWWWWLH", "SDWWWWWWWWLH", "SDWWWWWWWWLH", "SDWWWWWWWWLH",
                                     ".SDWWWWWWLH.", ".SLLWWWWLLH.", "..HHLLLLHH..", "....HHHH...."};
    // Maps a picture letter to its expected colour; '.' maps to the background that each pass
    // clears to.
    auto colour = [](char C) -> COLORREF {
        switch (C) {
            case 'S': return GetSysColor(COLOR_BTNSHADOW);
            case 'D': return GetSysColor(COLOR_3DDKSHADOW);
            case 'L': return GetSysColor(COLOR_3DLIGHT);
            case 'H': return GetSysColor(COLOR_BTNHIGHLIGHT);
            case 'W': return GetSysColor(COLOR_WINDOW);
            case 'F': return GetSysColor(COLOR_BTNFACE);
            case 'K': return GetSysColor(COLOR_WINDOWTEXT);
            default: return RGB(1, 2, 3);
        }
    };
    struct TCase {
        unsigned State;
        char Well;
        bool Dot;
    };
    // Unchecked, checked (window well plus dot), and pushed (a face-coloured well with no dot).
    for (TCase c : {TCase{0, 'W', false}, TCase{DFCS_CHECKED, 'W', true}, TCase{DFCS_PUSHED, 'F', false}}) {
        Clear(RGB(1, 2, 3));
        TRect r = Bounds(20, 30, 12, 12);
        ASSERT_TRUE(DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONRADIO | c.State));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                // The state's well letter replaces each 'W'.
                char want = unchecked[y][x] == 'W' ? c.Well : unchecked[y][x];
                // The dot is the 4×4 square from 4 to 7 without its four corners: 12 pixels.
                const bool dot = x >= 4 && x <= 7 && y >= 4 && y <= 7 && !((x == 4 || x == 7) && (y == 4 || y == 7));
                if (c.Dot && dot) want = 'K';
                EXPECT_EQ(Px(20 + x, 30 + y), colour(want)) << "state " << c.State << " at " << x << "," << y;
            }
    }
    ResetSysColors();
}

// A grayed (three-state, checked) box shows a shadow-coloured mark on a
// checkerboard of face and highlight; a disabled one a plain face well.
TEST_F(GdiEdges, GrayedCheckBoxIsCheckered) {
    // 13×13 at (10, 10); the well's interior starts at (12, 12).
    TRect r = Bounds(10, 10, 13, 13);
    DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_BUTTON3STATE);
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
    // The well's top row (y 12) lies above the mark: it alternates.
    for (int x = 12; x < 21; ++x) EXPECT_EQ(Px(x, 12), ((x + 12) % 2 == 0) ? hi : face) << x;
    // The mark: its tip at (19, 13) and its foot at (15, 19).
    EXPECT_EQ(Px(19, 13), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Px(15, 19), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Px(10, 10), GetSysColor(COLOR_BTNSHADOW));  // the sunken edge stays
    // The checked, enabled box: the mark at the same place in the text colour.
    DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    EXPECT_EQ(Px(19, 13), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(Px(15, 19), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(Px(12, 12), GetSysColor(COLOR_WINDOW));
}
