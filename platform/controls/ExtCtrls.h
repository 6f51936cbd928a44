// ExtCtrls.h - TTimer, the window-message timer of the main thread; the
// panel, the bevel, the radio group, the image, the shape and the paint box.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Classes.h"
#include "Controls.h"
#include "Messages.h"
#include "StdCtrls.h"

namespace vcl {

// A timer driven by WM_TIMER messages of a hidden window: OnTimer runs on
// the thread that created the component, from its message loop, every
// Interval milliseconds.  The window timer runs exactly while Enabled is
// True, Interval is not 0, an OnTimer handler is assigned and the component
// is not in the designer.  Changing Enabled, Interval or OnTimer restarts it,
// so the next tick comes one full Interval after the change.  An exception
// raised by OnTimer goes to the application's exception handler
// (ExceptionHook.h) and the timer goes on.  The handler may free the timer.
class TTimer : public TComponent {
    VCL_DECLARE_CLASS(TTimer)
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Milliseconds; 0 stops the timer.  Intervals below 10 ms tick every 10 ms.
    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t Value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Handler);

    // The hidden window that receives the timer's messages.
    HWND WindowHandle() const { return FWindowHandle; }
    // True while a window timer is set.
    bool Active() const { return FActive; }

    void Loaded() override;

protected:
    // Runs OnTimer; descendants may react to ticks here.
    virtual void Timer();

private:
    void UpdateTimer();
    void WndProc(TMessage& Message);

    bool FEnabled = true;
    uint32_t FInterval = 1000;
    TNotifyEvent FOnTimer;
    HWND FWindowHandle = nullptr;
    bool FActive = false;
    // Cleared by the destructor, so that a tick whose handler freed the
    // component touches nothing afterwards.
    std::shared_ptr<bool> FAlive;
};

// ---------------------------------------------------------------------------
// Panel and bevel

VCL_ENUM(TPanelBevel, bvNone, bvLowered, bvRaised, bvSpace)
VCL_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
VCL_ENUM(TBevelStyle, bsLowered, bsRaised)

// Draws a frame of Width pixels around Rect: TopColor on the top and left,
// BottomColor on the bottom and right; Rect shrinks by Width.
void Frame3D(HDC DC, TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width);

// A container with an outer and an inner bevel, a border of its own colour
// between them and a caption in the middle.  Aligned children stay inside
// the bevels and the border.
class TCustomPanel : public TCustomControl {
    VCL_DECLARE_CLASS(TCustomPanel)
public:
    explicit TCustomPanel(TComponent* AOwner);

    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    // Bevel and border widths in pixels; negative values raise
    // EInvalidOperation.
    int32_t BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int32_t Value);
    int32_t BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int32_t Value);
    // bsNone or bsSingle (a sunken edge around everything).
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // The client area less the bevels and the border.
    TRect InnerRect() const;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void AlignControls(TControl* AControl, TRect& Rect) override;

private:
    void Changed();
    TPanelBevel FBevelInner = bvNone;
    TPanelBevel FBevelOuter = bvRaised;
    int32_t FBevelWidth = 1;
    int32_t FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
    TAlignment FAlignment = taCenter;
};

class TPanel : public TCustomPanel {
    VCL_DECLARE_CLASS(TPanel)
public:
    explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// A 3D line or frame on its parent's surface.
class TBevel : public TGraphicControl {
    VCL_DECLARE_CLASS(TBevel)
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape Value);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle Value);

protected:
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// ---------------------------------------------------------------------------
// Radio group, image, shape, paint box

class TGroupButton;

// A group box with one radio button per line of Items, laid out in
// Columns (1..16) column by column.  ItemIndex is the checked one (-1:
// none); a click on a button, or the arrow keys on the focused one, change
// it and run OnClick.  The buttons belong to the group and are not written
// to form files: Items and ItemIndex are.
class TCustomRadioGroup : public TCustomGroupBox {
    VCL_DECLARE_CLASS(TCustomRadioGroup)
public:
    explicit TCustomRadioGroup(TComponent* AOwner);
    ~TCustomRadioGroup() override;

    TStrings* Items() const { return FItems.get(); }
    void SetItems(const TStrings* Value);
    // Values below -1 become -1, values past the last item the last item.
    int32_t ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int32_t Value);
    int32_t Columns() const { return FColumns; }
    void SetColumns(int32_t Value);
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    TRadioButton* Buttons(int Index) const;

    void Loaded() override;
    void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

protected:
    void BoundsChanged() override;
    void FontChanged() override;

private:
    friend class TGroupButton;
    void ItemsChanged();
    void UpdateButtons();
    void ArrangeButtons();
    void ButtonClicked(TGroupButton* Button);
    void ButtonKey(TGroupButton* Button, uint16_t Key);

    std::unique_ptr<TStringList> FItems;
    std::vector<TGroupButton*> FButtons;
    int32_t FItemIndex = -1;
    int32_t FColumns = 1;
    bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
    VCL_DECLARE_CLASS(TRadioGroup)
public:
    explicit TRadioGroup(TComponent* AOwner) : TCustomRadioGroup(AOwner) {}
};

// Shows a picture: at its top left, centred (Center) or stretched over the
// control (Stretch); AutoSize takes the picture's size.  Transparent draws
// a bitmap without its transparent colour.  Canvas draws on the picture's
// bitmap, making an empty one of the control's size first; a picture that
// holds another graphic raises EInvalidOperation there.
class TImage : public TGraphicControl {
    VCL_DECLARE_CLASS(TImage)
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(const TPicture* Value) { FPicture->Assign(Value); }
    TCanvas* Canvas();
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // Where the picture goes in the control.
    TRect DestRect() const;

protected:
    void Paint() override;

private:
    void PictureChanged();
    std::unique_ptr<TPicture> FPicture;
    bool FAutoSize = false;
    bool FCenter = false;
    bool FStretch = false;
    bool FTransparent = false;
    bool FDrawing = false;
};

VCL_ENUM(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)

// A rectangle, square, rounded rectangle or square, ellipse or circle
// drawn with Pen and Brush inside the control (squares and circles
// centred in it).
class TShape : public TGraphicControl {
    VCL_DECLARE_CLASS(TShape)
public:
    explicit TShape(TComponent* AOwner);
    ~TShape() override;

    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType Value);
    TPen* Pen() const { return FPen.get(); }
    void SetPen(const TPen* Value) { FPen->Assign(Value); }
    TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(const TBrush* Value) { FBrush->Assign(Value); }

protected:
    void Paint() override;

private:
    TShapeType FShape = stRectangle;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
};

// An area that OnPaint draws on (Canvas, with the control's font and
// colour selected); a dashed frame shows it in the designer.
class TPaintBox : public TGraphicControl {
    VCL_DECLARE_CLASS(TPaintBox)
public:
    explicit TPaintBox(TComponent* AOwner);
    const TNotifyEvent& OnPaint() const { return FOnPaint; }
    void SetOnPaint(TNotifyEvent H) { FOnPaint = std::move(H); }

protected:
    void Paint() override;

private:
    TNotifyEvent FOnPaint;
};

}  // namespace vcl
