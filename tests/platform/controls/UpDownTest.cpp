// The up-down control through real input: clicks, holding an arrow on the
// virtual clock (the repeats and their acceleration), the range with and
// without Wrap, OnChanging's veto, the associated edit and the UDM_*
// messages.
#include <gtest/gtest.h>

#include <string>

#include "Clock.h"
#include "ComCtrls.h"
#include "ControlTestSupport.h"
#include "Filer.h"
#include "Forms.h"
#include "StdCtrls.h"

using namespace vcl;
using namespace controltest;

namespace {

// The virtual clock is switched on before anything is created, so the repeat timers run on it.
// Associating the edit moves the up-down to the edit's right edge and narrows the edit, as the
// first test checks.
class UpDownTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::UseVirtualTime(true);
        Form = new TForm(nullptr);
        Form->SetBounds(40, 40, 300, 200);
        Edit = new TEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(20, 20, 100, 22);
        Ud = new TUpDown(Form);
        Ud->SetParent(Form);
        Ud->SetAssociate(Edit);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        delete Form;
        Pump();
        Clock::UseVirtualTime(false);
    }
    // The clock advances one step per requested millisecond with a pump after each step, so every
    // timer falling due within the wait fires in its own pass.
    static void Wait(uint64_t Ms) {
        for (uint64_t i = 0; i < Ms; ++i) {
            Clock::Advance(1000000ull);
            Pump();
        }
    }
    // These points lie three pixels inside the top and bottom edges, centred across, so they land
    // on the up and down arrows.
    TPoint Up() const { return {Ud->Width() / 2, 3}; }
    TPoint Down() const { return {Ud->Width() / 2, Ud->Height() - 3}; }
    TForm* Form = nullptr;
    TEdit* Edit = nullptr;
    TUpDown* Ud = nullptr;
};

}  // namespace

TEST_F(UpDownTest, SitsAtTheEditsRightEdgeAndShowsThePosition) {
    // The edit spans x = 20 to 120 and is 22 high. The up-down takes its rightmost Width pixels
    // over that full height.
    EXPECT_EQ(Ud->BoundsRect(), TRect(120 - Ud->Width(), 20, 120, 42));
    EXPECT_EQ(Edit->Width(), 100 - Ud->Width());
    EXPECT_EQ(Edit->Text(), "0");
    int clicks = 0;
    TUDBtnType last = btPrev;
    Ud->SetOnClick([&](TObject*, TUDBtnType B) {
        ++clicks;
        last = B;
    });
    ClickAt(Ud, Up());
    EXPECT_EQ(Ud->Position(), 1);
    EXPECT_EQ(last, btNext);
    // From 1, the first down click reaches Min 0. The second click leaves the position at 0 but
    // still fires OnClick, which makes 3 clicks.
    ClickAt(Ud, Down());
    ClickAt(Ud, Down());
    EXPECT_EQ(Ud->Position(), 0);  // the range stops at Min
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(last, btPrev);
    // Pressed look: the held arrow sunken.
    MouseAt(Ud, Up(), true);
    EXPECT_EQ(ScreenPixel(Ud, {0, 0}), Sys(COLOR_BTNSHADOW));
    MouseAt(Ud, Up(), false);
    EXPECT_EQ(ScreenPixel(Ud, {0, 0}), Sys(COLOR_3DLIGHT));
    Ud->SetMax(20000);
    Ud->SetPosition(12345);
    EXPECT_EQ(Edit->Text(), "12,345");
    Ud->SetThousands(false);
    EXPECT_EQ(Edit->Text(), "12345");
}

TEST_F(UpDownTest, HeldArrowRepeatsAndSpeedsUp) {
    Ud->SetMax(30000);
    // The press steps to 1 at once; the first repeat comes after 400 ms.
    MouseAt(Ud, Up(), true);
    EXPECT_EQ(Ud->Position(), 1);
    Wait(399);
    EXPECT_EQ(Ud->Position(), 1);
    Wait(1);
    EXPECT_EQ(Ud->Position(), 2);
    // Single steps every 100 ms up to 1.9 s; from 2 s on fives, from 5 s on
    // twenties.
    Wait(1600);
    // Traced from 400 ms, where the position is 2: single steps at 500 to 1900 add 15, and the
    // step at 2000 adds 5, giving 22.
    EXPECT_EQ(Ud->Position(), 2 + 15 + 5);
    Wait(3000);
    // From 2000 to 5000 ms: steps of five at 2100 to 4900 add 29 × 5, and the first twenty comes
    // at 5000, giving 187.
    EXPECT_EQ(Ud->Position(), 22 + 29 * 5 + 20);
    Wait(100);
    EXPECT_EQ(Ud->Position(), 187 + 20);
    // Off the arrow: the repeats pause.
    MoveTo(Ud, {100, 100});
    Wait(1000);
    EXPECT_EQ(Ud->Position(), 207);
    MouseAt(Ud, {100, 100}, false);
}

TEST_F(UpDownTest, WrapVetoAndMessages) {
    Ud->SetMin(-2);
    Ud->SetMax(2);
    Ud->SetPosition(2);
    // Without Wrap, stepping past Max keeps 2. With Wrap, Next from Max goes to Min and Prev from
    // Min goes to Max.
    Ud->Step(btNext);
    EXPECT_EQ(Ud->Position(), 2);
    Ud->SetWrap(true);
    Ud->Step(btNext);
    EXPECT_EQ(Ud->Position(), -2);
    Ud->Step(btPrev);
    EXPECT_EQ(Ud->Position(), 2);
    Ud->SetOnChanging([](TObject*, bool& Allow) { Allow = false; });
    Ud->Step(btPrev);
    EXPECT_EQ(Ud->Position(), 2);
    Ud->SetOnChanging(nullptr);
    // Out-of-range positions are brought into the range.
    Ud->SetPosition(99);
    EXPECT_EQ(Ud->Position(), 2);
    // The low word 50 becomes Max and the high word 10 becomes Min. The old position 2 is then
    // clamped up to 10.
    Ud->Perform(UDM_SETRANGE, 0, MAKELONG(50, 10));
    EXPECT_EQ(Ud->Min(), 10);
    EXPECT_EQ(Ud->Max(), 50);
    EXPECT_EQ(Ud->Position(), 10);
    // UDM_SETPOS returns the previous position, 10.
    EXPECT_EQ(Ud->Perform(UDM_SETPOS, 0, 30), 10);
    EXPECT_EQ(Ud->Perform(UDM_GETPOS, 0, 0), 30);
    EXPECT_EQ(Ud->Perform(UDM_GETRANGE, 0, 0), LRESULT(MAKELONG(50, 10)));
}

TEST_F(UpDownTest, FormFileRoundTrip) {
    RegisterClass(TUpDown::StaticClass());
    RegisterClass(TEdit::StaticClass());
    Edit->SetName("E");
    Ud->SetName("U");
    Ud->SetMin(-5);
    Ud->SetMax(500);
    Ud->SetPosition(42);
    Ud->SetWrap(true);
    Ud->SetOrientation(udHorizontal);
    const std::string text = ComponentToString(Form);
    TForm back(nullptr);
    StringToComponent(text, &back);
    auto* u = dynamic_cast<TUpDown*>(back.FindComponent("U"));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->Min(), -5);
    EXPECT_EQ(u->Max(), 500);
    EXPECT_EQ(u->Position(), 42);
    EXPECT_TRUE(u->Wrap());
    EXPECT_EQ(u->Orientation(), udHorizontal);
    // The associated edit is stored by name and reconnected to the loaded form's edit "E".
    EXPECT_EQ(u->Associate(), back.FindComponent("E"));
}
