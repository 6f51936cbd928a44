// CvRepeatedButton.h - buttons that click again and again while held down.
//
//     auto* up = new TCvRepeatedSpeedButton(Form);
//     up->SetParent(Form);
//     up->SetOnClick([&](TObject*) { ++Value; });   // once per press, then
//                                                   // every 250 ms held
//
// Pressing the mouse starts the repeat timer: the first repeated click
// comes InitialRepeatPause milliseconds after the press, the next ones
// every RepeatPause milliseconds, as long as the button counts as held down
// and holds the mouse capture.  The normal click on release comes in
// addition.  With Repeated False only the normal click remains.
//   - TCvRepeatedSpeedButton counts as held while it is drawn down, so
//     dragging the pointer off pauses the clicks until it comes back;
//   - TCvRepeatedBitBtn counts as held while it is drawn pressed (its
//     owner-draw state), with the same effect;
//   - TCvRepeatedButton counts as held from the press to the release,
//     wherever the pointer goes meanwhile.
// The timer ticks on the platform's window-message timer (virtual time in
// tests).  An exception from OnClick stops the repeating and passes on.
#pragma once

#include <cstdint>
#include <functional>

#include "Buttons.h"
#include "StdCtrls.h"

namespace vcl {
class TTimer;
}

namespace corvane {

// The repeat timer and its pauses, shared by the three buttons (and by any
// control that wants its click repeated).
class TCvRepeater {
public:
    // Owner owns the timer; Held says whether the button counts as held
    // down now; Click clicks it.
    TCvRepeater(vcl::TComponent* Owner, std::function<bool()> Held, std::function<void()> Click);
    TCvRepeater(const TCvRepeater&) = delete;
    TCvRepeater& operator=(const TCvRepeater&) = delete;

    int32_t InitialRepeatPause() const { return FInitialPause; }
    int32_t RepeatPause() const { return FRepeatPause; }
    // Index 1: InitialRepeatPause, 2: RepeatPause; values below 1 are
    // ignored, as are other indices.
    void SetPause(int Index, int32_t Value);
    bool Repeated() const { return FRepeated; }
    void SetRepeated(bool Value) { FRepeated = Value; }

    // A mouse button went down / came up on the button.
    void MouseDown();
    void MouseUp();
    // The timer's event.
    void TimerExpired();
    // The timer, once the first press made it; nullptr before.
    vcl::TTimer* Timer() const { return FTimer; }

private:
    vcl::TComponent* FOwner;
    std::function<bool()> FHeld;
    std::function<void()> FClick;
    vcl::TTimer* FTimer = nullptr;
    int32_t FInitialPause = 50;
    int32_t FRepeatPause = 250;
    bool FRepeated = true;
};

// Publishes the repeater's properties on each button class.
#define CV_REPEATED_BUTTON_MEMBERS                                                         \
public:                                                                                    \
    uint8_t About() const { return FAbout; }                                               \
    void SetAbout(uint8_t Value) { FAbout = Value; }                                       \
    int32_t InitialRepeatPause() const { return FRepeater.InitialRepeatPause(); }          \
    void SetInitialRepeatPause(int32_t Value) { FRepeater.SetPause(1, Value); }            \
    int32_t RepeatPause() const { return FRepeater.RepeatPause(); }                        \
    void SetRepeatPause(int32_t Value) { FRepeater.SetPause(2, Value); }                   \
    void SetPause(int Index, int32_t Value) { FRepeater.SetPause(Index, Value); }          \
    bool Repeated() const { return FRepeater.Repeated(); }                                 \
    void SetRepeated(bool Value) { FRepeater.SetRepeated(Value); }                         \
    void TimerExpired(vcl::TObject*) { FRepeater.TimerExpired(); }                         \
    vcl::TTimer* RepeatTimer() const { return FRepeater.Timer(); }                         \
                                                                                           \
private:                                                                                   \
    uint8_t FAbout = 0;                                                                    \
    TCvRepeater FRepeater

class TCvRepeatedSpeedButton : public vcl::TSpeedButton {
    VCL_DECLARE_CLASS(TCvRepeatedSpeedButton)
    CV_REPEATED_BUTTON_MEMBERS;

public:
    explicit TCvRepeatedSpeedButton(vcl::TComponent* AOwner);

protected:
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
};

class TCvRepeatedButton : public vcl::TButton {
    VCL_DECLARE_CLASS(TCvRepeatedButton)
    CV_REPEATED_BUTTON_MEMBERS;

public:
    explicit TCvRepeatedButton(vcl::TComponent* AOwner);
    void WndProc(vcl::TMessage& Message) override;

protected:
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;

private:
    bool FPressed = false;
};

class TCvRepeatedBitBtn : public vcl::TBitBtn {
    VCL_DECLARE_CLASS(TCvRepeatedBitBtn)
    CV_REPEATED_BUTTON_MEMBERS;

public:
    explicit TCvRepeatedBitBtn(vcl::TComponent* AOwner);
    void WndProc(vcl::TMessage& Message) override;

protected:
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;

private:
    bool FPressed = false;
};

}  // namespace corvane
