// The Windows-style button, check box and radio button (window styles and
// their recreation), the BWCC check box and radio button (clicks, keys,
// groups, the pressed look, pixel geometry) and the office button (its
// looks under the pointer), with their form-file round trips.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ControlTestSupport.h"
#include "CvButton95.h"
#include "CvBwccControls.h"
#include "CvCheckRadio95.h"
#include "CvOfficeButton.h"
#include "ExtCtrls.h"
#include "Filer.h"
#include "Forms.h"
#include "Gdi.h"
#include "ImageCodecs.h"

using namespace vcl;
using namespace corvane;
using namespace controltest;

namespace {

class Buttons95Test : public ::testing::Test {
protected:
    // Fills the form with the button-face colour, so any pixel a control leaves unpainted, such as
    // the office button's transparent ground, reads back as Sys(COLOR_BTNFACE).
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(40, 40, 420, 300);
        Form->SetColor(clBtnFace);
    }
    void TearDown() override {
        // The form owns every control made by Add, so deleting it frees them too; the Pump after
        // it handles what the teardown left queued before the next test starts.
        delete Form;
        Pump();
    }
    // Creates a control owned by the form, so it needs no delete of its own, and parents it to
    // Parent or, when that is null, to the form itself.
    template <class C>
    C* Add(int32_t X, int32_t Y, int32_t W, int32_t H, TWinControl* Parent = nullptr) {
        auto* c = new C(Form);
        c->SetParent(Parent ? Parent : Form);
        c->SetBounds(X, Y, W, H);
        return c;
    }
    void ShowForm() {
        Form->Show();
        Pump();
    }
    // Reads the style from the live window, not from the control's own record, so the tests see
    // the bits Windows actually holds.
    static DWORD StyleOf(TWinControl* C) { return static_cast<DWORD>(GetWindowLong(C->Handle(), GWL_STYLE)); }
    TForm* Form = nullptr;
};

// A single-colour bitmap, so one screen pixel is enough to tell which picture a button is showing.
std::unique_ptr<TBitmap> Solid(int32_t W, int32_t H, TColor C) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(W, H);
    b->Canvas()->Brush()->SetColor(C);
    b->Canvas()->FillRect(TRect{0, 0, W, H});
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCvButton95

TEST_F(Buttons95Test, Button95AlignmentAndWrapBecomeWindowStyles) {
    auto* b = Add<TCvButton95>(10, 10, 100, 40);
    ShowForm();
    // The mask keeps the bits from BS_LEFTTEXT (0x20) up to BS_MULTILINE (0x2000) and drops the
    // button type and the WS_ bits; with nothing set, the caption is centred both ways and is not
    // wrapped.
    EXPECT_EQ(StyleOf(b) & 0x3FE0, BS_CENTER | BS_VCENTER);
    struct TCase {
        TCvHorizontalAlignment H;
        TCvVerticalAlignment V;
        bool Wrap;
        DWORD Bits;
    };
    // The bits are the BS_ alignment flags: 0x100 left, 0x200 right, 0x300 centre, 0x400 top,
    // 0x800 bottom, 0xC00 vertical centre, and 0x2000 wrap.
    const TCase cases[] = {
        {cvhaLeft, cvvaBottom, true, 0x100 | 0x800 | 0x2000},
        {cvhaRight, cvvaTop, false, 0x200 | 0x400},
        {cvhaCenter, cvvaCenter, false, 0x300 | 0xC00},
    };
    for (const TCase& c : cases) {
        const HWND before = b->Handle();
        b->SetHorAlignment(c.H);
        b->SetVerAlignment(c.V);
        b->SetWordWrap(c.Wrap);
        // Only the handle from before all three setters is compared, so this shows that at least
        // one of them built a new window.
        EXPECT_NE(b->Handle(), before);  // a new window
        EXPECT_EQ(StyleOf(b) & 0x3FE0, c.Bits);
        // The style the control keeps for itself must match the window's style in every bit except
        // WS_VISIBLE.
        EXPECT_EQ(b->RecordedStyle(), StyleOf(b) & ~WS_VISIBLE);
    }
    // Left-aligned, bottom placed caption: its ink sits low and left.
    b->SetCaption("Go");
    b->SetHorAlignment(cvhaLeft);
    b->SetVerAlignment(cvvaBottom);
    Pump();
    // The start values lie outside any hit, so a caption that draws no ink at all fails both
    // checks below.
    int32_t minX = 100, maxY = 0;
    // The scan keeps 3 pixels away from each side of the 100 by 40 button, so the button's frame
    // never counts as caption ink.
    for (int32_t y = 3; y < 37; ++y)
        for (int32_t x = 3; x < 97; ++x)
            if (ScreenPixel(b, {x, y}) == Sys(COLOR_BTNTEXT)) {
                minX = std::min(minX, x);
                maxY = std::max(maxY, y);
            }
    EXPECT_LT(minX, 12);
    EXPECT_GT(maxY, 30);
}

TEST_F(Buttons95Test, Button95PictureRecreatesOnlyWhenTheImageStyleChanges) {
    auto* b = Add<TCvButton95>(10, 10, 100, 40);
    b->SetCaption("Text");
    ShowForm();
    auto red = Solid(16, 16, clRed);
    auto blue = Solid(16, 16, clBlue);
    HWND w0 = b->Handle();
    // Going from no picture to a bitmap adds BS_BITMAP to the style, and that forces a new window.
    b->Picture()->SetBitmap(red.get());
    HWND w1 = b->Handle();
    EXPECT_NE(w1, w0);
    EXPECT_TRUE(StyleOf(b) & BS_BITMAP);
    // The window is given the picture's own bitmap handle, not a copy of it.
    EXPECT_EQ(b->Perform(BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LPARAM>(b->Picture()->Bitmap()->Handle()));
    Pump();
    // The 16 by 16 image is centred in the 100 by 40 button, covering x 42 to 57 and y 12 to 27,
    // so the point (50, 20) falls on it.
    EXPECT_EQ(ScreenPixel(b, {50, 20}), RGB(255, 0, 0));  // the picture replaces the caption
    b->Picture()->SetBitmap(blue.get());
    // Replacing one bitmap with another keeps the style, so the window stays and only its image
    // changes.
    EXPECT_EQ(b->Handle(), w1);  // the same window, a new image
    Pump();
    EXPECT_EQ(ScreenPixel(b, {50, 20}), RGB(0, 0, 255));
    TIcon icon;
    TIconImage img;
    img.Width = img.Height = 32;
    img.Pixels.assign(32 * 32, 0xFF00FF00u);
    icon.SetImage(img);
    // Switching from a bitmap to an icon swaps BS_BITMAP for BS_ICON, so the window is built
    // again.
    b->Picture()->SetIcon(&icon);
    EXPECT_NE(b->Handle(), w1);
    EXPECT_TRUE(StyleOf(b) & BS_ICON);
    EXPECT_FALSE(StyleOf(b) & BS_BITMAP);
    HWND w2 = b->Handle();
    // Clearing the picture drops both image bits, which recreates the window and brings back the
    // text caption.
    b->Picture()->SetGraphic(nullptr);
    EXPECT_NE(b->Handle(), w2);
    EXPECT_FALSE(StyleOf(b) & (BS_BITMAP | BS_ICON));
    Pump();
    EXPECT_NE(ScreenPixel(b, {50, 20}), RGB(0, 0, 255));
}

// ---------------------------------------------------------------------------
// TCvCheckBox95, TCvRadioButton95

TEST_F(Buttons95Test, CheckRadio95StylesAndStateSurviveTheNewWindow) {
    auto* c = Add<TCvCheckBox95>(10, 10, 150, 40);
    auto* r = Add<TCvRadioButton95>(10, 60, 150, 40);
    c->SetCaption("Check");
    ShowForm();
    for (TWinControl* w : {static_cast<TWinControl*>(c), static_cast<TWinControl*>(r)}) {
        const DWORD s = StyleOf(w);
        // The mask 0xF20 covers the alignment bits and BS_LEFTTEXT; by default BS_LEFTTEXT is
        // clear, which puts the box on the left.
        EXPECT_EQ(s & 0xF20, BS_TOP | BS_LEFT) << w->ClassName();  // text at the top, left, box on the left
    }
    // The check box is BS_3STATE even though AllowGrayed is still off.
    EXPECT_EQ(StyleOf(c) & BS_TYPEMASK, BS_3STATE);
    c->SetAllowGrayed(true);
    c->SetState(cbGrayed);
    c->SetVerticalAlignment(cvvaCenter);
    c->SetAlignment(taCenter);
    c->SetButtonAlignment(taRightJustify);
    // With the text centred both ways and the box on the right, the expected bits are BS_VCENTER,
    // BS_CENTER and BS_LEFTTEXT; the mask 0x3F20 leaves out the image bits.
    EXPECT_EQ(StyleOf(c) & 0x3F20, 0xC00 | 0x300 | 0x20);
    c->SetPushButtonStyle(true);
    c->SetWordWrap(true);
    // 0x1000 is BS_PUSHLIKE and 0x2000 is BS_MULTILINE; the state and the caption below must
    // survive every recreation.
    EXPECT_EQ(StyleOf(c) & 0x3F20, 0xC00 | 0x300 | 0x20 | 0x1000 | 0x2000);
    EXPECT_EQ(c->State(), cbGrayed);
    EXPECT_EQ(c->Caption(), "Check");
    // A side other than left or right is refused.
    c->SetButtonAlignment(taCenter);
    EXPECT_EQ(c->ButtonAlignment(), taRightJustify);
    r->SetChecked(true);
    r->SetButtonAlignment(taRightJustify);
    EXPECT_TRUE(r->Checked());
    // A right-side box means the text goes first, so the radio button gets BS_LEFTTEXT while
    // keeping its checked state.
    EXPECT_TRUE(StyleOf(r) & BS_LEFTTEXT);
}

TEST_F(Buttons95Test, CheckBox95PaintsTheBoxWhereTheStyleSays) {
    auto* c = Add<TCvCheckBox95>(10, 10, 150, 30);
    c->SetCaption("Box");
    ShowForm();
    // Box on the left, at the top: its sunken edge at (0, y).
    auto boxEdgeAt = [&](int32_t X) {
        for (int32_t y = 0; y < 30; ++y)
            if (ScreenPixel(c, {X, y}) == Sys(COLOR_BTNSHADOW) && ScreenPixel(c, {X + 1, y + 1}) == Sys(COLOR_3DDKSHADOW))
                return y;
        return -1;
    };
    EXPECT_EQ(boxEdgeAt(0), 0);
    c->SetButtonAlignment(taRightJustify);
    c->SetVerticalAlignment(cvvaBottom);
    Pump();
    EXPECT_EQ(boxEdgeAt(0), -1);
    // Column 137 lies 13 pixels in from the right edge; with the box placed at the bottom, its
    // edge starts below row 10.
    EXPECT_GT(boxEdgeAt(150 - 13), 10);
    // Push-button style: the whole control is a button, sunken while checked.
    c->SetPushButtonStyle(true);
    Pump();
    // In push-button style the top-left corner is highlighted while raised and turns to shadow
    // once the control is checked and sunken.
    EXPECT_EQ(ScreenPixel(c, {0, 0}), Sys(COLOR_BTNHIGHLIGHT));
    c->SetChecked(true);
    Pump();
    EXPECT_EQ(ScreenPixel(c, {0, 0}), Sys(COLOR_BTNSHADOW));
}

// ---------------------------------------------------------------------------
// TCvBwccCheckbox, TCvBwccRadioButton

TEST_F(Buttons95Test, BwccCheckboxClicksAndKeysToggleAndFireOnClickOncePerChange) {
    auto* c = Add<TCvBwccCheckbox>(10, 10, 98, 20);
    c->SetTabStop(true);
    int clicks = 0;
    c->SetOnClick([&](TObject*) { ++clicks; });
    ShowForm();
    // Setting the state from code fires OnClick too, so the count starts at 1.
    c->SetState(cbGrayed);
    EXPECT_EQ(clicks, 1);
    // Clicks move from grayed to checked, then to unchecked, and each change adds exactly one
    // OnClick.
    ClickAt(c, {5, 10});
    EXPECT_EQ(c->State(), cbChecked);
    EXPECT_EQ(clicks, 2);
    ClickAt(c, {5, 10});
    EXPECT_EQ(c->State(), cbUnchecked);
    EXPECT_EQ(clicks, 3);
    c->SetChecked(true);  // from code too
    EXPECT_EQ(clicks, 4);
    // Setting the value it already has does not fire OnClick.
    c->SetChecked(true);  // no change, no click
    EXPECT_EQ(clicks, 4);
    ASSERT_TRUE(c->Focused());
    // Pressing Space only draws the control down; letting go of it toggles the state and fires
    // OnClick.
    FeedKey(VK_SPACE, true);
    Pump();
    EXPECT_TRUE(c->Down());
    FeedKey(VK_SPACE, false);
    Pump();
    EXPECT_FALSE(c->Down());
    EXPECT_FALSE(c->Checked());
    EXPECT_EQ(clicks, 5);
    PressKey('X');  // other keys do nothing
    EXPECT_EQ(clicks, 5);
    // The right button toggles as well.
    MouseAt(c, {5, 10}, true, mbRightButton);
    MouseAt(c, {5, 10}, false, mbRightButton);
    EXPECT_TRUE(c->Checked());
}

TEST_F(Buttons95Test, BwccPressedLookFollowsThePointerAndReleaseOutsideChangesNothing) {
    auto* c = Add<TCvBwccCheckbox>(10, 10, 98, 20);
    ShowForm();
    // 10 is the vertical middle of the 20-pixel-high control, which the box geometry is built
    // around.
    const int32_t m = 10;
    MouseAt(c, {5, 10}, true);
    EXPECT_TRUE(c->Down());
    EXPECT_EQ(ScreenPixel(c, {2, m - 5}), RGB(0, 0, 0));  // the black, wide-pen box
    // Dragging the pointer outside while the button is held clears Down and redraws the box
    // raised.
    MoveTo(c, {150, 50});
    EXPECT_FALSE(c->Down());
    EXPECT_EQ(ScreenPixel(c, {1, m}), Sys(COLOR_BTNHIGHLIGHT));  // raised again
    MouseAt(c, {150, 50}, false);
    // Releasing outside the control leaves the state as it was.
    EXPECT_EQ(c->State(), cbUnchecked);
    // Released exactly on the right and on the bottom edge: still inside.
    for (TPoint p : {TPoint{98, 5}, TPoint{5, 20}}) {
        const bool before = c->Checked();
        MouseAt(c, {5, 10}, true);
        MoveTo(c, p);
        EXPECT_TRUE(c->Down());
        MouseAt(c, p, false);
        EXPECT_NE(c->Checked(), before) << p.X << "," << p.Y;
    }
}

TEST_F(Buttons95Test, BwccCheckboxGeometry) {
    auto* c = Add<TCvBwccCheckbox>(10, 10, 98, 20);
    c->SetCaption("Wide");
    c->SetCheckColor(clRed);
    ShowForm();
    // m = 10: the box from y 4 to 16, highlight up and left, shadow down
    // and right.
    EXPECT_EQ(ScreenPixel(c, {1, 10}), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ScreenPixel(c, {6, 4}), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ScreenPixel(c, {13, 10}), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(ScreenPixel(c, {6, 16}), Sys(COLOR_BTNSHADOW));
    EXPECT_NE(ScreenPixel(c, {6, 3}), Sys(COLOR_BTNHIGHLIGHT));
    int32_t firstInk = 99;
    // The outer condition ends the scan once the inner loop finds ink, so firstInk holds the
    // leftmost column of the caption.
    for (int32_t x = 14; x < 60 && firstInk == 99; ++x)
        for (int32_t y = 0; y < 20; ++y)
            if (ScreenPixel(c, {x, y}) == Sys(COLOR_BTNTEXT)) {
                firstInk = x;
                break;
            }
    // The caption starts a few pixels to the right of the box's right edge at x 13.
    EXPECT_GE(firstInk, 18);
    EXPECT_LE(firstInk, 20);
    c->SetChecked(true);
    EXPECT_EQ(ScreenPixel(c, {3, 10}), RGB(255, 0, 0));  // the check mark's stem
    EXPECT_EQ(ScreenPixel(c, {10, 7}), RGB(255, 0, 0));  // and its tip (end points excluded)
    c->SetState(cbGrayed);
    // In the grayed state, these pixels are painted in the shadow colour instead.
    EXPECT_EQ(ScreenPixel(c, {7, 10}), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(ScreenPixel(c, {3, 6}), Sys(COLOR_BTNSHADOW));
}

TEST_F(Buttons95Test, BwccRadioGroupsPerParentAndGroupIndex) {
    auto* panel = Add<TPanel>(200, 10, 150, 100);
    TCvBwccRadioButton* a = Add<TCvBwccRadioButton>(10, 10, 98, 20);
    TCvBwccRadioButton* b = Add<TCvBwccRadioButton>(10, 40, 98, 20);
    TCvBwccRadioButton* other = Add<TCvBwccRadioButton>(10, 70, 98, 20);
    TCvBwccRadioButton* elsewhere = Add<TCvBwccRadioButton>(10, 10, 98, 20, panel);
    // Groups are kept per parent and per GroupIndex: a and b share a group, other is in group 2,
    // and elsewhere sits on the panel.
    other->SetGroupIndex(2);
    int clicksA = 0, clicksB = 0;
    a->SetOnClick([&](TObject*) { ++clicksA; });
    b->SetOnClick([&](TObject*) { ++clicksB; });
    ShowForm();
    // Checking a button in another group or under another parent leaves a's group alone; only a's
    // own SetChecked fires its OnClick.
    other->SetChecked(true);
    elsewhere->SetChecked(true);
    a->SetChecked(true);
    EXPECT_EQ(clicksA, 1);
    // The tab stop goes with the checked button of the group and moves to b once b is checked.
    EXPECT_TRUE(a->TabStop());
    ClickAt(b, {5, 10});
    EXPECT_TRUE(b->Checked());
    EXPECT_FALSE(a->Checked());
    EXPECT_EQ(clicksB, 1);
    EXPECT_EQ(clicksA, 1);  // unchecking fires nothing
    EXPECT_FALSE(a->TabStop());
    EXPECT_TRUE(b->TabStop());
    EXPECT_TRUE(other->Checked());
    EXPECT_TRUE(elsewhere->Checked());
    // Clicking a checked button changes nothing.
    ClickAt(b, {5, 10});
    EXPECT_EQ(clicksB, 1);
    // Checked looks sunken: the left half in shadow.
    EXPECT_EQ(ScreenPixel(b, {4, 7}), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(ScreenPixel(a, {4, 7}), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ScreenPixel(b, {7, 10}), RGB(0, 0, 0));  // the dot
}

TEST_F(Buttons95Test, BwccRadioIsCheckedByTabbingIntoIt) {
    auto* edit = Add<TEdit>(10, 10, 100, 21);
    auto* r = Add<TCvBwccRadioButton>(10, 40, 98, 20);
    r->SetTabStop(true);
    ShowForm();
    edit->SetFocus();
    Pump();
    ASSERT_FALSE(r->Checked());
    // Tabbing into a radio button focuses it, checks it and sets its focus flag.
    PressKey(VK_TAB);
    EXPECT_TRUE(r->Focused());
    EXPECT_TRUE(r->Checked());
    EXPECT_TRUE(r->HasFocusFlag());
}

TEST_F(Buttons95Test, BwccSettersWithoutAWindowDoNotPaint) {
    // With no owner and no parent, these controls never get a window handle.
    TCvBwccCheckbox c(nullptr);
    TCvBwccRadioButton r(nullptr);
    c.SetState(cbGrayed);
    c.SetDown(true);
    c.SetCheckColor(clRed);
    r.SetChecked(true);
    r.SetDown(true);
    r.SetCheckColor(clBlue);
    // The setters store their values without creating a window to paint in.
    EXPECT_FALSE(c.HandleAllocated());
    EXPECT_FALSE(r.HandleAllocated());
    EXPECT_EQ(c.State(), cbGrayed);
    EXPECT_TRUE(r.Checked());
}

// ---------------------------------------------------------------------------
// TCvOfficeButton

TEST_F(Buttons95Test, OfficeButtonLooksFollowThePointer) {
    auto* b = Add<TCvOfficeButton>(10, 10, 100, 25);
    int clicks = 0;
    b->SetOnClick([&](TObject*) { ++clicks; });
    b->SetBorderColor(clBlue);
    ShowForm();
    // Moves the pointer far from the button first, so the checks start from the normal, non-hover
    // look.
    MoveTo(b, {300, 200});
    // Normal: the dark ball at (7, 7), a silver frame.
    const COLORREF navy = RGB(0, 0, 128), cyan = RGB(0, 255, 255);
    EXPECT_EQ(ScreenPixel(b, {12, 12}), navy);
    EXPECT_EQ(ScreenPixel(b, {50, 0}), RGB(192, 192, 192));
    // The ball's white ground is transparent.
    EXPECT_EQ(ScreenPixel(b, {7, 7}), Sys(COLOR_BTNFACE));
    MoveTo(b, {50, 12});
    // Under the pointer the ball gets lighter, the frame takes BorderColor at row 1, and a white
    // line appears at row 3.
    EXPECT_TRUE(b->Hover());
    EXPECT_EQ(ScreenPixel(b, {12, 12}), RGB(0, 128, 128));  // the lighter ball
    EXPECT_EQ(ScreenPixel(b, {50, 1}), RGB(0, 0, 255));    // the frame in BorderColor
    EXPECT_EQ(ScreenPixel(b, {50, 3}), RGB(255, 255, 255));  // the white line
    MouseAt(b, {50, 12}, true);
    // While pressed, everything is drawn one pixel further right and down: the ball's colour shows
    // at (13, 13) and its rim at column 8.
    EXPECT_EQ(b->PressOffset(), 1);
    EXPECT_EQ(ScreenPixel(b, {13, 13}), cyan);
    EXPECT_EQ(ScreenPixel(b, {7, 13}), Sys(COLOR_BTNFACE));  // moved right: column 7 free
    EXPECT_EQ(ScreenPixel(b, {8, 13}), RGB(0, 0, 255));      // the pressed ball's rim
    // Off while held: the normal look; back: pressed again.
    MoveTo(b, {300, 200});
    EXPECT_EQ(b->PressOffset(), 0);
    EXPECT_EQ(ScreenPixel(b, {12, 12}), navy);
    MoveTo(b, {50, 12});
    EXPECT_EQ(b->PressOffset(), 1);
    EXPECT_EQ(ScreenPixel(b, {13, 13}), cyan);
    MouseAt(b, {50, 12}, false);
    // Releasing over the button fires OnClick once and clears Pressed.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->Pressed());
    // Border widths outside 1..3 are ignored.
    b->SetBorderWidth(0);
    b->SetBorderWidth(4);
    // Neither 0 nor 4 is taken, so the width stays at its starting value of 1; 3 is accepted.
    EXPECT_EQ(b->BorderWidth(), 1);
    b->SetBorderWidth(3);
    EXPECT_EQ(b->BorderWidth(), 3);
}

// ---------------------------------------------------------------------------
// Form files

TEST_F(Buttons95Test, FormFileRoundTrip) {
    // Registers each class so that reading the text can create these controls by their class
    // names.
    for (const TMetaClass* m : {&TCvButton95::StaticClass(), &TCvCheckBox95::StaticClass(),
                                &TCvRadioButton95::StaticClass(), &TCvBwccCheckbox::StaticClass(),
                                &TCvBwccRadioButton::StaticClass(), &TCvOfficeButton::StaticClass()})
        RegisterClass(*m);
    auto* b = Add<TCvButton95>(10, 10, 100, 30);
    b->SetName("B");
    b->SetHorAlignment(cvhaRight);
    b->SetWordWrap(true);
    auto bmp = Solid(8, 8, clRed);
    b->Picture()->SetBitmap(bmp.get());
    auto* c = Add<TCvCheckBox95>(10, 50, 100, 20);
    c->SetName("C");
    c->SetVerticalAlignment(cvvaBottom);
    c->SetButtonAlignment(taRightJustify);
    c->SetChecked(true);
    auto* w = Add<TCvBwccCheckbox>(10, 80, 98, 20);
    w->SetName("W");
    w->SetState(cbGrayed);
    w->SetCheckColor(clRed);
    auto* r = Add<TCvBwccRadioButton>(10, 110, 98, 20);
    r->SetName("R");
    r->SetGroupIndex(4);
    r->SetChecked(true);
    auto* o = Add<TCvOfficeButton>(10, 140, 100, 25);
    o->SetName("O");
    // 15 is written out even though it is the declared default value.
    o->SetRoundCornerSize(15);  // the classic declared default: must still survive
    o->SetCaption("Print");
    o->OwnFont()->SetSize(12);
    const std::string text = ComponentToString(Form);
    EXPECT_NE(text.find("RoundCornerSize = 15"), std::string::npos);
    EXPECT_NE(text.find("VerticalAlignment = cvvaBottom"), std::string::npos);
    // Alignment is written out even when it has its default value of taLeftJustify.
    EXPECT_NE(text.find("Alignment = taLeftJustify"), std::string::npos);  // always written

    TForm back(nullptr);
    StringToComponent(text, &back);
    auto* b2 = dynamic_cast<TCvButton95*>(back.FindComponent("B"));
    auto* c2 = dynamic_cast<TCvCheckBox95*>(back.FindComponent("C"));
    auto* w2 = dynamic_cast<TCvBwccCheckbox*>(back.FindComponent("W"));
    auto* r2 = dynamic_cast<TCvBwccRadioButton*>(back.FindComponent("R"));
    auto* o2 = dynamic_cast<TCvOfficeButton*>(back.FindComponent("O"));
    // A null here means a component was either not read back or was read back as a different
    // class.
    ASSERT_TRUE(b2 && c2 && w2 && r2 && o2);
    EXPECT_EQ(b2->HorAlignment(), cvhaRight);
    EXPECT_TRUE(b2->WordWrap());
    ASSERT_NE(b2->Picture()->Graphic(), nullptr);
    // The picture comes back with its 8 by 8 bitmap, not just a non-null graphic.
    EXPECT_EQ(b2->Picture()->Width(), 8);
    EXPECT_EQ(c2->VerticalAlignment(), cvvaBottom);
    EXPECT_EQ(c2->ButtonAlignment(), taRightJustify);
    EXPECT_TRUE(c2->Checked());
    EXPECT_EQ(w2->State(), cbGrayed);
    EXPECT_EQ(w2->CheckColor(), clRed);
    EXPECT_EQ(r2->GroupIndex(), 4);
    EXPECT_TRUE(r2->Checked());
    EXPECT_EQ(o2->RoundCornerSize(), 15);
    EXPECT_EQ(o2->Caption(), "Print");
    EXPECT_EQ(o2->OwnFont()->Size(), 12);
}
