/*
 * Builds an edit box with one or two small repeating buttons at its right edge. TCvEditButton is a
 * windowed control that owns two TCvRepeatedSpeedButton children. It lays them out alone, stacked
 * or side by side from ButtonWidth, and turns their clicks into its On1Click and On2Click events.
 * TCvExtCustomButtonEdit creates one such pair as its child, makes itself the pair's FocusControl,
 * forwards layout setters to it and then calls Relayout, and passes window creation, loading,
 * sizing, pasting, focus and typing on to its TCvButtonEditCore. Pair clicks come back as
 * Btn1Click and Btn2Click, which focus the edit before firing OnButton1Click or OnButton2Click.
 */
#include "CvExtButtonEdit.h"

namespace corvane {

using namespace vcl;

// Properties the form streamer reads and writes; a value equal to its Default (alNone, or 0 for
// TabStop) is left out of the stream.
VCL_PUBLISHED(TCvEditButton, vcl::TWinControl) {
    B.Property("Align", &TCvEditButton::Align, &TCvEditButton::SetAlign).Default(alNone);
    B.Property("Ctl3D", &TCvEditButton::Ctl3D, &TCvEditButton::SetCtl3D);
    B.Property("Enabled", &TCvEditButton::Enabled, &TCvEditButton::SetEnabled);
    B.Property("ShowHint", &TCvEditButton::ShowHint, &TCvEditButton::SetShowHint);
    B.Property("TabOrder", &TCvEditButton::TabOrder, &TCvEditButton::SetTabOrder);
    B.Property("TabStop", &TCvEditButton::TabStop, &TCvEditButton::SetTabStop).Default(0);
    B.Property("Visible", &TCvEditButton::Visible, &TCvEditButton::SetVisible);
    B.Property("Glyph1", &TCvEditButton::Glyph1, &TCvEditButton::SetGlyph1);
    B.Property("FocusControl", &TCvEditButton::FocusControl, &TCvEditButton::SetFocusControl);
    B.Property("Glyph2", &TCvEditButton::Glyph2, &TCvEditButton::SetGlyph2);
    B.Property("Horizontal", &TCvEditButton::Horizontal, &TCvEditButton::SetHorizontal);
    B.Property("ButtonWidth", &TCvEditButton::ButtonWidth, &TCvEditButton::SetButtonWidth);
    B.Property("TwoButtons", &TCvEditButton::TwoButtons, &TCvEditButton::SetTwoButtons);
    B.Property("Repeated", &TCvEditButton::Repeated, &TCvEditButton::SetRepeated);
}

VCL_PUBLISHED(TCvExtCustomButtonEdit, vcl::TCustomEdit) {
    B.Property("About", &TCvExtCustomButtonEdit::About, &TCvExtCustomButtonEdit::SetAbout);
}

VCL_PUBLISHED(TCvExtButtonEdit, TCvExtCustomButtonEdit) {
    B.Property("Glyph1", &TCvExtButtonEdit::Glyph1, &TCvExtButtonEdit::SetGlyph1);
    B.Property("Glyph2", &TCvExtButtonEdit::Glyph2, &TCvExtButtonEdit::SetGlyph2);
    B.Property("Horizontal", &TCvExtButtonEdit::Horizontal, &TCvExtButtonEdit::SetHorizontal);
    B.Property("ButtonWidth", &TCvExtButtonEdit::ButtonWidth, &TCvExtButtonEdit::SetButtonWidth);
    B.Property("TwoButtons", &TCvExtButtonEdit::TwoButtons, &TCvExtButtonEdit::SetTwoButtons);
    B.Property("ShowAlways", &TCvExtButtonEdit::ShowAlways, &TCvExtButtonEdit::SetShowAlways);
    B.Property("RepeatedButtons", &TCvExtButtonEdit::RepeatedButtons, &TCvExtButtonEdit::SetRepeatedButtons);
    B.Property("AutoSelect", &TCvExtButtonEdit::AutoSelect, &TCvExtButtonEdit::SetAutoSelect).Default(1);
    B.Property("Color", &TCvExtButtonEdit::Color, &TCvExtButtonEdit::SetColor).Default(clWindow).Idents(ColorIdents());
    B.Property("Ctl3D", &TCvExtButtonEdit::Ctl3D, &TCvExtButtonEdit::SetCtl3D);
    B.Property("Enabled", &TCvExtButtonEdit::Enabled, &TCvExtButtonEdit::SetEnabled);
    B.Property("Font", &TCvExtButtonEdit::Font, &TCvExtButtonEdit::SetFont);
    B.Property("MaxLength", &TCvExtButtonEdit::MaxLength, &TCvExtButtonEdit::SetMaxLength).Default(0);
    B.Property("ParentColor", &TCvExtButtonEdit::ParentColor, &TCvExtButtonEdit::SetParentColor);
    B.Property("ParentCtl3D", &TCvExtButtonEdit::ParentCtl3D, &TCvExtButtonEdit::SetParentCtl3D);
    B.Property("ParentFont", &TCvExtButtonEdit::ParentFont, &TCvExtButtonEdit::SetParentFont);
    B.Property("ReadOnly", &TCvExtButtonEdit::ReadOnly, &TCvExtButtonEdit::SetReadOnly);
    B.Property("ShowHint", &TCvExtButtonEdit::ShowHint, &TCvExtButtonEdit::SetShowHint);
    B.Property("TabOrder", &TCvExtButtonEdit::TabOrder, &TCvExtButtonEdit::SetTabOrder);
    B.Property("Visible", &TCvExtButtonEdit::Visible, &TCvExtButtonEdit::SetVisible);
}

// ---------------------------------------------------------------------------
// TCvEditButton

TCvEditButton::TCvEditButton(TComponent* AOwner) : TWinControl(AOwner) {
    // The pair takes no child controls and has no caption text, is drawn with a frame and fills
    // its whole area when painting.
    TControlStyle s = ControlStyle();
    s.Exclude(csAcceptsControls);
    s.Exclude(csSetCaption);
    s.Include(csFramed);
    s.Include(csOpaque);
    SetControlStyle(s);
    FButton1 = CreateButton();
    FButton1->SetVisible(true);
    FButton2 = CreateButton();
    // Only the first button starts visible; the second shows once SetTwoButtons(true) runs. The 20
    // x 25 size asked here goes through the overriding SetBounds, so AdjustSize at once narrows
    // the width to ButtonWidth (15).
    SetBounds(Left(), Top(), 20, 25);
    // The space bar and the focus repaints act on the first button until a left press on the other
    // one moves the focus to it.
    FFocusedButton = FButton1;
}

// Each button reports clicks through BtnClick and left presses through BtnMouseDown, passing
// itself as the button; it starts hidden and repeating, and SetRepeated can turn repeating off
// later.
TCvRepeatedSpeedButton* TCvEditButton::CreateButton() {
    auto* b = new TCvRepeatedSpeedButton(this);
    b->SetOnClick([this](TObject* S) { BtnClick(S); });
    b->SetOnMouseDown([this, b](TObject*, TMouseButton Button, TShiftState, int32_t, int32_t) { BtnMouseDown(b, Button); });
    b->SetVisible(false);
    b->SetEnabled(true);
    b->SetRepeated(true);
    b->SetParent(this);
    return b;
}

void TCvEditButton::SetGlyph1(const TBitmap* Value) {
    if (Value) FButton1->SetGlyph(Value);
}

void TCvEditButton::SetGlyph2(const TBitmap* Value) {
    if (Value) FButton2->SetGlyph(Value);
}

// Registers for free notification so Notification can clear FFocusControl when that control is
// destroyed; the old control's registration is dropped first, and setting the same control again
// does nothing.
void TCvEditButton::SetFocusControl(TWinControl* Value) {
    if (FFocusControl == Value) return;
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (Value) Value->FreeNotification(this);
}

void TCvEditButton::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TCvEditButton::SetHorizontal(bool Value) {
    // ReapplyBounds reruns AdjustSize through SetBounds, so the new layout and width take effect
    // at once; the other layout setters rely on the same call.
    FHorizontal = Value;
    ReapplyBounds();
}

void TCvEditButton::SetButtonWidth(int32_t Value) {
    if (Value < 8 || Value > 100) return;
    FButtonWidth = Value;
    ReapplyBounds();
}

void TCvEditButton::SetTwoButtons(bool Value) {
    FTwoButtons = Value;
    FButton2->SetVisible(Value);
    ReapplyBounds();
}

void TCvEditButton::SetRepeated(bool Value) {
    FButton1->SetRepeated(Value);
    FButton2->SetRepeated(Value);
}

void TCvEditButton::AdjustSize(int32_t& W, int32_t& H) {
    // While loading, or before the first button exists, W and H stay as asked; Loaded redoes the
    // layout afterwards.
    if (IsLoading() || !FButton1) return;
    const int32_t bw = FButtonWidth;
    if (!FTwoButtons) {
        W = bw;
        FButton1->SetBounds(0, 0, bw, H);
    } else if (!FHorizontal) {
        // Stacked, overlapping by one pixel.
        W = bw;
        // Example: H = 25 gives the first button height 12 at y 0 and the second height 14 at y
        // 11, so they share row 11 and end at 25; the second uses the first button's actual
        // height, not H / 2 again.
        FButton1->SetBounds(0, 0, bw, H / 2);
        const int32_t h1 = FButton1->Height();
        FButton2->SetBounds(0, h1 - 1, bw, H - h1 + 1);
    } else {
        W = 2 * bw;
        // Example: bw = 15 makes the control 30 wide, the first button 16 wide at x 0 and the
        // second 14 wide at x 16, together exactly 2 * bw.
        FButton1->SetBounds(0, 0, bw + 1, H);
        FButton2->SetBounds(bw + 1, 0, bw - 1, H);
    }
}

void TCvEditButton::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    int32_t w = AWidth, h = AHeight;
    // Every bounds change goes through AdjustSize, which may replace the width; the height passes
    // through unchanged.
    AdjustSize(w, h);
    TWinControl::SetBounds(ALeft, ATop, w, h);
}

void TCvEditButton::Loaded() {
    TWinControl::Loaded();
    // Layouts skipped while loading are applied here, once all properties are read.
    ReapplyBounds();
}

void TCvEditButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_SIZE:
            TWinControl::WndProc(Message);
            // A size applied without this class's SetBounds is corrected here; the base SetBounds
            // is called directly, and only when the size differs, so the correction does not send
            // the message round again.
            if (!IsLoading()) {
                int32_t w = Width(), h = Height();
                AdjustSize(w, h);
                if (w != Width() || h != Height()) TWinControl::SetBounds(Left(), Top(), w, h);
            }
            Message.Result = 0;
            return;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            TWinControl::WndProc(Message);
            // The focused button is repainted on every focus change, so its look follows whether
            // the pair holds the focus.
            FFocusedButton->Invalidate();
            return;
        default: break;
    }
    TWinControl::WndProc(Message);
}

void TCvEditButton::SetFocusBtn(TCvRepeatedSpeedButton* Button) {
    // The focused button changes only when the pair can take the focus as a tab stop; the pair
    // repaints only if it already has the focus.
    if (!TabStop() || !CanFocus() || Button == FFocusedButton) return;
    FFocusedButton = Button;
    if (Focused()) Invalidate();
}

void TCvEditButton::BtnMouseDown(TCvRepeatedSpeedButton* Button, TMouseButton MouseButton) {
    if (MouseButton != mbLeft) return;
    SetFocusBtn(Button);
    // Left presses only. If FocusControl is set, a tab stop, focusable and not yet focused, it
    // takes the focus; in every other case the pair focuses itself when it is a tab stop,
    // unfocused and focusable.
    if (FFocusControl && FFocusControl->TabStop() && FFocusControl->CanFocus() && !FFocusControl->Focused())
        FFocusControl->SetFocus();
    else if (TabStop() && !Focused() && CanFocus())
        SetFocus();
}

void TCvEditButton::BtnClick(TObject* Sender) {
    // Routes by sender: the first button fires On1Click, the second On2Click, both with the pair
    // as sender.
    if (Sender == FButton1)
        CallEvent(FOn1Click, this);
    else if (Sender == FButton2)
        CallEvent(FOn2Click, this);
}

void TCvEditButton::KeyDown(uint16_t& Key, TShiftState) {
    // Only the space bar, which clicks the focused button.
    if (Key == VK_SPACE) FFocusedButton->Click();
}

// ---------------------------------------------------------------------------
// TCvExtCustomButtonEdit

namespace {

// Creates the pair owned and parented by the edit, visible and asked as 15 x 17, with the edit as
// FocusControl so that button presses put the focus in the edit.
TCvEditButton* NewEditButtonPair(TCustomEdit* Edit) {
    auto* b = new TCvEditButton(Edit);
    b->SetBounds(0, 0, 15, 17);
    b->SetVisible(true);
    b->SetParent(Edit);
    b->SetFocusControl(Edit);
    return b;
}

}  // namespace

// FButton is declared before FCore, so it is built first and FCore receives the finished pair;
// reordering those fields would hand FCore an uninitialised pointer.
TCvExtCustomButtonEdit::TCvExtCustomButtonEdit(TComponent* AOwner)
    : TCustomEdit(AOwner), FButton(NewEditButtonPair(this)), FCore(this, FButton) {
    FButton->SetOn1Click([this](TObject*) { Btn1Click(); });
    FButton->SetOn2Click([this](TObject*) { Btn2Click(); });
    // The setters run after the click handlers are attached, and each calls Relayout, so the pair
    // is placed at the right edge once construction ends.
    SetButtonWidth(15);
    SetTwoButtons(false);
    FCore.SetShowAlways(true);
    SetRepeatedButtons(false);
}

TCvExtCustomButtonEdit::~TCvExtCustomButtonEdit() {
    // FCore is given the pair through FreeButton before FButton is cleared.
    FCore.FreeButton();
    FButton = nullptr;
}

void TCvExtCustomButtonEdit::Relayout() {
    // Re-applies the edit's own bounds first. Example: two side-by-side buttons of width 15 need w
    // = 30; under NewStyleControls d = 5, so on a 121-wide edit the pair is asked for x 86 and
    // width 25, which its AdjustSize turns back into 30; FCore then resets the edit rectangle.
    SetBounds(Left(), Top(), Width(), Height());
    const int32_t w = (FButton->TwoButtons() && FButton->Horizontal()) ? 2 * FButton->ButtonWidth()
                                                                        : FButton->ButtonWidth();
    const int32_t d = NewStyleControls() ? 5 : 0;
    FButton->SetBounds(Width() - w - d, 0, w - d, Height());
    FCore.SetEditRect();
    Invalidate();
}

void TCvExtCustomButtonEdit::SetHorizontal(bool Value) {
    FButton->SetHorizontal(Value);
    Relayout();
}

void TCvExtCustomButtonEdit::SetButtonWidth(int32_t Value) {
    FButton->SetButtonWidth(Value);
    Relayout();
}

void TCvExtCustomButtonEdit::SetTwoButtons(bool Value) {
    FButton->SetTwoButtons(Value);
    Relayout();
}

void TCvExtCustomButtonEdit::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    // The core adds its window parameters after the base edit's.
    FCore.CreateParams(Params);
}

void TCvExtCustomButtonEdit::CreateWindowDone() {
    TCustomEdit::CreateWindowDone();
    // FCore sets the edit rectangle only after the base has made the window.
    FCore.SetEditRect();
}

void TCvExtCustomButtonEdit::Loaded() {
    TCustomEdit::Loaded();
    FCore.Loaded();
}

void TCvExtCustomButtonEdit::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {
    // The buttons are the edit's own part: never written to form files.
}

void TCvExtCustomButtonEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_SIZE:
            TCustomEdit::WndProc(Message);
            // The core adjusts only after the edit itself has taken the new size.
            FCore.Size();
            return;
        // Pasting is handled by FCore alone; the base edit never sees WM_PASTE.
        case WM_PASTE: FCore.Paste(); return;
        default: break;
    }
    TCustomEdit::WndProc(Message);
}

void TCvExtCustomButtonEdit::DoEnter() {
    TCustomEdit::DoEnter();
    // Entering and leaving reach FCore after the base handling, so OnEnter and OnExit have already
    // run.
    FCore.Entered();
}

void TCvExtCustomButtonEdit::DoExit() {
    TCustomEdit::DoExit();
    FCore.Exited();
}

void TCvExtCustomButtonEdit::KeyPress(char32_t& Key) {
    // Keys refused by FilterChar never reach the base KeyPress, so an OnKeyPress handler does not
    // see them.
    if (FCore.FilterChar(Key)) TCustomEdit::KeyPress(Key);
}

void TCvExtCustomButtonEdit::Btn1Click() {
    if (CanFocus()) SetFocus();
    CallEvent(FOnButton1Click, this);
}

void TCvExtCustomButtonEdit::Btn2Click() {
    if (CanFocus()) SetFocus();
    CallEvent(FOnButton2Click, this);
}

}  // namespace corvane
