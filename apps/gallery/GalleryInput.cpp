// The platform's buttons, spin controls, group boxes and shapes, and the
// pack's buttons, check boxes and button edits, each in several states.
#include <cstdio>
#include <memory>

#include "Buttons.h"
#include "CvButton95.h"
#include "CvButtonEdit.h"
#include "CvBwccControls.h"
#include "CvCheckRadio95.h"
#include "CvExtButtonEdit.h"
#include "CvOfficeButton.h"
#include "CvRepeatedButton.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Gallery.h"
#include "Spin.h"
#include "StdCtrls.h"
#include "WinBackend.h"

namespace gallery {

using namespace vcl;
using namespace corvane;

namespace {

TForm* NewForm(const std::string& Caption, int W, int H) {
    auto* form = new TForm(nullptr);
    form->SetCaption(Caption);
    form->SetBounds(20, 20, W, H);
    form->SetBorderStyle(bsSingle);
    return form;
}

// The owner is Parent's owner if it has one, else Parent. The forms here have none, so
// Put<TShape>(form, ...) makes the form the owner and the control dies with it.
template <class C>
C* Put(TWinControl* Parent, int X, int Y, int W, int H) {
    auto* c = new C(Parent->Owner() ? Parent->Owner() : Parent);
    c->SetParent(Parent);
    c->SetBounds(X, Y, W, H);
    return c;
}

void Note(TWinControl* Parent, int X, int Y, const std::string& Text) {
    auto* l = Put<TLabel>(Parent, X, Y, 10, 10);
    l->SetCaption(Text);
}

void Save(TForm* Form, const std::filesystem::path& Dir, const std::string& File, const std::string& What,
          std::vector<TPicture>& Out) {
    Application()->ProcessMessages();
    if (Form->SaveToPng((Dir / File).string()))
        Out.push_back({File, What});
    else
        std::fprintf(stderr, "corvane-gallery: cannot write %s\n", File.c_str());
}

// A small picture: a coloured square with a dark border on olive.
std::unique_ptr<TBitmap> Tile(TColor Fill) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(16, 16);
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(clOlive);
    c->FillRect(TRect{0, 0, 16, 16});
    c->Brush()->SetColor(Fill);
    c->Pen()->SetColor(clNavy);
    c->Rectangle(2, 2, 14, 14);
    return b;
}

// Holds the left mouse button down on C (its look while pressed).
void HoldDown(TControl* C) {
    // The centre of C is turned into screen coordinates, which FeedMouseButton takes.
    const TPoint p = C->ClientToScreen(TPoint{C->Width() / 2, C->Height() / 2});
    FeedMouseButton(mbLeftButton, true, p.X, p.Y);
    Application()->ProcessMessages();
}

// Sends the button-up at the same centre that HoldDown pressed, then lets it run.
void Release(TControl* C) {
    const TPoint p = C->ClientToScreen(TPoint{C->Width() / 2, C->Height() / 2});
    FeedMouseButton(mbLeftButton, false, p.X, p.Y);
    Application()->ProcessMessages();
}

}  // namespace

// Builds one form of platform controls in several states and saves it as one picture.
std::vector<TPicture> PlatformButtonPictures(const std::filesystem::path& Dir) {
    std::vector<TPicture> out;
    TForm* form = NewForm("Corvane - buttons, spin controls, groups and shapes", 640, 470);
    auto red = Tile(clRed), green = Tile(clLime);

    Note(form, 12, 8, "TSpeedButton: up, glyph right, down (group), flat and down, disabled");
    auto* up = Put<TSpeedButton>(form, 12, 26, 60, 26);
    up->SetGlyph(red.get());
    up->SetCaption("Up");
    auto* held = Put<TSpeedButton>(form, 78, 26, 60, 26);
    held->SetGlyph(green.get());
    held->SetCaption("Right");
    held->SetLayout(blGlyphRight);
    auto* down = Put<TSpeedButton>(form, 144, 26, 60, 26);
    // A nonzero group index lets SetDown stick, and separate groups 1 and 2 keep both buttons down
    // at once.
    down->SetGroupIndex(1);
    down->SetDown(true);
    down->SetCaption("Down");
    auto* flat = Put<TSpeedButton>(form, 210, 26, 60, 26);
    flat->SetFlat(true);
    flat->SetGroupIndex(2);
    flat->SetDown(true);
    flat->SetCaption("Flat");
    auto* off = Put<TSpeedButton>(form, 276, 26, 60, 26);
    off->SetGlyph(red.get());
    off->SetCaption("Off");
    off->SetEnabled(false);

    Note(form, 12, 62, "TBitBtn: the kinds; layouts; disabled; old style");
    const TBitBtnKind kinds[] = {bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll};
    int i = 0;
    for (TBitBtnKind k : kinds) {
        // Two rows of five: i = 7 gives x = 12 + 2*92 = 196 and y = 80 + 32 = 112.
        auto* b = Put<TBitBtn>(form, 12 + (i % 5) * 92, 80 + (i / 5) * 32, 86, 27);
        b->SetKind(k);
        ++i;
    }
    // The glyph on top needs the taller 44 px height.
    auto* top = Put<TBitBtn>(form, 12, 148, 86, 44);
    top->SetKind(bkOK);
    top->SetLayout(blGlyphTop);
    top->SetCaption("Top");
    auto* right = Put<TBitBtn>(form, 104, 148, 86, 27);
    right->SetKind(bkRetry);
    right->SetLayout(blGlyphRight);
    auto* disabled = Put<TBitBtn>(form, 196, 148, 86, 27);
    disabled->SetKind(bkAll);
    disabled->SetEnabled(false);
    auto* old = Put<TBitBtn>(form, 288, 148, 86, 27);
    old->SetKind(bkNo);
    old->SetStyle(bsWin31);

    Note(form, 480, 8, "TSpinEdit, TSpinButton");
    auto* spin = Put<TSpinEdit>(form, 480, 26, 80, 24);
    spin->SetMinValue(1980);
    spin->SetMaxValue(2010);
    spin->SetValue(1999);
    auto* spinBtn = Put<TSpinButton>(form, 570, 26, 20, 30);
    (void)spinBtn;

    auto* box = Put<TGroupBox>(form, 12, 204, 190, 110);
    box->SetCaption("TGroupBox");
    // Owned by the form but parented on the box, so its bounds are relative to the box.
    auto* inBox = new TCheckBox(form);
    inBox->SetParent(box);
    inBox->SetBounds(12, 24, 150, 17);
    inBox->SetCaption("Inside the box");
    inBox->SetChecked(true);
    auto* rg = Put<TRadioGroup>(form, 212, 204, 250, 110);
    rg->SetCaption("TRadioGroup (two columns)");
    for (const char* s : {"Small", "Medium", "Large", "Huge", "Giant"}) rg->Items()->Add(s);
    rg->SetColumns(2);
    // Index 2 selects the third item.
    rg->SetItemIndex(2);

    Note(form, 12, 324, "TShape: the six shapes");
    const TShapeType shapes[] = {stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle};
    i = 0;
    for (TShapeType s : shapes) {
        // Shapes 70 px apart, alternating yellow and aqua, with pen widths cycling 1, 2 and 3.
        auto* sh = Put<TShape>(form, 12 + i * 70, 342, 64, 44);
        sh->SetShape(s);
        sh->Brush()->SetColor(i % 2 ? clAqua : clYellow);
        sh->Pen()->SetWidth(1 + i % 3);
        ++i;
    }
    Note(form, 440, 324, "TImage (stretched), TPaintBox");
    auto* img = Put<TImage>(form, 440, 342, 60, 44);
    img->Picture()->SetBitmap(green.get());
    img->SetStretch(true);
    auto* pb = Put<TPaintBox>(form, 510, 342, 100, 44);
    // On each paint, lines run every 6 px from the bottom edge to the top centre.
    pb->SetOnPaint([](TObject* Sender) {
        auto* box = static_cast<TPaintBox*>(Sender);
        TCanvas* c = box->Canvas();
        c->Pen()->SetColor(clMaroon);
        for (int x = 0; x < box->Width(); x += 6) {
            c->MoveTo(x, box->Height() - 1);
            c->LineTo(box->Width() / 2, 0);
        }
    });
    form->Show();
    Application()->ProcessMessages();
    Save(form, Dir, "Platform-buttons.png", "Speed buttons, bitmap buttons, spin edit, groups, shapes",
         out);
    delete form;
    return out;
}

// Builds two forms: one with every control and state, and a small one where a single control holds
// the focus. Each is saved and then deleted.
std::vector<TPicture> InputVis1Pictures(const std::filesystem::path& Dir) {
    std::vector<TPicture> out;
    TForm* form = NewForm("Corvane-Vis1: buttons, check boxes and button edits", 640, 420);
    auto red = Tile(clRed);

    Note(form, 12, 8, "TCvButton95: centred; left+bottom+wrap; picture; disabled");
    auto* b1 = Put<TCvButton95>(form, 12, 26, 100, 44);
    b1->SetCaption("Centred");
    auto* b2 = Put<TCvButton95>(form, 118, 26, 100, 44);
    b2->SetCaption("Left, bottom and wrapped");
    b2->SetHorAlignment(cvhaLeft);
    b2->SetVerAlignment(cvvaBottom);
    b2->SetWordWrap(true);
    auto* b3 = Put<TCvButton95>(form, 224, 26, 100, 44);
    b3->Picture()->SetBitmap(red.get());
    auto* b4 = Put<TCvButton95>(form, 330, 26, 100, 44);
    b4->SetCaption("Disabled");
    b4->SetEnabled(false);

    Note(form, 12, 80, "TCvCheckBox95 / TCvRadioButton95: checked; grayed, box right; push-like; disabled");
    auto* c1 = Put<TCvCheckBox95>(form, 12, 98, 140, 20);
    c1->SetCaption("Checked");
    c1->SetChecked(true);
    auto* c2 = Put<TCvCheckBox95>(form, 160, 98, 140, 20);
    c2->SetCaption("Grayed, box right");
    c2->SetAllowGrayed(true);
    c2->SetState(cbGrayed);
    c2->SetButtonAlignment(taRightJustify);
    auto* c3 = Put<TCvCheckBox95>(form, 308, 96, 100, 24);
    c3->SetCaption("Push-like");
    c3->SetPushButtonStyle(true);
    c3->SetAlignment(taCenter);
    c3->SetChecked(true);
    auto* c4 = Put<TCvRadioButton95>(form, 416, 98, 100, 20);
    c4->SetCaption("Radio");
    c4->SetChecked(true);
    auto* c5 = Put<TCvRadioButton95>(form, 520, 98, 100, 20);
    c5->SetCaption("Disabled");
    c5->SetEnabled(false);

    Note(form, 12, 130, "TCvBwccCheckbox: unchecked, checked, grayed, pressed, focused");
    // Entries 3 and 4 become the pressed and focused boxes; their captions are chosen in the loop.
    const TCheckBoxState states[] = {cbUnchecked, cbChecked, cbGrayed, cbUnchecked, cbChecked};
    TCvBwccCheckbox* bw[5];
    for (int i = 0; i < 5; ++i) {
        bw[i] = Put<TCvBwccCheckbox>(form, 12 + i * 110, 148, 104, 20);
        bw[i]->SetCaption(i == 3 ? "Pressed" : i == 4 ? "Focused" : "Option");
        bw[i]->SetState(states[i]);
    }
    bw[4]->SetTabStop(true);
    Note(form, 12, 176, "TCvBwccRadioButton: checked, unchecked, pressed");
    auto* r1 = Put<TCvBwccRadioButton>(form, 12, 194, 104, 20);
    r1->SetCaption("Checked");
    r1->SetChecked(true);
    auto* r2 = Put<TCvBwccRadioButton>(form, 122, 194, 104, 20);
    r2->SetCaption("Unchecked");
    auto* r3 = Put<TCvBwccRadioButton>(form, 232, 194, 104, 20);
    r3->SetCaption("Pressed");
    r3->SetGroupIndex(1);

    Note(form, 12, 226, "TCvButtonEdit: focused, disabled, button only with focus (unfocused)");
    auto* e1 = Put<TCvButtonEdit>(form, 12, 244, 150, 24);
    e1->SetText("C:\\Corvane\\pack");
    auto* e2 = Put<TCvButtonEdit>(form, 170, 244, 150, 24);
    e2->SetText("disabled");
    e2->SetEnabled(false);
    auto* e3 = Put<TCvButtonEdit>(form, 328, 244, 150, 24);
    e3->SetText("no focus");
    e3->SetShowAlways(false);
    Note(form, 12, 280, "TCvExtButtonEdit: one button, two stacked, two side by side");
    auto* x1 = Put<TCvExtButtonEdit>(form, 12, 298, 150, 24);
    x1->SetText("one");
    auto* x2 = Put<TCvExtButtonEdit>(form, 170, 298, 150, 24);
    x2->SetText("stacked");
    x2->SetTwoButtons(true);
    auto* x3 = Put<TCvExtButtonEdit>(form, 328, 298, 150, 24);
    x3->SetText("side by side");
    x3->SetTwoButtons(true);
    x3->SetHorizontal(true);

    form->Show();
    Application()->ProcessMessages();
    // e3's button shows only with the focus: load it as a form would.
    e3->Loaded();
    e1->SetFocus();
    Application()->ProcessMessages();
    // The pressed looks are set after the focus and just before Save, which processes the messages
    // that paint them.
    bw[3]->SetDown(true);
    r3->SetDown(true);
    Save(form, Dir, "Corvane-Vis1-buttons.png", "Windows-style and BWCC buttons, check boxes and button edits", out);
    delete form;

    // The focused looks need the focus: one control at a time.
    form = NewForm("Corvane-Vis1: focused", 360, 80);
    auto* f1 = Put<TCvBwccCheckbox>(form, 12, 12, 150, 20);
    f1->SetCaption("Focused BWCC box");
    f1->SetChecked(true);
    // A tab stop lets the box take the focus below.
    f1->SetTabStop(true);
    auto* f2 = Put<TCvCheckBox95>(form, 180, 12, 150, 20);
    f2->SetCaption("Check box 95");
    form->Show();
    Application()->ProcessMessages();
    f1->SetFocus();
    Application()->ProcessMessages();
    Save(form, Dir, "Corvane-Vis1-focused.png", "A focused BWCC check box", out);
    delete form;
    return out;
}

// Builds one form of office and repeating buttons; hover and press are simulated before the save,
// and the held button is released afterwards.
std::vector<TPicture> InputVis2Pictures(const std::filesystem::path& Dir) {
    std::vector<TPicture> out;
    TForm* form = NewForm("Corvane-Vis2: office and repeating buttons", 560, 230);
    Note(form, 12, 8, "TCvOfficeButton: normal, under the pointer, pressed");
    auto* o1 = Put<TCvOfficeButton>(form, 12, 26, 110, 25);
    auto* o2 = Put<TCvOfficeButton>(form, 132, 26, 110, 25);
    o2->SetCaption("Hover");
    o2->SetBorderColor(clNavy);
    auto* o3 = Put<TCvOfficeButton>(form, 252, 26, 110, 25);
    o3->SetCaption("Pressed");
    (void)o1;
    Note(form, 12, 62, "TCvRepeatedSpeedButton, TCvRepeatedButton, TCvRepeatedBitBtn: up, disabled, down");
    auto* s1 = Put<TCvRepeatedSpeedButton>(form, 12, 80, 60, 26);
    s1->SetCaption("+1");
    auto* s2 = Put<TCvRepeatedSpeedButton>(form, 78, 80, 60, 26);
    s2->SetCaption("-1");
    s2->SetEnabled(false);
    auto* s3 = Put<TCvRepeatedSpeedButton>(form, 144, 80, 60, 26);
    s3->SetCaption("Held");
    s3->SetGroupIndex(3);
    s3->SetDown(true);
    auto* p1 = Put<TCvRepeatedButton>(form, 12, 116, 90, 27);
    p1->SetCaption("Next");
    auto* p2 = Put<TCvRepeatedButton>(form, 108, 116, 90, 27);
    p2->SetCaption("Disabled");
    p2->SetEnabled(false);
    auto* k1 = Put<TCvRepeatedBitBtn>(form, 12, 152, 90, 27);
    k1->SetKind(bkRetry);
    auto* k2 = Put<TCvRepeatedBitBtn>(form, 108, 152, 90, 27);
    k2->SetKind(bkAll);
    k2->SetEnabled(false);
    auto* k3 = Put<TCvRepeatedBitBtn>(form, 204, 152, 90, 27);
    k3->SetKind(bkOK);
    k3->SetCaption("Held");
    form->Show();
    Application()->ProcessMessages();
    // Sending CM_MOUSEENTER directly gives the hover look without moving the pointer.
    o2->Perform(CM_MOUSEENTER, 0, 0);
    // k3 gets a real left-button press at its centre, which stays held through the save.
    HoldDown(k3);
    o3->Perform(CM_MOUSEENTER, 0, 0);
    // MAKELPARAM packs x = 20 in the low word and y = 10 in the high word, a point inside o3's
    // client area.
    o3->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
    Save(form, Dir, "Corvane-Vis2-buttons.png", "Office buttons in their looks and the repeating buttons", out);
    // The button is released before the form is deleted.
    Release(k3);
    delete form;
    return out;
}

// Order 20 places these after the order-10 sections on each page.
static TSection Section0("Platform", 20, &PlatformButtonPictures);
static TSection Section1("Corvane-Vis1", 20, &InputVis1Pictures);
static TSection Section2("Corvane-Vis2", 20, &InputVis2Pictures);

}  // namespace gallery
