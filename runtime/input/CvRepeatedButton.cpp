/*
 * Adds auto-repeat to three button classes by giving each one a TCvRepeater. Each button forwards
 * MouseDown and MouseUp to the repeater after its base handling. It also supplies two callbacks,
 * one that says whether the button is still held and one that clicks it. On a press the repeater
 * starts a timer with the initial pause; each tick switches to the repeat pause and clicks while
 * the button is held and has the mouse capture. The speed button reads its held state from
 * State(), and the other two keep FPressed from mouse events and from their drawing state.
 */
#include "CvRepeatedButton.h"

#include "ExtCtrls.h"

namespace corvane {

using namespace vcl;

// No stream defaults: the pauses and Repeated are always written.
#define CV_PUBLISH_REPEATER(C)                                                      \
    B.Property("About", &C::About, &C::SetAbout);                                   \
    B.Property("InitialRepeatPause", &C::InitialRepeatPause, &C::SetInitialRepeatPause); \
    B.Property("RepeatPause", &C::RepeatPause, &C::SetRepeatPause);                 \
    B.Property("Repeated", &C::Repeated, &C::SetRepeated)

// All three classes publish the same four properties through the macro.
VCL_PUBLISHED(TCvRepeatedSpeedButton, vcl::TSpeedButton) { CV_PUBLISH_REPEATER(TCvRepeatedSpeedButton); }
VCL_PUBLISHED(TCvRepeatedButton, vcl::TButton) { CV_PUBLISH_REPEATER(TCvRepeatedButton); }
VCL_PUBLISHED(TCvRepeatedBitBtn, vcl::TBitBtn) { CV_PUBLISH_REPEATER(TCvRepeatedBitBtn); }

// ---------------------------------------------------------------------------
// TCvRepeater

TCvRepeater::TCvRepeater(TComponent* Owner, std::function<bool()> Held, std::function<void()> Click)
    : FOwner(Owner), FHeld(std::move(Held)), FClick(std::move(Click)) {}

// Index 1 is the initial pause and 2 the repeat pause, used as timer intervals; values below 1 and
// other indexes change nothing.
void TCvRepeater::SetPause(int Index, int32_t Value) {
    if (Value < 1) return;
    if (Index == 1) FInitialPause = Value;
    if (Index == 2) FRepeatPause = Value;
}

void TCvRepeater::MouseDown() {
    // The timer is made on the first press only and reused after that; it is enabled only when
    // FRepeated is set, so a non-repeating button resets the interval but never ticks.
    if (!FTimer) {
        // Owned by the button, which frees it.
        FTimer = new TTimer(FOwner);
        FTimer->SetOnTimer([this](TObject*) { TimerExpired(); });
    }
    FTimer->SetInterval(static_cast<uint32_t>(FInitialPause));
    FTimer->SetEnabled(FRepeated);
}

void TCvRepeater::MouseUp() {
    if (FTimer) FTimer->SetEnabled(false);
}

void TCvRepeater::TimerExpired() {
    // The first tick switches to the repeat pause: with pauses of 400 and 100, a held button
    // clicks at about 400, 500 and 600 ms.
    FTimer->SetInterval(static_cast<uint32_t>(FRepeatPause));
    const auto* control = dynamic_cast<const TControl*>(FOwner);
    // No click once the button is released, when its owner is not a control, or while another
    // control holds the mouse capture; the timer keeps running then.
    if (!FHeld() || !control || GetCaptureControl() != control) return;
    try {
        FClick();
    } catch (...) {
        FTimer->SetEnabled(false);
        throw;
    }
}

// ---------------------------------------------------------------------------
// The three buttons

TCvRepeatedSpeedButton::TCvRepeatedSpeedButton(TComponent* AOwner)
    : TSpeedButton(AOwner), FRepeater(this, [this] { return State() == bsDown; }, [this] { Click(); }) {}

void TCvRepeatedSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TSpeedButton::MouseDown(Button, Shift, X, Y);
    FRepeater.MouseDown();
}

void TCvRepeatedSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TSpeedButton::MouseUp(Button, Shift, X, Y);
    FRepeater.MouseUp();
}

TCvRepeatedButton::TCvRepeatedButton(TComponent* AOwner)
    : TButton(AOwner), FRepeater(this, [this] { return FPressed; }, [this] { Click(); }) {}

void TCvRepeatedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TButton::MouseDown(Button, Shift, X, Y);
    FRepeater.MouseDown();
    FPressed = true;
}

void TCvRepeatedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TButton::MouseUp(Button, Shift, X, Y);
    FRepeater.MouseUp();
    FPressed = false;
}

void TCvRepeatedButton::WndProc(TMessage& Message) {
    // An owner-drawn button tells in its drawing whether it looks pressed.
    if (Message.Msg == CN_DRAWITEM)
        if (const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam))
            FPressed = dis->itemState & ODS_SELECTED;
    TButton::WndProc(Message);
}

TCvRepeatedBitBtn::TCvRepeatedBitBtn(TComponent* AOwner)
    : TBitBtn(AOwner), FRepeater(this, [this] { return FPressed; }, [this] { Click(); }) {}

void TCvRepeatedBitBtn::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TBitBtn::MouseDown(Button, Shift, X, Y);
    FRepeater.MouseDown();
    FPressed = true;
}

void TCvRepeatedBitBtn::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TBitBtn::MouseUp(Button, Shift, X, Y);
    FRepeater.MouseUp();
    FPressed = false;
}

void TCvRepeatedBitBtn::WndProc(TMessage& Message) {
    // The bitmap button is drawn pressed only while the pointer is on it:
    // its drawing state says whether it still counts as held.
    if (Message.Msg == CN_DRAWITEM)
        if (const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam))
            FPressed = dis->itemState & ODS_SELECTED;
    TBitBtn::WndProc(Message);
}

}  // namespace corvane
