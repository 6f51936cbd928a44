// The repeating buttons held down on the virtual clock: the first repeated
// click after InitialRepeatPause, then one every RepeatPause, the pointer
// dragged off and back, Repeated off, the pauses' limits, an exception from
// OnClick, and the form-file round trip.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Clock.h"
#include "ControlTestSupport.h"
#include "CvRepeatedButton.h"
#include "ExtCtrls.h"
#include "Filer.h"
#include "Forms.h"

using namespace vcl;
using namespace corvane;
using namespace controltest;

namespace {

class RepeatedButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::UseVirtualTime(true);
        Form = new TForm(nullptr);
        Form->SetBounds(40, 40, 300, 200);
    }
    void TearDown() override {
        delete Form;
        Pump();
        Clock::UseVirtualTime(false);
    }
    template <class C>
    C* Add() {
        auto* b = new C(Form);
        b->SetParent(Form);
        b->SetBounds(20, 20, 60, 30);
        b->SetOnClick([this](TObject*) { ++Clicks; });
        Form->Show();
        Pump();
        return b;
    }
    // Lets Ms milliseconds pass a millisecond at a time, handling the
    // messages after each (window timers coalesce their ticks otherwise).
    static void Wait(uint64_t Ms) {
        for (uint64_t i = 0; i < Ms; ++i) {
            Clock::Advance(1000000ull);
            Pump();
        }
    }
    TForm* Form = nullptr;
    int Clicks = 0;
};

using Kinds = ::testing::Types<TCvRepeatedSpeedButton, TCvRepeatedButton, TCvRepeatedBitBtn>;
template <class C>
class RepeatedKinds : public RepeatedButtonTest {};
TYPED_TEST_SUITE(RepeatedKinds, Kinds);

}  // namespace

TYPED_TEST(RepeatedKinds, HeldDownClicksAfterTheInitialPauseThenEveryRepeatPause) {
    auto* b = this->template Add<TypeParam>();
    EXPECT_EQ(b->InitialRepeatPause(), 50);
    EXPECT_EQ(b->RepeatPause(), 250);
    EXPECT_TRUE(b->Repeated());
    EXPECT_EQ(b->RepeatTimer(), nullptr);  // made on the first press
    MouseAt(b, {10, 10}, true);
    ASSERT_NE(b->RepeatTimer(), nullptr);
    this->Wait(49);
    EXPECT_EQ(this->Clicks, 0);
    this->Wait(1);
    EXPECT_EQ(this->Clicks, 1);
    this->Wait(249);
    EXPECT_EQ(this->Clicks, 1);
    this->Wait(1);
    EXPECT_EQ(this->Clicks, 2);
    this->Wait(750);
    EXPECT_EQ(this->Clicks, 5);
    // The release adds the button's own click and stops the repeating.
    MouseAt(b, {10, 10}, false);
    EXPECT_EQ(this->Clicks, 6);
    this->Wait(1000);
    EXPECT_EQ(this->Clicks, 6);
    // A second press starts again with the initial pause.
    MouseAt(b, {10, 10}, true);
    this->Wait(50);
    EXPECT_EQ(this->Clicks, 7);
    MouseAt(b, {10, 10}, false);
}

TYPED_TEST(RepeatedKinds, NotRepeatedClicksOnlyOnRelease) {
    auto* b = this->template Add<TypeParam>();
    b->SetRepeated(false);
    MouseAt(b, {10, 10}, true);
    this->Wait(2000);
    EXPECT_EQ(this->Clicks, 0);
    MouseAt(b, {10, 10}, false);
    EXPECT_EQ(this->Clicks, 1);
}

TYPED_TEST(RepeatedKinds, PausesBelowOneAreIgnored) {
    auto* b = this->template Add<TypeParam>();
    struct TCase {
        int Index;
        int32_t Value;
        int32_t Initial, Repeat;
    };
    const TCase cases[] = {{1, 0, 50, 250}, {2, -5, 50, 250}, {1, 1, 1, 250}, {2, 1000, 1, 1000}, {3, 7, 1, 1000}};
    for (const TCase& c : cases) {
        b->SetPause(c.Index, c.Value);
        EXPECT_EQ(b->InitialRepeatPause(), c.Initial);
        EXPECT_EQ(b->RepeatPause(), c.Repeat);
    }
    // The new pauses apply: first after 1 ms, then every second.
    MouseAt(b, {10, 10}, true);
    this->Wait(10);
    EXPECT_EQ(this->Clicks, 1);
    this->Wait(1000);
    EXPECT_EQ(this->Clicks, 2);
    MouseAt(b, {10, 10}, false);
}

// The speed button and the bitmap button count as held only while drawn
// down; the push button from press to release.
TEST_F(RepeatedButtonTest, DraggingOffPausesTheSpeedAndBitmapButtonsOnly) {
    struct TCase {
        TControl* Button;
        int WhileOff;
    };
    auto* speed = Add<TCvRepeatedSpeedButton>();
    auto* bit = Add<TCvRepeatedBitBtn>();
    auto* push = Add<TCvRepeatedButton>();
    for (TCase c : {TCase{speed, 0}, TCase{bit, 0}, TCase{push, 4}}) {
        for (TControl* b : {static_cast<TControl*>(speed), static_cast<TControl*>(bit), static_cast<TControl*>(push)})
            b->SetVisible(b == c.Button);
        Pump();
        Clicks = 0;
        MouseAt(c.Button, {10, 10}, true);
        Wait(50);
        EXPECT_EQ(Clicks, 1) << c.Button->ClassName();
        MoveTo(c.Button, {150, 100});
        Wait(1000);
        EXPECT_EQ(Clicks, 1 + c.WhileOff) << c.Button->ClassName();
        MoveTo(c.Button, {10, 10});
        Wait(250);
        EXPECT_EQ(Clicks, 2 + c.WhileOff) << c.Button->ClassName();
        MouseAt(c.Button, {150, 100}, false);  // released outside: no extra click
        EXPECT_EQ(Clicks, 2 + c.WhileOff) << c.Button->ClassName();
    }
}

TEST_F(RepeatedButtonTest, AnExceptionFromOnClickStopsTheRepeating) {
    auto* b = Add<TCvRepeatedSpeedButton>();
    b->SetOnClick([this](TObject*) {
        ++Clicks;
        throw std::runtime_error("no more");
    });
    int reported = 0;
    Application()->SetOnException([&](TObject*, std::exception_ptr) { ++reported; });
    MouseAt(b, {10, 10}, true);
    Wait(50);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(b->RepeatTimer()->Enabled());
    Wait(1000);
    EXPECT_EQ(Clicks, 1);
    Application()->SetOnException(nullptr);
    b->SetOnClick(nullptr);
    MouseAt(b, {10, 10}, false);
}

TEST_F(RepeatedButtonTest, FormFileRoundTrip) {
    RegisterClass(TCvRepeatedSpeedButton::StaticClass());
    RegisterClass(TCvRepeatedButton::StaticClass());
    RegisterClass(TCvRepeatedBitBtn::StaticClass());
    auto* s = Add<TCvRepeatedSpeedButton>();
    auto* p = Add<TCvRepeatedButton>();
    auto* k = Add<TCvRepeatedBitBtn>();
    s->SetName("S");
    p->SetName("P");
    k->SetName("K");
    s->SetPause(1, 10);
    p->SetPause(2, 99);
    p->SetCaption("Next");
    k->SetRepeated(false);
    k->SetKind(bkRetry);
    // The timer is the button's own part, never written.
    MouseAt(k, {10, 10}, true);
    MouseAt(k, {10, 10}, false);
    const std::string text = ComponentToString(Form);
    EXPECT_EQ(text.find("TTimer"), std::string::npos);
    EXPECT_NE(text.find("About = 0"), std::string::npos);
    TForm back(nullptr);
    StringToComponent(text, &back);
    auto* s2 = dynamic_cast<TCvRepeatedSpeedButton*>(back.FindComponent("S"));
    auto* p2 = dynamic_cast<TCvRepeatedButton*>(back.FindComponent("P"));
    auto* k2 = dynamic_cast<TCvRepeatedBitBtn*>(back.FindComponent("K"));
    ASSERT_TRUE(s2 && p2 && k2);
    EXPECT_EQ(s2->InitialRepeatPause(), 10);
    EXPECT_EQ(s2->RepeatPause(), 250);
    EXPECT_EQ(p2->RepeatPause(), 99);
    EXPECT_EQ(p2->Caption(), "Next");
    EXPECT_FALSE(k2->Repeated());
    EXPECT_TRUE(s2->Repeated());
    EXPECT_EQ(k2->Kind(), bkRetry);
}
