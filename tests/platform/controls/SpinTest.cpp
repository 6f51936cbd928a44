// The spin button and the spin edit through real input: arrows clicked and
// held on the virtual clock, keys, the value's bounds, the character
// filter, the arrows' layout and the edit's formatting rectangle.
#include <gtest/gtest.h>

#include <string>

#include "Clock.h"
#include "ControlTestSupport.h"
#include "ExtCtrls.h"
#include "Filer.h"
#include "Forms.h"
#include "Spin.h"

using namespace vcl;
using namespace controltest;

namespace {

// Records the formatting rectangle the spin edit hands its edit window.
class TWatchedSpinEdit : public TSpinEdit {
public:
    explicit TWatchedSpinEdit(TComponent* AOwner) : TSpinEdit(AOwner) {}
    void WndProc(TMessage& Message) override {
        if (Message.Msg == EM_SETRECTNP) {
            EditRect = *reinterpret_cast<const TRect*>(Message.LParam);
            ++RectsSet;
        }
        TSpinEdit::WndProc(Message);
    }
    TRect EditRect;
    int RectsSet = 0;
};

class SpinTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::UseVirtualTime(true);
        Form = new TForm(nullptr);
        Form->SetBounds(40, 40, 300, 200);
        Edit = new TWatchedSpinEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(20, 20, 80, 24);
        Other = new TEdit(Form);
        Other->SetParent(Form);
        Other->SetBounds(20, 80, 80, 21);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        delete Form;
        Pump();
        Clock::UseVirtualTime(false);
    }
    static void Wait(uint64_t Ms) {
        for (uint64_t i = 0; i < Ms; ++i) {
            Clock::Advance(1000000ull);
            Pump();
        }
    }
    // The middle of the up or down arrow, in the spin button's coordinates.
    TPoint ArrowPoint(bool Up) const {
        TSpinButton* b = Edit->Button();
        TSpeedButton* a = Up ? b->UpButton() : b->DownButton();
        return TPoint{a->Left() + a->Width() / 2, a->Top() + a->Height() / 2};
    }
    TForm* Form = nullptr;
    TWatchedSpinEdit* Edit = nullptr;
    TEdit* Other = nullptr;
};

}  // namespace

TEST_F(SpinTest, ArrowsStepAndRepeatWhileHeld) {
    Edit->SetIncrement(2);
    ClickAt(Edit->Button(), ArrowPoint(true));
    EXPECT_EQ(Edit->Value(), 2);
    EXPECT_TRUE(Edit->Focused());  // the press focused the edit
    ClickAt(Edit->Button(), ArrowPoint(false));
    EXPECT_EQ(Edit->Value(), 0);
    // Held: the first repeat after 400 ms, then one every 100 ms.
    MouseAt(Edit->Button(), ArrowPoint(true), true);
    Wait(399);
    EXPECT_EQ(Edit->Value(), 0);
    Wait(1);
    EXPECT_EQ(Edit->Value(), 2);
    Wait(300);
    EXPECT_EQ(Edit->Value(), 8);
    MouseAt(Edit->Button(), ArrowPoint(true), false);  // the release clicks too
    EXPECT_EQ(Edit->Value(), 10);
    Wait(500);
    EXPECT_EQ(Edit->Value(), 10);
}

TEST_F(SpinTest, KeysBoundsAndTheCharacterFilter) {
    Edit->SetMinValue(-3);
    Edit->SetMaxValue(3);
    Edit->SetFocus();
    Pump();
    for (int i = 0; i < 5; ++i) PressKey(VK_UP);
    EXPECT_EQ(Edit->Value(), 3);
    for (int i = 0; i < 9; ++i) PressKey(VK_DOWN);
    EXPECT_EQ(Edit->Value(), -3);
    Edit->SetValue(100);
    EXPECT_EQ(Edit->Text(), "3");
    // Letters are refused; digits and signs are taken.
    Edit->SelectAll();
    TypeChars(U"x7y");
    EXPECT_EQ(Edit->Text(), "7");
    // Out of range text is put right when the focus leaves.
    Other->SetFocus();
    Pump();
    EXPECT_EQ(Edit->Text(), "3");
    // Text that is no number reads as MinValue.
    Edit->SetTextProp("-");
    EXPECT_EQ(Edit->Value(), -3);
    // Equal bounds: no bounds at all.
    Edit->SetMinValue(0);
    Edit->SetMaxValue(0);
    Edit->SetValue(-1000);
    EXPECT_EQ(Edit->Value(), -1000);
    Edit->SetValue(INT32_MAX);
    Edit->UpClick(nullptr);
    EXPECT_EQ(Edit->Value(), INT32_MAX);  // no wrap-around
}

TEST_F(SpinTest, EditorDisabledOrReadOnly) {
    Edit->SetEditorEnabled(false);
    Edit->SetFocus();
    Pump();
    TypeChars(U"5");
    EXPECT_EQ(Edit->Text(), "0");
    PressKey(VK_UP);
    EXPECT_EQ(Edit->Value(), 1);  // the arrows still work
    Edit->SetReadOnly(true);
    PressKey(VK_UP);
    ClickAt(Edit->Button(), ArrowPoint(true));
    EXPECT_EQ(Edit->Value(), 1);
}

TEST_F(SpinTest, ButtonLayoutAndFormattingRectangle) {
    TSpinButton* b = Edit->Button();
    // Inside the right edge: width 15, five pixels short of the bottom.
    EXPECT_EQ(b->Left(), Edit->Width() - 15 - 5);
    EXPECT_EQ(b->Height(), Edit->Height() - 5);
    EXPECT_EQ(b->UpButton()->Height(), b->Height() / 2);
    EXPECT_EQ(b->DownButton()->Top(), b->UpButton()->Height() - 1);
    EXPECT_EQ(b->DownButton()->Top() + b->DownButton()->Height(), b->Height());
    ASSERT_GT(Edit->RectsSet, 0);
    EXPECT_EQ(Edit->EditRect, TRect(0, 0, Edit->ClientWidth() - 15 - 2, Edit->ClientHeight() + 1));
    // A spin button is at least 15 wide.
    TSpinButton s(nullptr);
    s.SetBounds(0, 0, 5, 30);
    EXPECT_EQ(s.Width(), 15);
    EXPECT_EQ(s.UpButton()->Height(), 15);
    EXPECT_EQ(s.DownButton()->Top(), 14);
    EXPECT_EQ(s.DownButton()->Height(), 16);
    // Too low for its font: it grows.
    Edit->SetHeight(6);
    Pump();
    EXPECT_EQ(Edit->Height(), EditMinHeight(Edit->Font()));
}

TEST_F(SpinTest, SpinButtonKeysAndFocusedArrow) {
    auto* b = new TSpinButton(Form);
    b->SetParent(Form);
    b->SetBounds(150, 20, 20, 30);
    b->SetTabStop(true);
    int up = 0, down = 0;
    b->SetOnUpClick([&](TObject*) { ++up; });
    b->SetOnDownClick([&](TObject*) { ++down; });
    Pump();
    ClickAt(b, {10, 22});  // the lower arrow takes the focus mark
    EXPECT_EQ(down, 1);
    EXPECT_TRUE(b->Focused());
    EXPECT_EQ(b->FocusedButton(), b->DownButton());
    EXPECT_TRUE(b->DownButton()->FocusRect());
    PressKey(VK_SPACE);
    EXPECT_EQ(down, 2);
    PressKey(VK_UP);
    EXPECT_EQ(up, 1);
    EXPECT_EQ(b->FocusedButton(), b->UpButton());
    PressKey(VK_SPACE);
    EXPECT_EQ(up, 2);
    Other->SetFocus();
    Pump();
    EXPECT_FALSE(b->UpButton()->FocusRect());
}

TEST_F(SpinTest, FormFileRoundTrip) {
    RegisterClass(TSpinEdit::StaticClass());
    RegisterClass(TSpinButton::StaticClass());
    RegisterClass(TEdit::StaticClass());
    auto* e = new TSpinEdit(Form);
    e->SetParent(Form);
    e->SetName("Year");
    e->SetMinValue(1980);
    e->SetMaxValue(2010);
    e->SetValue(1999);
    e->SetIncrement(5);
    e->SetEditorEnabled(false);
    const std::string text = ComponentToString(Form);
    EXPECT_EQ(text.find("TSpinButton"), std::string::npos);  // the arrows are the edit's own
    TForm back(nullptr);
    StringToComponent(text, &back);
    auto* e2 = dynamic_cast<TSpinEdit*>(back.FindComponent("Year"));
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(e2->MinValue(), 1980);
    EXPECT_EQ(e2->MaxValue(), 2010);
    EXPECT_EQ(e2->Value(), 1999);
    EXPECT_EQ(e2->Increment(), 5);
    EXPECT_FALSE(e2->EditorEnabled());
}
