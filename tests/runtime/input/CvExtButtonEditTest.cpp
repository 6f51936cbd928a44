// The extended button edit: the embedded buttons' layouts, ButtonWidth's
// limits, repeated clicks on the virtual clock, the focus moving into the
// edit on a press, and the form-file round trip.
#include <gtest/gtest.h>

#include <string>

#include "Clock.h"
#include "ControlTestSupport.h"
#include "CvExtButtonEdit.h"
#include "Filer.h"
#include "Forms.h"

using namespace vcl;
using namespace corvane;
using namespace controltest;

namespace {

class ExtButtonEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs timers on the virtual clock, so Wait can step time forward exactly and the counts
        // come out the same on every run.
        Clock::UseVirtualTime(true);
        Form = new TForm(nullptr);
        Form->SetBounds(40, 40, 320, 200);
        Edit = new TCvExtButtonEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(20, 20, 150, 21);
        Other = new TEdit(Form);
        Other->SetParent(Form);
        Other->SetBounds(20, 80, 100, 21);
        // The form is shown with Other present, so the button tests have a separate control that
        // can hold the focus.
        Form->Show();
        Pump();
    }
    void TearDown() override {
        delete Form;
        Pump();
        Clock::UseVirtualTime(false);
    }
    // Steps the clock forward Ms times, one millisecond each, and handles the messages after every
    // step.
    static void Wait(uint64_t Ms) {
        for (uint64_t i = 0; i < Ms; ++i) {
            Clock::Advance(1000000ull);
            Pump();
        }
    }
    TForm* Form = nullptr;
    TCvExtButtonEdit* Edit = nullptr;
    TEdit* Other = nullptr;
};

}  // namespace

TEST_F(ExtButtonEditTest, LayoutsOfOneOrTwoButtons) {
    TCvEditButton* b = Edit->EditButton();
    ASSERT_GE(Edit->Height(), 21);
    Edit->SetHeight(21);
    Pump();
    EXPECT_EQ(Edit->ButtonWidth(), 15);
    EXPECT_EQ(b->Width(), 15);
    // The button sits 5 pixels in from the right edge of the 150-wide edit, so its left is 150 -
    // 15 - 5 = 130.
    EXPECT_EQ(b->Left(), 150 - 15 - 5);
    EXPECT_FALSE(b->Button2()->Visible());
    // Stacked, on an edit 21 high: after the next size message the control
    // is 16 high, button 1 is 8 high, button 2 starts at 7 and is 9 high.
    Edit->SetTwoButtons(true);
    // Setting the height to 30 and then back to 21 makes sure a size message arrives, which
    // triggers the stacked layout.
    Edit->SetHeight(30);
    Edit->SetHeight(21);
    Pump();
    EXPECT_EQ(b->Height(), 16);
    EXPECT_EQ(b->Button1()->BoundsRect(), TRect(0, 0, 15, 8));
    // Button 2 starts at row 7 while button 1 ends at row 8, so the two overlap by one row.
    EXPECT_EQ(b->Button2()->BoundsRect(), TRect(0, 7, 15, 16));
    // Side by side: 30 wide, 0..15 and 16..29.
    Edit->SetHorizontal(true);
    Pump();
    EXPECT_EQ(b->Width(), 30);
    EXPECT_EQ(b->Button1()->BoundsRect(), TRect(0, 0, 16, b->Height()));
    EXPECT_EQ(b->Button2()->BoundsRect(), TRect(16, 0, 30, b->Height()));
    // With two buttons side by side, the pair is 30 wide, so its left is 150 - 30 - 5 = 115.
    EXPECT_EQ(b->Left(), 150 - 30 - 5);
    // ButtonWidth limits.
    struct TCase {
        int32_t Set, Expected;
    };
    // Only widths from 8 to 100 are accepted; 7 and then 101 leave the 15 that was there before.
    for (TCase c : {TCase{7, 15}, TCase{101, 15}, TCase{8, 8}, TCase{100, 100}}) {
        Edit->SetButtonWidth(c.Set);
        EXPECT_EQ(Edit->ButtonWidth(), c.Expected) << c.Set;
    }
}

TEST_F(ExtButtonEditTest, ButtonsClickRepeatAndFocusTheEdit) {
    Edit->SetTwoButtons(true);
    Edit->SetRepeatedButtons(true);
    Pump();
    int ones = 0, twos = 0;
    Edit->SetOnButton1Click([&](TObject*) { ++ones; });
    Edit->SetOnButton2Click([&](TObject*) { ++twos; });
    Other->SetFocus();
    Pump();
    TCvEditButton* b = Edit->EditButton();
    // Pressing a button moves the focus from Other into the edit.
    MouseAt(b->Button2(), {4, 4}, true);
    EXPECT_TRUE(Edit->Focused());  // the press moved the focus into the edit
    Wait(50);
    EXPECT_EQ(twos, 1);
    // After 550 ms of holding, three clicks have fired; the release adds a fourth.
    Wait(500);
    EXPECT_EQ(twos, 3);
    MouseAt(b->Button2(), {4, 4}, false);
    EXPECT_EQ(twos, 4);
    ClickAt(b->Button1(), {4, 4});
    EXPECT_EQ(ones, 1);
    // Without repeating only the release clicks.
    Edit->SetRepeatedButtons(false);
    // With repeating off, holding for a full second fires nothing, and only the release clicks.
    MouseAt(b->Button1(), {4, 4}, true);
    Wait(1000);
    MouseAt(b->Button1(), {4, 4}, false);
    EXPECT_EQ(ones, 2);
}

TEST_F(ExtButtonEditTest, FormFileRoundTrip) {
    RegisterClass(TCvExtButtonEdit::StaticClass());
    RegisterClass(TEdit::StaticClass());
    Edit->SetName("X");
    Edit->SetTwoButtons(true);
    Edit->SetHorizontal(true);
    Edit->SetButtonWidth(12);
    Edit->SetShowAlways(false);
    Edit->SetRepeatedButtons(true);
    const std::string text = ComponentToString(Form);
    // The embedded button is not written out as a component of its own.
    EXPECT_EQ(text.find("TCvEditButton"), std::string::npos);
    TForm back(nullptr);
    StringToComponent(text, &back);
    auto* e = dynamic_cast<TCvExtButtonEdit*>(back.FindComponent("X"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->TwoButtons());
    EXPECT_TRUE(e->Horizontal());
    EXPECT_EQ(e->ButtonWidth(), 12);
    EXPECT_FALSE(e->ShowAlways());
    EXPECT_TRUE(e->RepeatedButtons());
    // With ShowAlways off, the button reads back hidden, since the new edit does not have the
    // focus.
    EXPECT_FALSE(e->EditButton()->Visible());
}
