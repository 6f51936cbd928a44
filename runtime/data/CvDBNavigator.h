// CvDBNavigator.h - a row of fourteen glyph buttons that move through and
// edit the data set of a data source.
//
//     auto* nav = new TCvDBNavigator(Form);
//     nav->SetParent(Form);
//     nav->SetDataSource(Source);
//     nav->SetJump(25);                              // the jump buttons' stride
//     nav->SetOnDelete([](TObject*, bool& Cancel) { Cancel = !MayDelete(); });
//
// Buttons, left to right: first, jump back, prior, next, jump forward, last,
// insert, delete, edit, post, cancel, refresh, mark and go to mark.  Each
// has a before-action event that can cancel the action; OnClick follows
// every click.  The buttons are enabled by the data set's state; the hints
// are German.  Deleting asks first unless ConfirmDelete is off.  Prior and
// next repeat while held (after 400 ms, then every 100 ms).  Neighbouring
// buttons overlap by one pixel and share out the navigator's width.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DB.h"
#include "ExtCtrls.h"
#include "Sets.h"

namespace vcl {
class TStrings;
class TStringList;
class TTimer;
}  // namespace vcl

namespace corvane {

VCL_ENUM(TCvNavigateBtn, mbnbFirst, mbnbJumpBack, mbnbPrior, mbnbNext, mbnbJumpForward, mbnbLast, mbnbInsert,
         mbnbDelete, mbnbEdit, mbnbPost, mbnbCancel, mbnbRefresh, mbnbMark, mbnbGoto)
using TButtonSet = vcl::Set<TCvNavigateBtn>;
VCL_ENUM(TCvNavButtonStyleFlag, cvnsAllowTimer, cvnsFocusRect)
using TCvNavButtonStyle = vcl::Set<TCvNavButtonStyleFlag>;

// Fired before a button's action; Cancel = true skips the action.
using TCvOnNavClick = std::function<void(vcl::TObject* Sender, bool& Cancel)>;
// Fired after a click.
using TCvOnNavigateClick = std::function<void(vcl::TObject* Sender, TCvNavigateBtn Button)>;

class TCvDBNavigator;

// One button: a flat push button with a two-part glyph (normal, disabled),
// drawn pressed while the mouse holds it down.
class TCvNavButton : public vcl::TGraphicControl {
    VCL_DECLARE_CLASS(TCvNavButton)
public:
    explicit TCvNavButton(vcl::TComponent* AOwner);
    ~TCvNavButton() override;

    TCvNavigateBtn Index() const { return FIndex; }
    void SetIndex(TCvNavigateBtn Value) { FIndex = Value; }
    TCvNavButtonStyle NavStyle() const { return FNavStyle; }
    void SetNavStyle(TCvNavButtonStyle Value) { FNavStyle = Value; }
    vcl::TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(const vcl::TBitmap* Value);
    int32_t NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int32_t Value);
    // True while pressed.
    bool Down() const { return FDown; }
    // The repeat timer (nullptr until the first press that repeats).
    vcl::TTimer* RepeatTimer() const { return FRepeatTimer; }

    void TimerExpired(vcl::TObject* Sender);

protected:
    void Paint() override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(vcl::TShiftState Shift, int32_t X, int32_t Y) override;

private:
    TCvNavigateBtn FIndex = mbnbFirst;
    TCvNavButtonStyle FNavStyle;
    std::unique_ptr<vcl::TBitmap> FGlyph;
    int32_t FNumGlyphs = 1;
    bool FDown = false;
    bool FHeld = false;  // the mouse holds the button (down or dragged off)
    vcl::TTimer* FRepeatTimer = nullptr;
};

// The navigator's view of the data source.
class TCvNavDataLink : public vcl::TDataLink {
    VCL_DECLARE_CLASS(TCvNavDataLink)
public:
    explicit TCvNavDataLink(TCvDBNavigator* ANav) : FNavigator(ANav) {}
    ~TCvNavDataLink() override { FNavigator = nullptr; }

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void EditingChanged() override;

private:
    TCvDBNavigator* FNavigator;
};

class TCvDBNavigator : public vcl::TCustomPanel {
    VCL_DECLARE_CLASS(TCvDBNavigator)
public:
    explicit TCvDBNavigator(vcl::TComponent* AOwner);
    ~TCvDBNavigator() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    vcl::TDataSource* DataSource() const;
    void SetDataSource(vcl::TDataSource* Value);
    TButtonSet VisibleButtons() const { return FVisibleButtons; }
    using vcl::TControl::SetVisible;
    void SetVisible(TButtonSet Value);
    void SetVisibleButtons(TButtonSet Value) { SetVisible(Value); }
    int32_t Jump() const { return FJump; }
    void SetJump(int32_t Value) { FJump = Value; }
    vcl::TStrings* Hints() const;
    void SetHints(const vcl::TStrings* Value);
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool Value) { FConfirmDelete = Value; }

    // The buttons by index, and the one the keyboard works on.
    TCvNavButton* Buttons(TCvNavigateBtn Index) const { return FButtons[Index]; }
    TCvNavigateBtn FocusedButton() const { return static_cast<TCvNavigateBtn>(FFocusedButton); }
    // The bookmark kept by the mark button (empty until the first mark).
    const vcl::TBookmark& Bookmark() const { return FBookmark; }

    // Runs a button's action as a click does.
    void BtnClick(TCvNavigateBtn Index);

    const TCvOnNavigateClick& OnClick() const { return FOnNavClick; }
    void SetOnClick(TCvOnNavigateClick H) { FOnNavClick = std::move(H); }
#define CV_NAV_EVENT(Name)                                                \
    const TCvOnNavClick& On##Name() const { return FOn##Name; }          \
    void SetOn##Name(TCvOnNavClick H) { FOn##Name = std::move(H); }
    CV_NAV_EVENT(First)
    CV_NAV_EVENT(JumpBack)
    CV_NAV_EVENT(Prior)
    CV_NAV_EVENT(Next)
    CV_NAV_EVENT(JumpForward)
    CV_NAV_EVENT(Last)
    CV_NAV_EVENT(Insert)
    CV_NAV_EVENT(Delete)
    CV_NAV_EVENT(Edit)
    CV_NAV_EVENT(Post)
    CV_NAV_EVENT(Cancel)
    CV_NAV_EVENT(Refresh)
    CV_NAV_EVENT(Mark)
    CV_NAV_EVENT(Goto)
#undef CV_NAV_EVENT

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    void Loaded() override;
    // The buttons are the navigator's own parts, never written to a form.
    void GetChildren(const std::function<void(vcl::TComponent*)>&, vcl::TComponent*) override {}
    void WndProc(vcl::TMessage& Message) override;

    // The enabling rules (the data link calls them).
    void DataChanged();
    void EditingChanged();
    void ActiveChanged();

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
    void KeyDown(uint16_t& Key, vcl::TShiftState Shift) override;
    bool WantsKey(uint16_t Key, vcl::TShiftState Shift) const override;
    void DoEnter() override;
    void DoExit() override;

private:
    void InitButtons();
    void InitHints();
    void Click(vcl::TObject* Sender);
    void BtnMouseDown(vcl::TObject* Sender);
    void AdjustSize(int32_t& W, int32_t& H);
    void MoveFocus(int Step);
    bool LinkActive() const;
    void SetButtonEnabled(TCvNavigateBtn Index, bool Value);
    friend class TCvNavButton;

    uint8_t FAbout = 0;
    std::unique_ptr<TCvNavDataLink> FDataLink;
    TCvNavButton* FButtons[14] = {};
    TButtonSet FVisibleButtons;
    int32_t FJump = 10;
    int32_t FMinBtnWidth = 20, FMinBtnHeight = 18;
    int32_t FButtonWidth = 0;
    uint8_t FFocusedButton = 0;
    vcl::TBookmark FBookmark;
    std::unique_ptr<vcl::TStringList> FHints;
    bool FConfirmDelete = true;
    bool FAdjusting = false;
    TCvOnNavigateClick FOnNavClick;
    TCvOnNavClick FOnFirst, FOnJumpBack, FOnPrior, FOnNext, FOnJumpForward, FOnLast, FOnInsert, FOnDelete, FOnEdit,
        FOnPost, FOnCancel, FOnRefresh, FOnMark, FOnGoto;
};

// The German default hints in button order.
extern const char* const CvNavigatorHints[14];

}  // namespace corvane
