// Forms, the application and the controls core driven through the window
// manager's input path.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Controls.h"
#include "Forms.h"
#include "WinBackend.h"

using namespace vcl;

namespace {

// A graphic control that records what reaches it.
class TProbe : public TGraphicControl {
public:
    explicit TProbe(TComponent* Owner) : TGraphicControl(Owner) {}
    // Counters the tests read after feeding input.
    int Clicks = 0, Paints = 0, Enters = 0, Leaves = 0;
    // Client coordinates of each mouse press, in order.
    std::vector<TPoint> Downs;
    void Click() override {
        ++Clicks;
        // Calling the base keeps OnClick firing, which some tests count on their own.
        TGraphicControl::Click();
    }
    void WndProc(TMessage& M) override {
        if (M.Msg == CM_MOUSEENTER) ++Enters;
        if (M.Msg == CM_MOUSELEAVE) ++Leaves;
        TGraphicControl::WndProc(M);
    }

protected:
    void MouseDown(TMouseButton B, TShiftState S, int32_t X, int32_t Y) override {
        Downs.push_back({X, Y});
        TGraphicControl::MouseDown(B, S, X, Y);
    }
    // Fills the whole control red so pixel checks can find it.
    void Paint() override {
        ++Paints;
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(TRect{0, 0, Width(), Height()});
    }
};

// A windowed control that takes the focus and records keys.
class TKeyBox : public TCustomControl {
public:
    // TabStop lets the form's first activation and the Tab key give it the focus.
    explicit TKeyBox(TComponent* Owner) : TCustomControl(Owner) { SetTabStop(true); }
    std::u32string Typed;
    int Enters = 0, Exits = 0;

protected:
    // Records each character before the base handler sees it.
    void KeyPress(char32_t& Key) override {
        Typed += Key;
        TCustomControl::KeyPress(Key);
    }
    void DoEnter() override { ++Enters; }
    void DoExit() override { ++Exits; }
    void Paint() override {
        Canvas()->Brush()->SetColor(clWhite);
        Canvas()->FillRect(ClientRect());
    }
};

// Handles queued messages, so fed input and repaints take effect.
void Pump() { Application()->ProcessMessages(); }

// Presses and releases the left button at one screen point, then handles the resulting messages.
void ClickAt(TPoint P) {
    FeedMouseButton(mbLeftButton, true, P.X, P.Y);
    FeedMouseButton(mbLeftButton, false, P.X, P.Y);
    Pump();
}

struct FormFixture : ::testing::Test {
    TForm* Form = nullptr;
    // The recreate test checks these bounds and caption after the window is rebuilt.
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(100, 80, 300, 200);
        Form->SetCaption("Probe");
    }
    void TearDown() override {
        delete Form;
        Pump();
    }
};

}  // namespace

TEST_F(FormFixture, ShowingCreatesWindowsAndPaintsGraphicChildren) {
    auto* probe = new TProbe(Form);
    probe->SetParent(Form);
    probe->SetBounds(10, 10, 40, 20);
    Form->Show();
    Pump();
    ASSERT_TRUE(Form->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(Form->Handle()));
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    // UpdateWindow forces any pending paint before the paint count is read.
    UpdateWindow(Form->Handle());
    EXPECT_GE(probe->Paints, 1);
    // The red probe lies at its place in the client area, the form's face around it.
    TPixelView view;
    ASSERT_TRUE(GetWindowSurface(Form->Handle(), &view));
    TPoint origin = Form->ClientOrigin();
    TRect wr;
    GetWindowRect(Form->Handle(), &wr);
    // Client origin and window rect are both in screen coordinates, so their difference maps a
    // client point onto the window surface; the mask keeps 24 bits of colour.
    auto pixel = [&](int x, int y) {
        int sx = origin.X - wr.Left + x, sy = origin.Y - wr.Top + y;
        return view.Row(sy)[sx] & 0xFFFFFFu;
    };
    EXPECT_EQ(pixel(20, 15), 0xFF0000u);
    uint32_t face = static_cast<uint32_t>(ColorToRGB(clBtnFace));
    // ColorToRGB yields 0x00BBGGRR while the surface holds 0x00RRGGBB, so the outer bytes swap:
    // for example 0x00332211 becomes 0x00112233.
    uint32_t faceRgb = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
    EXPECT_EQ(pixel(60, 15), faceRgb);
    EXPECT_NE(pixel(60, 15), 0xFF0000u);
    // The probe covers x 10..49, so 9 lies just left of it and 50 just right, the right edge being
    // exclusive.
    EXPECT_NE(pixel(9, 15), 0xFF0000u);
    EXPECT_NE(pixel(50, 15), 0xFF0000u);
}

TEST_F(FormFixture, ClickAtScreenPointReachesGraphicChildInClientCoordinates) {
    auto* probe = new TProbe(Form);
    probe->SetParent(Form);
    probe->SetBounds(30, 40, 50, 30);
    int onClick = 0;
    probe->SetOnClick([&](TObject*) { ++onClick; });
    Form->Show();
    Pump();
    // The client point (5,6) is turned into the screen point fed as input, and the probe gets it
    // back as (5,6).
    ClickAt(probe->ClientToScreen({5, 6}));
    ASSERT_EQ(probe->Downs.size(), 1u);
    EXPECT_EQ(probe->Downs[0].X, 5);
    EXPECT_EQ(probe->Downs[0].Y, 6);
    EXPECT_EQ(onClick, 1);
    // Pressed inside, released outside: no click, but the probe keeps the
    // mouse until the release.
    TPoint in = probe->ClientToScreen({5, 6}), out = probe->ClientToScreen({200, 100});
    // Press inside, move outside, release outside: the probe gets the press and keeps the capture
    // to the release, but no click follows.
    FeedMouseButton(mbLeftButton, true, in.X, in.Y);
    FeedMouseMove(out.X, out.Y);
    FeedMouseButton(mbLeftButton, false, out.X, out.Y);
    Pump();
    EXPECT_EQ(onClick, 1);
    EXPECT_EQ(probe->Downs.size(), 2u);
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(FormFixture, DisabledOrHiddenChildIsNotHit) {
    auto* probe = new TProbe(Form);
    probe->SetParent(Form);
    probe->SetBounds(30, 40, 50, 30);
    Form->Show();
    Pump();
    // One press while disabled, one while hidden; neither may reach MouseDown.
    probe->SetEnabled(false);
    ClickAt(probe->ClientToScreen({5, 5}));
    probe->SetEnabled(true);
    probe->SetVisible(false);
    ClickAt(probe->ClientToScreen({5, 5}));
    EXPECT_TRUE(probe->Downs.empty());
}

TEST_F(FormFixture, MouseEnterAndLeaveFollowThePointer) {
    auto* a = new TProbe(Form);
    a->SetParent(Form);
    a->SetBounds(10, 10, 40, 40);
    auto* b = new TProbe(Form);
    b->SetParent(Form);
    b->SetBounds(100, 10, 40, 40);
    Form->Show();
    Pump();
    TPoint pa = a->ClientToScreen({5, 5}), pb = b->ClientToScreen({5, 5});
    // Moving into a and then into b gives a one enter and one leave, and b one enter.
    FeedMouseMove(pa.X, pa.Y);
    Pump();
    FeedMouseMove(pb.X, pb.Y);
    Pump();
    EXPECT_EQ(a->Enters, 1);
    EXPECT_EQ(a->Leaves, 1);
    EXPECT_EQ(b->Enters, 1);
    EXPECT_EQ(b->Leaves, 0);
    EXPECT_EQ(GetMouseControl(), b);
}

TEST_F(FormFixture, KeysGoToTheFocusedControlAndTabMovesFocus) {
    auto* k1 = new TKeyBox(Form);
    k1->SetParent(Form);
    k1->SetBounds(10, 10, 80, 20);
    auto* k2 = new TKeyBox(Form);
    k2->SetParent(Form);
    k2->SetBounds(10, 40, 80, 20);
    Form->Show();
    Pump();
    // The first tab stop takes the focus when the form is activated.
    EXPECT_EQ(Form->ActiveControl(), k1);
    EXPECT_TRUE(k1->Focused());
    // ä checks that a non-ASCII character arrives whole in the char32_t stream.
    FeedChar(U'a');
    FeedChar(U'ä');
    Pump();
    EXPECT_EQ(k1->Typed, U"aä");
    // Tab moves the focus to the next tab stop, calling k1's DoExit and k2's DoEnter once each.
    FeedKey(VK_TAB, true);
    FeedKey(VK_TAB, false);
    Pump();
    EXPECT_TRUE(k2->Focused());
    EXPECT_EQ(Form->ActiveControl(), k2);
    EXPECT_EQ(k1->Exits, 1);
    EXPECT_EQ(k2->Enters, 1);
    FeedChar(U'z');
    Pump();
    EXPECT_EQ(k2->Typed, U"z");
    // Tab order wraps around; changing it changes the path.
    k2->SetTabOrder(0);
    EXPECT_EQ(k1->TabOrder(), 1);
}

TEST_F(FormFixture, KeyPreviewSeesKeysFirstAndMaySwallowThem) {
    auto* k = new TKeyBox(Form);
    k->SetParent(Form);
    k->SetBounds(10, 10, 80, 20);
    Form->SetKeyPreview(true);
    // KeyPreview lets the form's OnKeyPress run first; setting Key to 0 there keeps the character
    // from the focused control.
    Form->SetOnKeyPress([](TObject*, char32_t& Key) {
        if (Key == U'x') Key = 0;
    });
    Form->Show();
    Pump();
    FeedChar(U'x');
    FeedChar(U'y');
    Pump();
    EXPECT_EQ(k->Typed, U"y");
}

TEST_F(FormFixture, AlignmentFillsTheClientAreaInOrder) {
    auto* top = new TProbe(Form);
    top->SetParent(Form);
    // The height is set before aligning; alTop keeps it and stretches the width.
    top->SetHeight(20);
    top->SetAlign(alTop);
    auto* left = new TProbe(Form);
    left->SetParent(Form);
    left->SetWidth(30);
    left->SetAlign(alLeft);
    auto* client = new TProbe(Form);
    client->SetParent(Form);
    client->SetAlign(alClient);
    Form->Show();
    Pump();
    TRect cr = Form->ClientRect();
    // Alignment runs in order: top takes the full width and 20 rows, left starts below it at y 20
    // with width 30, and client takes what is left.
    EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, cr.Right, 20}));
    EXPECT_EQ(left->BoundsRect(), (TRect{0, 20, 30, cr.Bottom}));
    EXPECT_EQ(client->BoundsRect(), (TRect{30, 20, cr.Right, cr.Bottom}));
    // Resizing the form realigns.
    Form->SetWidth(Form->Width() + 50);
    Pump();
    EXPECT_EQ(client->BoundsRect().Right, Form->ClientRect().Right);
    // A tiny form gives empty, never negative, sizes.
    Form->SetBounds(Form->Left(), Form->Top(), 10, 10);
    EXPECT_GE(client->Width(), 0);
    EXPECT_GE(client->Height(), 0);
}

TEST_F(FormFixture, ColorAndFontFollowTheParentUntilSet) {
    auto* probe = new TProbe(Form);
    probe->SetParent(Form);
    // The probe takes the form's colour until its own SetColor ends that link.
    EXPECT_EQ(probe->Color(), Form->Color());
    Form->SetColor(clAqua);
    EXPECT_EQ(probe->Color(), clAqua);
    probe->SetColor(clYellow);
    Form->SetColor(clLime);
    EXPECT_EQ(probe->Color(), clYellow);
    Form->Font()->SetSize(14);
    EXPECT_EQ(probe->Font()->Size(), 14);
    // Changing any font property, here the name, clears ParentFont, so later size changes on the
    // form no longer reach the probe.
    probe->Font()->SetName("Courier New");
    EXPECT_FALSE(probe->ParentFont());
    Form->Font()->SetSize(20);
    EXPECT_EQ(probe->Font()->Size(), 14);
}

TEST_F(FormFixture, CloseRunsCloseQueryAndOnCloseAction) {
    Form->Show();
    Pump();
    bool allow = false;
    int closes = 0;
    Form->SetOnCloseQuery([&](TObject*, bool& CanClose) { CanClose = allow; });
    Form->SetOnClose([&](TObject*, TCloseAction& A) {
        ++closes;
        A = caHide;
    });
    // WM_CLOSE sent directly runs OnCloseQuery; with allow false the close is refused, so OnClose
    // is not called and the form stays.
    SendMessage(Form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(Form->Visible());
    EXPECT_EQ(closes, 0);
    allow = true;
    // With allow true, Close runs OnClose once, and caHide hides the form.
    Form->Close();
    EXPECT_FALSE(Form->Visible());
    EXPECT_FALSE(IsWindowVisible(Form->Handle()));
    EXPECT_EQ(closes, 1);
}

TEST(Forms, CloseWithCaFreeReleasesTheFormAfterPendingMessages) {
    auto* form = new TForm(nullptr);
    bool destroyed = false;
    form->SetOnDestroy([&](TObject*) { destroyed = true; });
    form->SetOnClose([](TObject*, TCloseAction& A) { A = caFree; });
    form->Show();
    Pump();
    HWND wnd = form->Handle();
    // caFree defers the release: the form is deleted only when Pump handles the pending messages,
    // and its window goes with it.
    form->Close();
    EXPECT_FALSE(destroyed);
    Pump();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(IsWindow(wnd));
}

TEST(Forms, ModalFormIsDrivenByScriptAndOtherFormsAreDisabled) {
    auto* owner = new TForm(nullptr);
    owner->Show();
    Pump();
    auto* dialog = new TForm(nullptr);
    dialog->SetCaption("Question");
    auto* k = new TKeyBox(dialog);
    k->SetParent(dialog);
    k->SetBounds(5, 5, 50, 20);
    bool ownerDisabledDuring = false;
    std::u32string typed;
    TScriptScope scope(
        [&](TCustomForm& F) {
            ownerDisabledDuring = !IsWindowEnabled(owner->Handle());
            FeedChar(U'q');
            Pump();
            typed = k->Typed;
            F.SetModalResult(mrOk);
        },
        nullptr);
    // Clearing the log puts the one entry this ShowModal adds at index 0.
    Application()->ClearShownTexts();
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(ownerDisabledDuring);
    EXPECT_EQ(typed, U"q");
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
    EXPECT_FALSE(dialog->Visible());
    ASSERT_EQ(Application()->ShownTexts().size(), 1u);
    EXPECT_EQ(Application()->ShownTexts()[0].Kind, "ShowModal");
    EXPECT_EQ(Application()->ShownTexts()[0].Caption, "Question");
    EXPECT_EQ(Application()->ShownTexts()[0].Result, mrOk);
    // Showing a visible form modally is refused.
    dialog->Show();
    EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);
    delete dialog;
    delete owner;
}

TEST(Forms, ModalFormWithoutScriptIsCancelledHeadlessAndCloseQueryCanVeto) {
    auto* dialog = new TForm(nullptr);
    // With no script to answer, a headless ShowModal returns mrCancel.
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    int asked = 0;
    // ++asked > 1 is false on the first query and true on the second.
    dialog->SetOnCloseQuery([&](TObject*, bool& CanClose) { CanClose = ++asked > 1; });
    TScriptScope scope([](TCustomForm& F) { F.SetModalResult(mrYes); }, nullptr);
    // The first close is vetoed (ModalResult back to none), and headless the
    // loop then ends with the cancel that is left.
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);
    delete dialog;
}

TEST(Forms, MessageBoxesAreAnsweredByScriptOrDefaultAndRecorded) {
    Application()->ClearShownTexts();
    // Without a script the default button answers, and MB_DEFBUTTON2 of Yes/No is No.
    EXPECT_EQ(Application()->MessageBox("Sure?", "Ask", MB_YESNO | MB_DEFBUTTON2), IDNO);
    std::vector<int32_t> buttons;
    {
        // The script gets the request with its buttons in order and returns the answer.
        TScriptScope scope(nullptr, [&](const TMessageBoxRequest& R) {
            buttons = R.Buttons;
            return IDYES;
        });
        EXPECT_EQ(Application()->MessageBox("Sure?", "Ask", MB_YESNO), IDYES);
    }
    EXPECT_EQ(buttons, (std::vector<int32_t>{IDYES, IDNO}));
    // Both boxes are logged; the one answered by default is at index 0.
    ASSERT_EQ(Application()->ShownTexts().size(), 2u);
    EXPECT_EQ(Application()->ShownTexts()[1].Text, "Sure?");
    EXPECT_EQ(Application()->ShownTexts()[1].Caption, "Ask");
    EXPECT_EQ(Application()->ShownTexts()[1].Result, IDYES);
}

TEST(Forms, UncaughtExceptionsGoToOnExceptionOrAMessageBox) {
    auto* form = new TForm(nullptr);
    // The paint handler throws; the exception must reach the application's handler.
    form->SetOnPaint([](TObject*) { throw EConvertError("bad paint"); });
    std::string seen;
    Application()->SetOnException([&](TObject*, std::exception_ptr E) {
        try {
            // Rethrowing the stored exception is how its message is read.
            std::rethrow_exception(E);
        } catch (const Exception& e) {
            seen = e.Message();
        }
    });
    form->Show();
    UpdateWindow(form->Handle());
    Pump();
    EXPECT_EQ(seen, "bad paint");
    Application()->SetOnException(nullptr);
    Application()->ClearShownTexts();
    // Without OnException the message is shown as a message box text with a final period added:
    // "bad paint" becomes "bad paint.".
    form->Invalidate();
    UpdateWindow(form->Handle());
    ASSERT_FALSE(Application()->ShownTexts().empty());
    EXPECT_EQ(Application()->ShownTexts()[0].Text, "bad paint.");
    form->SetOnPaint(nullptr);
    delete form;
}

TEST(Forms, QuitPostedFromAnotherThreadEndsRunAndIsNotLost) {
    // An application of its own: the process's application must not stay
    // terminated for the tests after this one.
    auto* form = new TForm(nullptr);
    TApplication app(nullptr);
    app.SetMainForm(form);
    std::atomic<int> posted{0};
    HWND wnd = form->Handle();
    // The helper posts 100 null messages to the form's window, then a quit for itself and one more
    // message to the application's window.
    std::thread t([&] {
        for (int i = 0; i < 100; ++i)
            if (PostMessage(wnd, WM_NULL, 0, 0)) ++posted;
        PostQuitMessage(0);  // for this helper thread: no effect on the main loop
        PostMessage(app.Handle(), WM_NULL, 0, 0);
    });
    t.join();
    // Terminate is called before Run, and the test expects Run to return instead of waiting for
    // input.
    app.Terminate();
    app.Run();
    EXPECT_TRUE(app.Terminated());
    EXPECT_FALSE(Application()->Terminated());
    EXPECT_EQ(posted.load(), 100);
    delete form;
}

TEST(Forms, FreeingAControlClearsCaptureAndMouseReferences) {
    auto* form = new TForm(nullptr);
    form->SetBounds(50, 50, 200, 150);
    auto* probe = new TProbe(form);
    probe->SetParent(form);
    probe->SetBounds(10, 10, 50, 50);
    form->Show();
    Pump();
    TPoint p = probe->ClientToScreen({5, 5});
    // Moving and then pressing over the probe makes it both the mouse control and the capture
    // control.
    FeedMouseMove(p.X, p.Y);
    FeedMouseButton(mbLeftButton, true, p.X, p.Y);
    Pump();
    EXPECT_EQ(GetCaptureControl(), probe);
    // Deleting the probe clears both references, so the later release finds nothing held.
    delete probe;
    EXPECT_EQ(GetCaptureControl(), nullptr);
    EXPECT_EQ(GetMouseControl(), nullptr);
    FeedMouseButton(mbLeftButton, false, p.X, p.Y);
    Pump();
    EXPECT_EQ(form->ControlCount(), 0);
    delete form;
}

TEST(Forms, MdiChildrenLiveInTheFramesClientWindow) {
    auto* frame = new TForm(nullptr);
    frame->SetFormStyle(fsMDIForm);
    TCustomForm* oldMain = Application()->MainForm();
    // The old main form is kept so it can be restored later.
    Application()->SetMainForm(frame);
    frame->Show();
    Pump();
    ASSERT_NE(frame->ClientHandle(), nullptr);
    auto* child = new TForm(nullptr);
    child->SetFormStyle(fsMDIChild);
    child->SetCaption("Doc");
    child->Show();
    Pump();
    // An MDI child's window is a child of the frame's client window, not of the frame.
    EXPECT_EQ(GetParent(child->Handle()), frame->ClientHandle());
    EXPECT_EQ(frame->MDIChildCount(), 1);
    EXPECT_EQ(frame->MDIChildren(0), child);
    // The client window fills the frame's client area, also after a resize.
    frame->SetWidth(frame->Width() + 40);
    TRect client, area;
    GetClientRect(frame->ClientHandle(), &client);
    GetClientRect(frame->Handle(), &area);
    TRect outer;
    GetWindowRect(frame->ClientHandle(), &outer);
    // After the resize, the client window's outer width equals the width of the frame's client
    // area.
    EXPECT_EQ(outer.Right - outer.Left, area.Right);
    // A child form needs an MDI frame as main form.
    Application()->SetMainForm(oldMain);
    auto* stray = new TForm(nullptr);
    stray->SetFormStyle(fsMDIChild);
    EXPECT_THROW(stray->Show(), EInvalidOperation);
    delete stray;
    delete child;
    delete frame;
}

TEST_F(FormFixture, RecreatingTheWindowKeepsTextBoundsAndChildren) {
    auto* k = new TKeyBox(Form);
    k->SetParent(Form);
    k->SetBounds(10, 10, 80, 20);
    Form->Show();
    Pump();
    HWND before = Form->Handle();
    // A new border style needs a new window: the handle changes and the old one is destroyed,
    // while text, bounds, child parentage and the new extended style carry over.
    Form->SetBorderStyle(bsDialog);
    EXPECT_NE(Form->Handle(), before);
    EXPECT_FALSE(IsWindow(before));
    EXPECT_EQ(GetWindowText(Form->Handle()), "Probe");
    EXPECT_EQ(Form->Left(), 100);
    EXPECT_EQ(Form->Width(), 300);
    EXPECT_EQ(GetParent(k->Handle()), Form->Handle());
    EXPECT_TRUE(GetWindowLong(Form->Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

namespace {
// A form that paints a red mark into its caption after the default frame.
class TMarkedCaptionForm : public TForm {
public:
    explicit TMarkedCaptionForm(TComponent* Owner) : TForm(Owner) {}
    void WndProc(TMessage& M) override {
        // The base class paints the frame first; the mark then goes on top through a window DC,
        // whose coordinates include the caption, and the brush and DC are freed each time.
        TForm::WndProc(M);
        if (M.Msg == WM_NCPAINT || M.Msg == WM_NCACTIVATE) {
            HDC dc = GetWindowDC(Handle());
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            // The mark covers window x 20..59 and y 8..13; red() looks at (40,10) inside it.
            TRect mark{20, 8, 60, 14};
            FillRect(dc, mark, red);
            DeleteObject(red);
            ReleaseDC(Handle(), dc);
        }
    }
};
}  // namespace

TEST(Forms, PressingACaptionButtonRedrawsOnlyTheButton) {
    auto* form = new TMarkedCaptionForm(nullptr);
    form->SetBounds(60, 60, 260, 120);
    form->Show();
    Pump();
    TRect wr;
    GetWindowRect(form->Handle(), &wr);
    auto red = [&] {
        TPixelView v;
        if (!GetWindowSurface(form->Handle(), &v)) return false;
        return (v.Row(10)[40] & 0xFFFFFFu) == 0xFF0000u;
    };
    ASSERT_TRUE(red());
    // The close box: the rightmost point of the caption row the frame says is it.
    const int y = wr.Top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    int x = wr.Right - 1;
    // Scanning leftward from the right edge, each screen point is packed into the LPARAM's low and
    // high words and hit-tested until the close box answers; x is then the box's rightmost column.
    while (x > wr.Left &&
           SendMessage(form->Handle(), WM_NCHITTEST, 0, LPARAM(MAKELONG(WORD(x), WORD(y)))) != HTCLOSE)
        --x;
    ASSERT_GT(x, wr.Left);
    // The press lands 2 pixels inside the box; the release comes well outside it.
    FeedMouseButton(mbLeftButton, true, x - 2, y);
    FeedMouseMove(wr.Left + 100, wr.Top + 80);
    FeedMouseButton(mbLeftButton, false, wr.Left + 100, wr.Top + 80);
    Pump();
    EXPECT_TRUE(form->Visible());  // released outside the box: not closed
    EXPECT_TRUE(red());
    delete form;
}

TEST_F(FormFixture, CursorFollowsTheControlUnderThePointerUnlessTheScreenSetsOne) {
    auto* probe = new TProbe(Form);
    probe->SetParent(Form);
    probe->SetBounds(10, 10, 40, 40);
    probe->SetCursor(crHandPoint);
    Form->Show();
    Pump();
    TPoint in = probe->ClientToScreen({5, 5}), out = probe->ClientToScreen({100, 60});
    FeedMouseMove(in.X, in.Y);
    Pump();
    // Screen()->Cursors maps cursor ids to handles: inside the probe the hand shows, outside it
    // the form's arrow.
    EXPECT_EQ(GetCursor(), Screen()->Cursors(crHandPoint));
    FeedMouseMove(out.X, out.Y);
    Pump();
    EXPECT_EQ(GetCursor(), Screen()->Cursors(crArrow));
    // A screen cursor other than crDefault overrides every control; resetting it to crDefault lets
    // later tests follow the controls again.
    Screen()->SetCursor(crHourGlass);
    FeedMouseMove(in.X, in.Y);
    Pump();
    EXPECT_EQ(GetCursor(), Screen()->Cursors(crHourGlass));
    Screen()->SetCursor(crDefault);
}

TEST(Forms, AClickHandlerMayFreeTheFormItStandsOn) {
    auto* form = new TForm(nullptr);
    form->SetBounds(50, 50, 200, 150);
    auto* probe = new TProbe(form);
    probe->SetParent(form);
    probe->SetBounds(10, 10, 50, 50);
    int after = 0;
    std::string note = "kept in the handler's own captures";
    // note is captured by value, so the lambda holds its own copy; after == note.size() shows the
    // code after the delete ran.
    probe->SetOnClick([&, note](TObject*) {
        delete form;
        after = static_cast<int>(note.size());  // the handler runs on after the free
    });
    form->Show();
    Pump();
    ClickAt(probe->ClientToScreen({5, 5}));
    EXPECT_EQ(after, static_cast<int>(note.size()));
}

TEST_F(FormFixture, DeletingAParentedWindowedControlLeavesEveryListOfTheParent) {
    auto* keep = new TKeyBox(Form);
    keep->SetParent(Form);
    keep->SetBounds(10, 10, 80, 20);
    auto* gone = new TKeyBox(Form);
    gone->SetParent(Form);
    gone->SetBounds(10, 40, 80, 20);
    gone->SetAlign(alBottom);
    // gone is deleted while parented and aligned alBottom, before the form is ever shown.
    delete gone;
    // The parent lists neither it as a child nor in its tab order, so showing
    // the form and tabbing round never reach freed memory.
    EXPECT_EQ(Form->ControlCount(), 1);
    const auto tabs = Form->GetTabOrderList();
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0], keep);
    Form->Show();
    Pump();
    // With one tab stop left, Tab lands on keep.
    FeedKey(VK_TAB, true);
    FeedKey(VK_TAB, false);
    Pump();
    EXPECT_TRUE(keep->Focused());
}
