// Group box, radio group, image, shape and paint box: their classic looks
// probed pixel by pixel, the radio group through clicks and keys, hostile
// item indexes and item counts, and the form-file round trips.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ControlTestSupport.h"
#include "ExtCtrls.h"
#include "Filer.h"
#include "Forms.h"
#include "Gdi.h"
#include "ImageCodecs.h"

using namespace vcl;
using namespace controltest;

namespace {

// Each test gets a fresh 460 by 340 form at (40, 40) in the button face colour. Every control made
// through Add is owned by that form, so deleting the form in TearDown frees them all.
class GroupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(40, 40, 460, 340);
        Form->SetColor(clBtnFace);
    }
    void TearDown() override {
        delete Form;
        Pump();
    }
    // The control is owned by the form, which frees it, and parented to the form, which shows it.
    // The bounds are set last, so they are in the form's client coordinates.
    template <class C>
    C* Add(int32_t X, int32_t Y, int32_t W, int32_t H) {
        auto* c = new C(Form);
        c->SetParent(Form);
        c->SetBounds(X, Y, W, H);
        return c;
    }
    void ShowForm() {
        Form->Show();
        Pump();
    }
    // The height comes from the text metrics of the control's own font, selected into a memory DC.
    // The previous object is selected back before DeleteDC, so the font is not deleted along with
    // the DC.
    static int32_t LineHeightOf(TControl* C) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, C->Font()->Handle());
        TTextMetric tm{};
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        DeleteDC(dc);
        return tm.tmHeight;
    }
    TForm* Form = nullptr;
};

}  // namespace

TEST_F(GroupsTest, GroupBoxIsAnEtchedFrameWithItsCaptionOverIt) {
    auto* g = Add<TGroupBox>(10, 10, 200, 120);
    g->SetCaption("Options");
    auto* inner = new TPanel(Form);
    inner->SetParent(g);
    inner->SetAlign(alClient);
    auto* empty = Add<TGroupBox>(220, 10, 200, 120);
    ShowForm();
    // The top line of the frame sits at half the caption height. For example, with h = 13, y = 5:
    // the shadow line is on row 5 and the highlight line on row 6.
    const int32_t h = LineHeightOf(g), y = h / 2 - 1;
    // The aligned child stays inside the frame, below the caption.
    EXPECT_EQ(inner->BoundsRect(), TRect(2, h + 2, 198, 118));
    // The etched look pairs each shadow line with a highlight line one pixel further down or
    // right. In a 200 by 120 box that gives top rows y and y + 1, left columns 0 and 1, right
    // columns 198 and 199, and bottom rows 118 and 119.
    EXPECT_EQ(ScreenPixel(empty, {100, y}), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(ScreenPixel(empty, {100, y + 1}), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ScreenPixel(empty, {0, 60}), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(ScreenPixel(empty, {1, 60}), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ScreenPixel(empty, {198, 60}), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(ScreenPixel(empty, {199, 60}), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ScreenPixel(empty, {100, 118}), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(ScreenPixel(empty, {100, 119}), Sys(COLOR_BTNHIGHLIGHT));
    // The caption interrupts the top line at x = 8.
    EXPECT_EQ(ScreenPixel(g, {7, y}), Sys(COLOR_BTNSHADOW));
    EXPECT_NE(ScreenPixel(g, {9, y}), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(ScreenPixel(g, {150, y}), Sys(COLOR_BTNSHADOW));
    // Without Ctl3D: a single dark line.
    empty->SetCtl3D(false);
    // The frame is repainted in the pump before the pixels are probed again.
    Pump();
    EXPECT_EQ(ScreenPixel(empty, {100, y}), Sys(COLOR_WINDOWFRAME));
    EXPECT_NE(ScreenPixel(empty, {100, y + 1}), Sys(COLOR_BTNHIGHLIGHT));
}

TEST_F(GroupsTest, RadioGroupClicksKeysAndItemIndex) {
    auto* g = Add<TRadioGroup>(10, 10, 300, 150);
    g->SetCaption("Size");
    for (const char* s : {"Small", "Medium", "Large", "Huge", "Giant"}) g->Items()->Add(s);
    int clicks = 0;
    g->SetOnClick([&](TObject*) { ++clicks; });
    ShowForm();
    ASSERT_EQ(g->ButtonCount(), 5);
    EXPECT_EQ(g->ItemIndex(), -1);
    // A real click on the third button selects index 2 and fires the group's OnClick once.
    ClickAt(g->Buttons(2), {5, 5});
    EXPECT_EQ(g->ItemIndex(), 2);
    EXPECT_TRUE(g->Buttons(2)->Checked());
    EXPECT_EQ(clicks, 1);
    // Arrow keys move both the focus and the check. Each move fires OnClick: 1 click plus 3 key
    // moves gives the 4 counted below.
    PressKey(VK_DOWN);
    EXPECT_EQ(g->ItemIndex(), 3);
    EXPECT_TRUE(g->Buttons(3)->Focused());
    EXPECT_FALSE(g->Buttons(2)->Checked());
    PressKey(VK_UP);
    PressKey(VK_UP);
    EXPECT_EQ(g->ItemIndex(), 1);
    EXPECT_EQ(clicks, 4);
    // Setting ItemIndex from code checks the button, without OnClick.
    g->SetItemIndex(4);
    EXPECT_TRUE(g->Buttons(4)->Checked());
    EXPECT_FALSE(g->Buttons(1)->Checked());
    EXPECT_EQ(clicks, 4);
    // Hostile values are brought into range.
    struct TCase {
        int32_t Set, Expected;
    };
    for (TCase c : {TCase{-7, -1}, TCase{99, 4}, TCase{0, 0}}) {
        g->SetItemIndex(c.Set);
        EXPECT_EQ(g->ItemIndex(), c.Expected);
    }
    // Fewer items: the index follows.
    g->SetItemIndex(4);
    g->Items()->Delete(4);
    g->Items()->Delete(3);
    EXPECT_EQ(g->ButtonCount(), 3);
    EXPECT_EQ(g->ItemIndex(), 2);
    g->Items()->Clear();
    EXPECT_EQ(g->ButtonCount(), 0);
    EXPECT_EQ(g->ItemIndex(), -1);
}

TEST_F(GroupsTest, RadioGroupLaysItsButtonsOutInColumns) {
    auto* g = Add<TRadioGroup>(10, 10, 310, 130);
    for (int i = 0; i < 5; ++i) g->Items()->Add("Item " + std::to_string(i));
    g->SetColumns(2);
    ShowForm();
    // With two columns, the five items need three rows, filled column by column: column i / 3, row
    // i % 3. For example, with lh = 13: room = 112, height = 37, top = 14 + (112 % 3) / 2 = 14,
    // and width = 150, so item 4 sits at (158, 51, 308, 88).
    const int32_t lh = LineHeightOf(g), room = 130 - lh - 5, height = room / 3, top = lh + 1 + (room % 3) / 2;
    const int32_t width = (310 - 10) / 2;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g->Buttons(i)->BoundsRect(),
                  TRect((i / 3) * width + 8, (i % 3) * height + top, (i / 3) * width + 8 + width,
                        (i % 3) * height + top + height));
    }
    // Columns is clamped to the range 1 to 16.
    g->SetColumns(0);
    EXPECT_EQ(g->Columns(), 1);
    g->SetColumns(40);
    EXPECT_EQ(g->Columns(), 16);
    // Many items in a small group: every button still gets a place.
    for (int i = 0; i < 500; ++i) g->Items()->Add("x");
    EXPECT_EQ(g->ButtonCount(), 505);
    EXPECT_GE(g->Buttons(504)->Height(), 1);
}

TEST_F(GroupsTest, ImagePlacesStretchesAndSizesItsPicture) {
    auto* img = Add<TImage>(10, 10, 100, 80);
    // The bitmap is a 20 by 10 red block whose bottom-left pixel is lime.
    TBitmap bmp;
    bmp.SetSize(20, 10);
    bmp.Canvas()->Brush()->SetColor(clRed);
    bmp.Canvas()->FillRect(TRect{0, 0, 20, 10});
    bmp.Canvas()->SetPixels(0, 9, clLime);  // the transparent colour
    img->Picture()->SetBitmap(&bmp);
    ShowForm();
    // Neither centred nor stretched, the bitmap is drawn at the top left at its own size, so x =
    // 25 lies past its 20 pixel width.
    EXPECT_EQ(ScreenPixel(img, {5, 5}), RGB(255, 0, 0));
    EXPECT_NE(ScreenPixel(img, {25, 5}), RGB(255, 0, 0));
    img->SetCenter(true);
    Pump();
    // Centring gives ((100 - 20) / 2, (80 - 10) / 2) = (40, 35) as the corner of the 20 by 10
    // rectangle.
    EXPECT_EQ(img->DestRect(), TRect(40, 35, 60, 45));
    EXPECT_EQ(ScreenPixel(img, {50, 40}), RGB(255, 0, 0));
    EXPECT_NE(ScreenPixel(img, {5, 5}), RGB(255, 0, 0));
    img->SetStretch(true);
    Pump();
    EXPECT_EQ(ScreenPixel(img, {95, 5}), RGB(255, 0, 0));
    // Stretching scales by 5 across and 8 down, so source pixel (0, 9) covers x 0 to 4 and y 72 to
    // 79.
    EXPECT_EQ(ScreenPixel(img, {2, 79}), RGB(0, 255, 0));  // the corner pixel, stretched
    // With Transparent set, the lime pixels are left undrawn, so the stretched corner no longer
    // shows lime.
    img->SetTransparent(true);
    Pump();
    EXPECT_NE(ScreenPixel(img, {2, 79}), RGB(0, 255, 0));
    // AutoSize resizes the control to the picture at once, without a pump.
    img->SetAutoSize(true);
    EXPECT_EQ(img->Width(), 20);
    EXPECT_EQ(img->Height(), 10);
    // The canvas of an empty image is a new bitmap of the control's size.
    auto* blank = Add<TImage>(150, 10, 30, 20);
    blank->Canvas()->SetPixels(3, 4, clBlue);
    ASSERT_NE(blank->Picture()->Bitmap(), nullptr);
    EXPECT_EQ(blank->Picture()->Width(), 30);
    Pump();
    EXPECT_EQ(ScreenPixel(blank, {3, 4}), RGB(0, 0, 255));
    // An image holding an icon has no canvas to draw on.
    TIcon icon;
    TIconImage ii;
    ii.Width = ii.Height = 16;
    ii.Pixels.assign(256, 0xFF0000FFu);
    icon.SetImage(ii);
    blank->Picture()->SetIcon(&icon);
    // Once the picture holds an icon, asking for the canvas throws instead of creating a bitmap.
    EXPECT_THROW(blank->Canvas(), EInvalidOperation);
}

TEST_F(GroupsTest, ShapesDrawWithPenAndBrush) {
    auto* r = Add<TShape>(10, 10, 60, 40);
    r->Brush()->SetColor(clYellow);
    r->Pen()->SetColor(clBlue);
    auto* c = Add<TShape>(100, 10, 80, 40);
    c->SetShape(stCircle);
    c->Brush()->SetColor(clRed);
    c->Pen()->SetStyle(psClear);
    ShowForm();
    // The pen draws the outer ring, so corners (0, 0) and (59, 39) are blue and the middle is
    // brush yellow.
    EXPECT_EQ(ScreenPixel(r, {0, 0}), RGB(0, 0, 255));
    EXPECT_EQ(ScreenPixel(r, {59, 39}), RGB(0, 0, 255));
    EXPECT_EQ(ScreenPixel(r, {30, 20}), RGB(255, 255, 0));
    // The circle is centred: 40 across in the middle of 80.
    EXPECT_EQ(ScreenPixel(c, {40, 20}), RGB(255, 0, 0));
    EXPECT_NE(ScreenPixel(c, {15, 20}), RGB(255, 0, 0));
    EXPECT_EQ(ScreenPixel(c, {22, 20}), RGB(255, 0, 0));
    // A wide pen stays inside the control.
    r->Pen()->SetWidth(5);
    r->SetShape(stSquare);
    Pump();
    EXPECT_EQ(ScreenPixel(r, {11, 1}), RGB(0, 0, 255));
    EXPECT_NE(ScreenPixel(r, {5, 1}), RGB(0, 0, 255));
}

TEST_F(GroupsTest, PaintBoxPaintsThroughOnPaint) {
    auto* p = Add<TPaintBox>(10, 10, 50, 50);
    p->SetColor(clAqua);
    p->SetParentColor(false);
    int paints = 0;
    p->SetOnPaint([&](TObject* Sender) {
        ++paints;
        auto* box = static_cast<TPaintBox*>(Sender);
        box->Canvas()->FillRect(TRect{0, 0, 10, 10});  // in the control's colour
    });
    ShowForm();
    EXPECT_GT(paints, 0);
    // Only the 10 by 10 rectangle filled in OnPaint shows the aqua colour; (20, 20) lies outside
    // it.
    EXPECT_EQ(ScreenPixel(p, {5, 5}), RGB(0, 255, 255));
    EXPECT_NE(ScreenPixel(p, {20, 20}), RGB(0, 255, 255));
}

TEST_F(GroupsTest, FormFileRoundTrip) {
    // Registering the classes lets StringToComponent create each component from the class name
    // stored in the text.
    for (const TMetaClass* m : {&TGroupBox::StaticClass(), &TRadioGroup::StaticClass(), &TImage::StaticClass(),
                                &TShape::StaticClass(), &TPaintBox::StaticClass()})
        RegisterClass(*m);
    auto* g = Add<TGroupBox>(10, 10, 100, 60);
    g->SetName("G");
    g->SetCaption("Frame");
    auto* rg = Add<TRadioGroup>(120, 10, 200, 100);
    rg->SetName("RG");
    rg->Items()->Add("One");
    rg->Items()->Add("Two");
    rg->SetItemIndex(1);
    rg->SetColumns(2);
    auto* img = Add<TImage>(10, 120, 40, 40);
    img->SetName("Img");
    // Writing a pixel creates the image's 40 by 40 bitmap, whose contents must survive the round
    // trip.
    img->Canvas()->SetPixels(1, 1, clRed);
    img->SetStretch(true);
    auto* s = Add<TShape>(60, 120, 40, 40);
    s->SetName("S");
    s->SetShape(stRoundSquare);
    s->Pen()->SetWidth(3);
    s->Brush()->SetColor(clNavy);
    const std::string text = ComponentToString(Form);
    EXPECT_EQ(text.find("TRadioButton"), std::string::npos);  // the group's buttons are its own
    TForm back(nullptr);
    // The text is loaded into a separate new form, and each component is looked up there by the
    // name set above.
    StringToComponent(text, &back);
    auto* g2 = dynamic_cast<TGroupBox*>(back.FindComponent("G"));
    auto* rg2 = dynamic_cast<TRadioGroup*>(back.FindComponent("RG"));
    auto* img2 = dynamic_cast<TImage*>(back.FindComponent("Img"));
    auto* s2 = dynamic_cast<TShape*>(back.FindComponent("S"));
    ASSERT_TRUE(g2 && rg2 && img2 && s2);
    EXPECT_EQ(g2->Caption(), "Frame");
    EXPECT_EQ(rg2->Items()->Count(), 2);
    EXPECT_EQ(rg2->ButtonCount(), 2);
    EXPECT_EQ(rg2->ItemIndex(), 1);
    EXPECT_TRUE(rg2->Buttons(1)->Checked());
    EXPECT_EQ(rg2->Columns(), 2);
    EXPECT_TRUE(img2->Stretch());
    ASSERT_NE(img2->Picture()->Bitmap(), nullptr);
    EXPECT_EQ(img2->Picture()->Bitmap()->Canvas()->Pixels(1, 1), clRed);
    EXPECT_EQ(s2->Shape(), stRoundSquare);
    EXPECT_EQ(s2->Pen()->Width(), 3);
    EXPECT_EQ(s2->Brush()->Color(), clNavy);
}
