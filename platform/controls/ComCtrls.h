// ComCtrls.h - the up-down control: a pair of arrow buttons that step a
// position, optionally shown in an associated edit.
//
//     auto* ud = new TUpDown(Form);
//     ud->SetParent(Form);
//     ud->SetAssociate(Edit);      // sits at the edit's right edge and shows
//     ud->SetMax(500);             // the position in its text
//
// A click on an arrow steps Position by Increment within Min..Max (round
// with Wrap), asking OnChanging first and telling OnClick after.  Held
// down, the arrows repeat (after 400 ms, then every 100 ms) and speed up:
// after two seconds five steps at a time, after five seconds twenty.
#pragma once

#include <cstdint>
#include <functional>

#include "Controls.h"

namespace vcl {

class TTimer;

VCL_ENUM(TUDAlignButton, udLeft, udRight)
VCL_ENUM(TUDOrientation, udHorizontal, udVertical)
VCL_ENUM(TUDBtnType, btNext, btPrev)

using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// The up-down control's messages.
constexpr UINT UDM_SETRANGE = WM_USER + 101;  // LParam: MAKELONG(max, min)
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;  // LParam: the position
constexpr UINT UDM_GETPOS = WM_USER + 104;

class TCustomUpDown : public TWinControl {
    VCL_DECLARE_CLASS(TCustomUpDown)
public:
    explicit TCustomUpDown(TComponent* AOwner);
    ~TCustomUpDown() override;

    TWinControl* Associate() const { return FAssociate; }
    void SetAssociate(TWinControl* Value);
    TUDAlignButton AlignButton() const { return FAlignButton; }
    void SetAlignButton(TUDAlignButton Value);
    int16_t Min() const { return FMin; }
    void SetMin(int16_t Value);
    int16_t Max() const { return FMax; }
    void SetMax(int16_t Value);
    int32_t Increment() const { return FIncrement; }
    void SetIncrement(int32_t Value) { FIncrement = Value; }
    TUDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation Value);
    // Brought into Min..Max.
    int16_t Position() const { return FPosition; }
    void SetPosition(int16_t Value);
    bool Thousands() const { return FThousands; }
    void SetThousands(bool Value);
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    bool ArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool Value) { FArrowKeys = Value; }

    const TUDClickEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TUDClickEvent H) { FOnClick = std::move(H); }
    const TUDChangingEvent& OnChanging() const { return FOnChanging; }
    void SetOnChanging(TUDChangingEvent H) { FOnChanging = std::move(H); }

    // One step in a direction, as a click does (Steps increments at once).
    void Step(TUDBtnType Button, int32_t Steps = 1);
    // The arrow held down now (-1 none, else the TUDBtnType).
    int HeldButton() const { return FHeld; }
    void WndProc(TMessage& Message) override;

protected:
    void PaintWindow(HDC DC) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    bool WantsKey(uint16_t Key, TShiftState Shift) const override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual bool CanChange();

private:
    TUDBtnType ButtonAt(int32_t X, int32_t Y) const;
    TRect ButtonRect(TUDBtnType Button) const;
    void UpdateAssociate();
    void PlaceAtAssociate();
    void TimerExpired();

    TWinControl* FAssociate = nullptr;
    TUDAlignButton FAlignButton = udRight;
    int16_t FMin = 0;
    int16_t FMax = 100;
    int32_t FIncrement = 1;
    TUDOrientation FOrientation = udVertical;
    int16_t FPosition = 0;
    bool FThousands = true;
    bool FWrap = false;
    bool FArrowKeys = true;
    int FHeld = -1;        // the arrow pressed, -1 none
    bool FInside = false;  // the pointer is on the pressed arrow
    uint64_t FPressTime = 0;
    TTimer* FTimer = nullptr;
    TUDClickEvent FOnClick;
    TUDChangingEvent FOnChanging;
};

class TUpDown : public TCustomUpDown {
    VCL_DECLARE_CLASS(TUpDown)
public:
    explicit TUpDown(TComponent* AOwner) : TCustomUpDown(AOwner) {}
};

}  // namespace vcl
