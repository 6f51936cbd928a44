/*
 * Implements an edit with a button embedded at its right edge. TCvButtonEditCore holds the layout
 * and text-filtering logic for a given edit and button, and TCvCustomButtonEdit forwards its
 * window creation, loading, sizing, paste, focus and key events to it. Size places the button
 * against the right edge and SetEditRect narrows the edit's formatting rectangle so the text stops
 * before the button; that rectangle needs the ES_MULTILINE style added in CreateParams. Button
 * clicks reach BtnClick through the closure given to NewEditButton.
 */
#include "CvButtonEdit.h"

#include "Clipbrd.h"
#include "Spin.h"
#include "SysUtils.h"

namespace corvane {

using namespace vcl;

// Only About is added at this level; the other properties are published on TCvButtonEdit.
VCL_PUBLISHED(TCvCustomButtonEdit, vcl::TCustomEdit) {
    B.Property("About", &TCvCustomButtonEdit::About, &TCvCustomButtonEdit::SetAbout);
}

VCL_PUBLISHED(TCvButtonEdit, TCvCustomButtonEdit) {
    B.Property("Glyph", &TCvButtonEdit::Glyph, &TCvButtonEdit::SetGlyph);
    B.Property("ButtonWidth", &TCvButtonEdit::ButtonWidth, &TCvButtonEdit::SetButtonWidth);
    B.Property("ShowAlways", &TCvButtonEdit::ShowAlways, &TCvButtonEdit::SetShowAlways);
    B.Property("RepeatedButton", &TCvButtonEdit::RepeatedButton, &TCvButtonEdit::SetRepeatedButton);
    B.Property("AutoSelect", &TCvButtonEdit::AutoSelect, &TCvButtonEdit::SetAutoSelect).Default(1);
    B.Property("Color", &TCvButtonEdit::Color, &TCvButtonEdit::SetColor).Default(clWindow).Idents(ColorIdents());
    B.Property("Ctl3D", &TCvButtonEdit::Ctl3D, &TCvButtonEdit::SetCtl3D);
    B.Property("Enabled", &TCvButtonEdit::Enabled, &TCvButtonEdit::SetEnabled);
    B.Property("Font", &TCvButtonEdit::Font, &TCvButtonEdit::SetFont);
    B.Property("MaxLength", &TCvButtonEdit::MaxLength, &TCvButtonEdit::SetMaxLength).Default(0);
    B.Property("ParentColor", &TCvButtonEdit::ParentColor, &TCvButtonEdit::SetParentColor).Default(0);
    B.Property("ParentCtl3D", &TCvButtonEdit::ParentCtl3D, &TCvButtonEdit::SetParentCtl3D).Default(1);
    B.Property("ParentFont", &TCvButtonEdit::ParentFont, &TCvButtonEdit::SetParentFont).Default(1);
    B.Property("ReadOnly", &TCvButtonEdit::ReadOnly, &TCvButtonEdit::SetReadOnly).Default(0);
    B.Property("ShowHint", &TCvButtonEdit::ShowHint, &TCvButtonEdit::SetShowHint);
    B.Property("TabOrder", &TCvButtonEdit::TabOrder, &TCvButtonEdit::SetTabOrder);
    B.Property("TabStop", &TCvButtonEdit::TabStop, &TCvButtonEdit::SetTabStop);
    B.Property("Visible", &TCvButtonEdit::Visible, &TCvButtonEdit::SetVisible);
}

// ---------------------------------------------------------------------------
// TCvButtonEditCore

TCvRepeatedBitBtn* NewEditButton(TCustomEdit* Edit, int32_t InitialWidth, std::function<void()> Clicked) {
    auto* b = new TCvRepeatedBitBtn(Edit);
    // The height of 17 is only a starting value: Size sets the real bounds from the edit's size on
    // each WM_SIZE.
    b->SetBounds(0, 0, InitialWidth, 17);
    b->SetVisible(true);
    b->SetParent(Edit);
    // The button never takes the focus from the edit by the keyboard.
    b->SetTabStop(false);
    // The closure keeps its own copy of Clicked, so the function given here stays callable after
    // this call returns.
    b->SetOnClick([Clicked](TObject*) { Clicked(); });
    return b;
}

TCvButtonEditCore::TCvButtonEditCore(TCustomEdit* Edit, TControl* Button) : FEdit(Edit), FButton(Button) {}

void TCvButtonEditCore::FreeButton() {
    // Nulling the pointer makes ButtonWidth return 0 and makes Size return early once the button
    // is gone.
    delete FButton;
    FButton = nullptr;
}

int32_t TCvButtonEditCore::ButtonWidth() const { return FButton ? FButton->Width() : 0; }

void TCvButtonEditCore::SetButtonWidth(int32_t Value) {
    // A negative width, or one wider than the edit, would leave no text
    // and put the button outside: ignored, as out-of-range values are.
    if (Value < 0 || Value > FEdit->Width()) return;
    const int32_t old = FButton->Width();
    // Moving Left by the width difference keeps the right edge. For example, Left 80 with width 15
    // set to 20 gives Left 75, and the right edge stays at 95.
    FButton->SetBounds(FButton->Left() + (old - Value), FButton->Top(), Value, FButton->Height());
}

void TCvButtonEditCore::SetEditRect() {
    if (!FEdit->HandleAllocated()) return;
    TRect r;
    FEdit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    // For example, a client width of 120 and a button width of 20 give a text rectangle from 0 to
    // 98.
    r = TRect{0, 0, FEdit->ClientWidth() - ButtonWidth() - 2, FEdit->ClientHeight() + 1};
    FEdit->Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

void TCvButtonEditCore::SetOldEditRect() {
    if (!FEdit->HandleAllocated()) return;
    TRect r;
    FEdit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    // The full client width less 2, the same margin SetEditRect leaves beside the button.
    r = TRect{0, 0, FEdit->ClientWidth() - 2, FEdit->ClientHeight() + 1};
    FEdit->Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

int32_t TCvButtonEditCore::MinHeight() const { return EditMinHeight(FEdit->Font()); }

void TCvButtonEditCore::CreateParams(TCreateParams& Params) const {
    // A multi-line edit lets the formatting rectangle be set.
    Params.Style |= WS_CLIPCHILDREN | ES_MULTILINE;
}

void TCvButtonEditCore::Size() {
    // After FreeButton there is no button to place.
    if (!FButton) return;
    // The height this sets sends a size message of its own, which places
    // the button; should the window not take the height, that message must
    // not ask again.
    const int32_t m = MinHeight();
    // FSizing is still true while SetHeight's own WM_SIZE runs, so a window that refuses the
    // height does not cause a second resize attempt.
    if (m > FEdit->Height() && !FSizing) {
        FSizing = true;
        // The flag is reset even if SetHeight throws; otherwise every later size message would
        // skip the height check.
        try {
            FEdit->SetHeight(m);
        } catch (...) {
            FSizing = false;
            throw;
        }
        FSizing = false;
        return;
    }
    const int32_t bw = ButtonWidth(), w = FEdit->Width(), h = FEdit->Height();
    // With the newer control look the button is inset 5 pixels from the right and bottom. For
    // example, w 121 and bw 20 give Left 96 and height h - 5.
    if (NewStyleControls())
        FButton->SetBounds(w - bw - 5, 0, bw, h - 5);
    else
        FButton->SetBounds(w - bw, 0, bw, h);
    // The text rectangle follows the button's new width.
    SetEditRect();
}

void TCvButtonEditCore::Entered() {
    if (FShowAlways) return;
    FButton->SetVisible(true);
    SetEditRect();
    FEdit->Invalidate();
}

void TCvButtonEditCore::Exited() {
    if (FShowAlways) return;
    FButton->SetVisible(false);
    SetOldEditRect();
    FEdit->Invalidate();
}

// Streaming has now set ShowAlways. With it false, the button starts hidden until Entered, while
// the text rectangle still stops short of it.
void TCvButtonEditCore::Loaded() {
    SetEditRect();
    if (!FShowAlways) FButton->SetVisible(false);
}

bool TCvButtonEditCore::FilterChar(char32_t& Key) const {
    // Because the edit is multi-line, Return or a line feed passed on would put a line break into
    // the text.
    if (Key == '\r' || Key == '\n') Key = 0;
    return Key != 0;
}

void TCvButtonEditCore::Paste() {
    if (FEdit->ReadOnly()) return;
    std::string text = Clipboard()->AsText(), line;
    line.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') line += c;
    if (FEdit->MaxLength() > 0) {
        // The selected text is replaced, so it does not count against MaxLength. For example,
        // MaxLength 10, text length 8 and selection 3 leave room for 5; a negative room becomes 0.
        const int32_t room = FEdit->MaxLength() - (FEdit->TextLength() - FEdit->SelLength());
        line = Utf8Copy(line, 1, std::max(room, 0));
    }
    // Replaces the selection, or inserts at the caret, and marks the edit modified just as typing
    // would.
    FEdit->SetSelText(line);
    FEdit->SetModified(true);
}

// ---------------------------------------------------------------------------
// TCvCustomButtonEdit

TCvCustomButtonEdit::TCvCustomButtonEdit(TComponent* AOwner)
    : TCustomEdit(AOwner), FButton(NewEditButton(this, 15, [this] { BtnClick(); })), FCore(this, FButton) {
    // SetButtonWidth moves the button left by 5 here; the next Size places it against the right
    // edge anyway.
    FCore.SetButtonWidth(20);
    FCore.SetShowAlways(true);
    // The button starts with repeating off; RepeatedButton turns it on.
    FButton->SetRepeated(false);
}

TCvCustomButtonEdit::~TCvCustomButtonEdit() {
    // The button is freed here, while FCore still refers to it, and both pointers are then null.
    FCore.FreeButton();
    FButton = nullptr;
}

void TCvCustomButtonEdit::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    // The base class fills Params first; the core then only adds its flags.
    FCore.CreateParams(Params);
}

void TCvCustomButtonEdit::CreateWindowDone() {
    TCustomEdit::CreateWindowDone();
    // The window now exists, so SetEditRect, which does nothing without a handle, can set the
    // rectangle.
    FCore.SetEditRect();
}

void TCvCustomButtonEdit::Loaded() {
    TCustomEdit::Loaded();
    FCore.Loaded();
}

void TCvCustomButtonEdit::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {
    // The button is the edit's own part: never written to form files.
}

void TCvCustomButtonEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_SIZE:
            // The base class handles the message first, so Width and Height already hold the new
            // size when Size reads them.
            TCustomEdit::WndProc(Message);
            FCore.Size();
            return;
        // The base class never sees WM_PASTE, so clipboard line breaks cannot reach the multi-line
        // edit.
        case WM_PASTE: FCore.Paste(); return;
        default: break;
    }
    TCustomEdit::WndProc(Message);
}

void TCvCustomButtonEdit::DoEnter() {
    TCustomEdit::DoEnter();
    FCore.Entered();
}

void TCvCustomButtonEdit::DoExit() {
    TCustomEdit::DoExit();
    FCore.Exited();
}

void TCvCustomButtonEdit::KeyPress(char32_t& Key) {
    // A filtered key never reaches the base KeyPress.
    if (FCore.FilterChar(Key)) TCustomEdit::KeyPress(Key);
}

void TCvCustomButtonEdit::BtnClick() {
    // Focus is taken before the handler runs, and skipped when the edit cannot take the focus
    // (hidden or disabled, for instance).
    if (CanFocus()) SetFocus();
    CallEvent(FOnButtonClick, this);
}

}  // namespace corvane
