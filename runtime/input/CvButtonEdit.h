// CvButtonEdit.h - a single-line edit with a button at its right edge.
//
//     auto* e = new TCvButtonEdit(Form);
//     e->SetParent(Form);
//     e->SetGlyph(&dots);                      // the button's picture
//     e->SetOnButtonClick([](TObject*) { ... });
//
// The button (a TCvRepeatedBitBtn, its repeating off unless RepeatedButton)
// sits inside the right edge; the text stops short of it.  With ShowAlways
// False the button shows only while the edit has the focus and the text
// uses the full width otherwise.  The edit is never shorter than its font
// needs.  Return goes nowhere, and neither a typed nor a pasted line break
// gets into the text.
//
// TCvButtonEditCore is the mechanics on its own, for any edit that embeds
// the button (the data-aware button edits use it on their own base).
#pragma once

#include <cstdint>
#include <string>

#include "CvRepeatedButton.h"
#include "StdCtrls.h"

namespace corvane {

class TCvButtonEditCore {
public:
    // Button is the control embedded at the edit's right edge (a child of
    // Edit); its width is the button width.
    TCvButtonEditCore(vcl::TCustomEdit* Edit, vcl::TControl* Button);
    TCvButtonEditCore(const TCvButtonEditCore&) = delete;
    TCvButtonEditCore& operator=(const TCvButtonEditCore&) = delete;
    // Frees the button.
    void FreeButton();

    vcl::TControl* Button() const { return FButton; }
    int32_t ButtonWidth() const;
    // Keeps the button's right edge.  A width below 0 or wider than the
    // edit is ignored.
    void SetButtonWidth(int32_t Value);
    bool ShowAlways() const { return FShowAlways; }
    void SetShowAlways(bool Value) { FShowAlways = Value; }

    // The formatting rectangle that stops short of the button, and the one
    // of the full width.
    void SetEditRect();
    void SetOldEditRect();
    // The height the edit's font needs.
    int32_t MinHeight() const;

    // The edit's message and notification handling.
    void CreateParams(vcl::TCreateParams& Params) const;
    // WM_SIZE, after the edit's own handling.
    void Size();
    void Entered();
    void Exited();
    void Loaded();
    // A typed character: Return and line feeds are dropped.  True when the
    // character should go on.
    bool FilterChar(char32_t& Key) const;
    // WM_PASTE: the clipboard's text without its line breaks.
    void Paste();

private:
    vcl::TCustomEdit* FEdit;
    vcl::TControl* FButton;
    bool FShowAlways = true;
    bool FSizing = false;
};

// The repeating bitmap button of the button edits, made for Edit with the
// width InitialWidth; Clicked runs for its clicks.
TCvRepeatedBitBtn* NewEditButton(vcl::TCustomEdit* Edit, int32_t InitialWidth, std::function<void()> Clicked);

class TCvCustomButtonEdit : public vcl::TCustomEdit {
    VCL_DECLARE_CLASS(TCvCustomButtonEdit)
public:
    explicit TCvCustomButtonEdit(vcl::TComponent* AOwner);
    ~TCvCustomButtonEdit() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    vcl::TBitmap* Glyph() const { return FButton->Glyph(); }
    void SetGlyph(const vcl::TBitmap* Value) { FButton->SetGlyph(Value); }
    int32_t ButtonWidth() const { return FCore.ButtonWidth(); }
    void SetButtonWidth(int32_t Value) { FCore.SetButtonWidth(Value); }
    void SetBW(int32_t Value) { SetButtonWidth(Value); }
    // Takes effect at the next load, focus entry or focus exit.
    bool ShowAlways() const { return FCore.ShowAlways(); }
    void SetShowAlways(bool Value) { FCore.SetShowAlways(Value); }
    bool RepeatedButton() const { return FButton->Repeated(); }
    void SetRepeatedButton(bool Value) { FButton->SetRepeated(Value); }
    const vcl::TNotifyEvent& OnButtonClick() const { return FOnButtonClick; }
    void SetOnButtonClick(vcl::TNotifyEvent H) { FOnButtonClick = std::move(H); }
    TCvRepeatedBitBtn* Button() const { return FButton; }

    void SetEditRect() { FCore.SetEditRect(); }
    void SetOldEditRect() { FCore.SetOldEditRect(); }
    int32_t GetMinHeight() const { return FCore.MinHeight(); }

    // The button's click: the edit takes the focus, then OnButtonClick.
    virtual void BtnClick();
    void Loaded() override;
    void GetChildren(const std::function<void(vcl::TComponent*)>& Proc, vcl::TComponent* Root) override;
    void WndProc(vcl::TMessage& Message) override;

protected:
    void CreateParams(vcl::TCreateParams& Params) override;
    void CreateWindowDone() override;
    void DoEnter() override;
    void DoExit() override;
    void KeyPress(char32_t& Key) override;

private:
    uint8_t FAbout = 0;
    vcl::TNotifyEvent FOnButtonClick;
    TCvRepeatedBitBtn* FButton;
    TCvButtonEditCore FCore;
};

class TCvButtonEdit : public TCvCustomButtonEdit {
    VCL_DECLARE_CLASS(TCvButtonEdit)
public:
    explicit TCvButtonEdit(vcl::TComponent* AOwner) : TCvCustomButtonEdit(AOwner) {}
};

}  // namespace corvane
