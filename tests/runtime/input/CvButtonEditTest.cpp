// The button edit: its button's place and width, the formatting rectangle
// it hands the edit, the minimum height, ShowAlways through real focus
// changes, the Return key and line breaks typed or pasted, the button's
// click, and the form-file round trip.
#include <gtest/gtest.h>

#include <string>

#include "Clipbrd.h"
#include "ControlTestSupport.h"
#include "CvButtonEdit.h"
#include "Filer.h"
#include "Forms.h"
#include "Spin.h"

using namespace vcl;
using namespace corvane;
using namespace controltest;

namespace {

// Records the formatting rectangles the edit is given.
class TWatchedButtonEdit : public TCvButtonEdit {
public:
    // Tests the button edit through real windows and focus changes. TWatchedButtonEdit catches
    // each EM_SETRECTNP message and keeps the formatting rectangle in Rect before the base class
    // handles it, so tests can check where the text may go. The fixture shows a form with a 150x24
    // button edit and a plain TEdit that can take the focus away. Narrow() is the rectangle
    // expected while the button shows, and Wide() the one expected while it is hidden. Keys, typed
    // characters and clicks are sent through the controltest helpers, and Pump runs the message
    // loop between steps.
    explicit TWatchedButtonEdit(TComponent* AOwner) : TCvButtonEdit(AOwner) {}
    void WndProc(TMessage& Message) override {
        // LParam points at the caller's rectangle, so it is copied before the base class sees the
        // message.
        if (Message.Msg == EM_SETRECTNP) Rect = *reinterpret_cast<const TRect*>(Message.LParam);
        TCvButtonEdit::WndProc(Message);
    }
    TRect Rect;
};

class ButtonEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(40, 40, 320, 200);
        Edit = new TWatchedButtonEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(20, 20, 150, 24);
        Other = new TEdit(Form);
        Other->SetParent(Form);
        Other->SetBounds(20, 80, 100, 21);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        delete Form;
        Pump();
    }
    // The text stops the button width plus 2 pixels short of the right edge and reaches one pixel
    // below the client height.
    TRect Narrow() const { return TRect(0, 0, Edit->ClientWidth() - Edit->ButtonWidth() - 2, Edit->ClientHeight() + 1); }
    TRect Wide() const { return TRect(0, 0, Edit->ClientWidth() - 2, Edit->ClientHeight() + 1); }
    TForm* Form = nullptr;
    TWatchedButtonEdit* Edit = nullptr;
    TEdit* Other = nullptr;
};

}  // namespace

TEST_F(ButtonEditTest, ButtonSitsInsideTheRightEdgeAndTheTextStopsShortOfIt) {
    EXPECT_EQ(Edit->ButtonWidth(), 20);
    EXPECT_TRUE(Edit->ShowAlways());
    EXPECT_FALSE(Edit->RepeatedButton());
    // With width 20, the button spans 125 to 145 across and 0 to 19 down: 5 pixels in from the
    // right and bottom edges.
    EXPECT_EQ(Edit->Button()->BoundsRect(), TRect(150 - 20 - 5, 0, 150 - 5, 24 - 5));
    EXPECT_EQ(Edit->Rect, Narrow());
    // A new width keeps the right edge.
    Edit->SetButtonWidth(30);
    // The right edge stays at 145, so a width of 30 starts at 115.
    EXPECT_EQ(Edit->Button()->Left(), 150 - 30 - 5);
    EXPECT_EQ(Edit->Button()->Width(), 30);
    // Widths below 0 or past the edit are ignored.
    for (int32_t bad : {-1, 151, 100000}) {
        Edit->SetButtonWidth(bad);
        EXPECT_EQ(Edit->ButtonWidth(), 30) << bad;
    }
    Edit->SetButtonWidth(0);
    EXPECT_EQ(Edit->ButtonWidth(), 0);
    // Too low for its font: it grows, and the button follows.
    Edit->SetButtonWidth(20);
    // A height of 5 is below what the font needs. The edit grows to GetMinHeight, and the button
    // stays 5 pixels shorter than the edit.
    Edit->SetHeight(5);
    Pump();
    EXPECT_EQ(Edit->Height(), Edit->GetMinHeight());
    EXPECT_EQ(Edit->Button()->Height(), Edit->Height() - 5);
}

TEST_F(ButtonEditTest, WithoutShowAlwaysTheButtonShowsOnlyWithTheFocus) {
    Edit->SetShowAlways(false);
    Other->SetFocus();
    Pump();
    Edit->SetFocus();
    Pump();
    EXPECT_TRUE(Edit->Button()->Visible());
    EXPECT_EQ(Edit->Rect, Narrow());
    // Tab moves the focus to the plain edit, which hides the button and gives the text the full
    // width.
    PressKey(VK_TAB);
    ASSERT_TRUE(Other->Focused());
    EXPECT_FALSE(Edit->Button()->Visible());
    EXPECT_EQ(Edit->Rect, Wide());
}

TEST_F(ButtonEditTest, NoLineBreakGetsIntoTheText) {
    int keyPresses = 0;
    Edit->SetOnKeyPress([&](TObject*, char32_t&) { ++keyPresses; });
    Edit->SetFocus();
    Pump();
    // Return and line feed are dropped before OnKeyPress. Only a, b, c and d are counted.
    TypeChars(U"ab\rc\nd");
    EXPECT_EQ(Edit->Text(), "abcd");
    EXPECT_EQ(keyPresses, 4);  // Return and line feed go nowhere
    // A pasted CR/LF pair, a lone CR and a lone LF are all removed, so "xyz" is appended.
    Clipboard()->SetAsText("x\r\ny\rz\n");
    Edit->Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(Edit->Text(), "abcdxyz");
    Edit->SetMaxLength(9);
    // MaxLength 9 leaves room for 2 more characters after "abcdxyz". The line break is stripped
    // first, so "12" is what fits.
    Clipboard()->SetAsText("12\n345");
    Edit->Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(Edit->Text(), "abcdxyz12");
    Edit->SetReadOnly(true);
    Edit->SelectAll();
    // A read-only edit takes no paste, even with all text selected.
    Edit->Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(Edit->Text(), "abcdxyz12");
}

TEST_F(ButtonEditTest, ButtonClickFocusesTheEditAndRunsOnButtonClick) {
    int clicks = 0;
    Edit->SetOnButtonClick([&](TObject* Sender) {
        EXPECT_EQ(Sender, Edit);
        ++clicks;
    });
    Other->SetFocus();
    Pump();
    // (5, 5) lies inside the button, given in the button's own coordinates.
    ClickAt(Edit->Button(), {5, 5});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Edit->Focused());
}

TEST_F(ButtonEditTest, FormFileRoundTrip) {
    RegisterClass(TCvButtonEdit::StaticClass());
    RegisterClass(TEdit::StaticClass());
    auto* e = new TCvButtonEdit(Form);
    e->SetParent(Form);
    e->SetName("BE");
    e->SetBounds(10, 120, 160, 24);
    e->SetButtonWidth(33);
    e->SetShowAlways(false);
    e->SetRepeatedButton(true);
    // The text is not written to the form file, as the find below checks.
    e->SetTextProp("not stored");
    TBitmap g;
    g.SetSize(8, 8);
    e->SetGlyph(&g);
    const std::string text = ComponentToString(Form);
    EXPECT_EQ(text.find("not stored"), std::string::npos);
    // The repeating button is created by the edit itself, so its class does not appear in the
    // stream.
    EXPECT_EQ(text.find("TCvRepeatedBitBtn"), std::string::npos);
    TForm back(nullptr);
    StringToComponent(text, &back);
    auto* e2 = dynamic_cast<TCvButtonEdit*>(back.FindComponent("BE"));
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(e2->ButtonWidth(), 33);
    EXPECT_FALSE(e2->ShowAlways());
    // Without focus and with ShowAlways off, the loaded button starts hidden.
    EXPECT_FALSE(e2->Button()->Visible());  // hidden after loading
    EXPECT_TRUE(e2->RepeatedButton());
    EXPECT_EQ(e2->Glyph()->Width(), 8);
    EXPECT_EQ(e2->Text(), "");
}
