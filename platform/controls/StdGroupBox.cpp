// StdGroupBox.cpp - the group box and the radio group.
#include <algorithm>

#include "ExtCtrls.h"
#include "Gdi.h"
#include "SysColors.h"

namespace vcl {

// Both property tables only register properties; a Default marks the value treated as the default
// (TabStop is off by default for both boxes).
VCL_IMPLEMENT_CLASS(TCustomGroupBox, TCustomControl)
VCL_PUBLISHED(TGroupBox, TCustomGroupBox) {
    B.Property("Align", &TGroupBox::Align, &TGroupBox::SetAlign).Default(alNone);
    B.Property("Caption", &TGroupBox::Caption, &TGroupBox::SetCaption);
    B.Property("Color", &TGroupBox::Color, &TGroupBox::SetColor).Idents(ColorIdents());
    B.Property("Ctl3D", &TGroupBox::Ctl3D, &TGroupBox::SetCtl3D);
    B.Property("Enabled", &TGroupBox::Enabled, &TGroupBox::SetEnabled).Default(1);
    B.Property("Font", &TGroupBox::Font, &TGroupBox::SetFont);
    B.Property("ParentColor", &TGroupBox::ParentColor, &TGroupBox::SetParentColor).Default(1);
    B.Property("ParentFont", &TGroupBox::ParentFont, &TGroupBox::SetParentFont).Default(1);
    B.Property("ShowHint", &TGroupBox::ShowHint, &TGroupBox::SetShowHint);
    B.Property("TabOrder", &TGroupBox::TabOrder, &TGroupBox::SetTabOrder);
    B.Property("TabStop", &TGroupBox::TabStop, &TGroupBox::SetTabStop).Default(0);
    B.Property("Visible", &TGroupBox::Visible, &TGroupBox::SetVisible).Default(1);
}

VCL_IMPLEMENT_CLASS(TCustomRadioGroup, TCustomGroupBox)
VCL_PUBLISHED(TRadioGroup, TCustomRadioGroup) {
    B.Property("Align", &TRadioGroup::Align, &TRadioGroup::SetAlign).Default(alNone);
    B.Property("Caption", &TRadioGroup::Caption, &TRadioGroup::SetCaption);
    B.Property("Color", &TRadioGroup::Color, &TRadioGroup::SetColor).Idents(ColorIdents());
    B.Property("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns).Default(1);
    B.Property("Ctl3D", &TRadioGroup::Ctl3D, &TRadioGroup::SetCtl3D);
    B.Property("Enabled", &TRadioGroup::Enabled, &TRadioGroup::SetEnabled).Default(1);
    B.Property("Font", &TRadioGroup::Font, &TRadioGroup::SetFont);
    B.Property("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex).Default(-1);
    B.Property("Items", &TRadioGroup::Items, &TRadioGroup::SetItems);
    B.Property("ParentColor", &TRadioGroup::ParentColor, &TRadioGroup::SetParentColor).Default(1);
    B.Property("ParentFont", &TRadioGroup::ParentFont, &TRadioGroup::SetParentFont).Default(1);
    B.Property("ShowHint", &TRadioGroup::ShowHint, &TRadioGroup::SetShowHint);
    B.Property("TabOrder", &TRadioGroup::TabOrder, &TRadioGroup::SetTabOrder);
    B.Property("TabStop", &TRadioGroup::TabStop, &TRadioGroup::SetTabStop).Default(0);
    B.Property("Visible", &TRadioGroup::Visible, &TRadioGroup::SetVisible).Default(1);
}

namespace {

// The height of a line of Font.
int32_t LineHeight(const TFont* Font) {
    // Measures with a temporary memory DC on each call, restoring the previous object before
    // deleting the DC; AlignControls, Paint and ArrangeButtons all measure through here.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font->Handle());
    TTextMetric tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    // csAcceptsControls lets controls be dropped inside; the radio group removes it again because
    // its buttons come only from Items.
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                                  csReplicatable});
    SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AlignControls(TControl* AControl, TRect& Rect) {
    // The caption line is reserved at the top, then the frame's thickness on every side (the
    // etched frame is two pixels wide). Example: a 185 x 105 box with a 16-pixel line height gives
    // {2, 18, 183, 103} to the aligned children.
    Rect.Top += LineHeight(Font());
    const int32_t inset = Ctl3D() ? 2 : 1;
    Rect = TRect{Rect.Left + inset, Rect.Top + inset, Rect.Right - inset, Rect.Bottom - inset};
    TCustomControl::AlignControls(AControl, Rect);
}

void TCustomGroupBox::Paint() {
    TCanvas* c = Canvas();
    c->SetFont(Font());
    const int32_t h = LineHeight(Font());
    // The frame's top edge runs through the middle of the caption line: with h = 16 it lies at y =
    // 7.
    TRect r{0, h / 2 - 1, Width(), Height()};
    c->Brush()->SetStyle(bsSolid);
    if (Ctl3D()) {
        // Etched: a highlight frame one pixel down and right of a shadow one.
        r = TRect{r.Left + 1, r.Top + 1, r.Right, r.Bottom};
        c->Brush()->SetColor(clBtnHighlight);
        c->FrameRect(r);
        r = TRect{r.Left - 1, r.Top - 1, r.Right - 1, r.Bottom - 1};
        c->Brush()->SetColor(clBtnShadow);
    } else {
        c->Brush()->SetColor(clWindowFrame);
    }
    c->FrameRect(r);
    const std::string text = Caption();
    // Without a caption the frame stays unbroken.
    if (text.empty()) return;
    TRect t{8, 0, 0, h};
    HDC dc = c->Handle();
    // DT_CALCRECT only measures: it extends t to the caption's size from x = 8 without drawing.
    DrawText(dc, text, &t, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    // The caption's ground interrupts the frame.
    c->Brush()->SetColor(Color());
    // Filling with the box's own colour hides the frame line behind the caption before the text is
    // drawn.
    c->FillRect(t);
    DrawControlText(dc, text, t, DT_LEFT | DT_SINGLELINE, Font()->Color(), Enabled());
}

void TCustomGroupBox::WndProc(TMessage& Message) {
    if (Message.Msg == CM_DIALOGCHAR) {
        // Result 1 reports the accelerator as handled even when no child could take the focus.
        if (IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && CanFocus()) {
            if (TWinControl* first = FindNextControl(nullptr, true, true, false)) first->SetFocus();
            Message.Result = 1;
            return;
        }
    }
    TCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TCustomRadioGroup

// A radio button of a radio group: tells the group about clicks and arrow
// keys.
class TGroupButton : public TRadioButton {
public:
    // The group both owns and parents each button. The OnClick handler reports only a button that
    // became checked and not one set through SetCheckedQuietly, so unchecking siblings or
    // rebuilding never reaches ButtonClicked.
    TGroupButton(TCustomRadioGroup* Group) : TRadioButton(Group), FGroup(Group) {
        SetParent(Group);
        SetOnClick([this](TObject*) {
            if (!FInClick && Checked()) FGroup->ButtonClicked(this);
        });
    }
    void SetCheckedQuietly(bool Value) {
        // FInClick is cleared on both paths, so a throwing SetChecked does not leave the button
        // muted for good.
        FInClick = true;
        try {
            SetChecked(Value);
        } catch (...) {
            FInClick = false;
            throw;
        }
        FInClick = false;
    }

protected:
    void KeyDown(uint16_t& Key, TShiftState Shift) override {
        TRadioButton::KeyDown(Key, Shift);
        if (Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT) {
            // Arrow keys move the group's selection; zeroing Key stops any further handling of it.
            FGroup->ButtonKey(this, Key);
            Key = 0;
        }
    }
    bool WantsKey(uint16_t Key, TShiftState Shift) const override {
        // Claiming the four arrow keys makes them arrive at KeyDown above.
        return Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT || TRadioButton::WantsKey(Key, Shift);
    }

private:
    TCustomRadioGroup* FGroup;
    bool FInClick = false;
};

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), FItems(std::make_unique<TStringList>()) {
    TControlStyle s = ControlStyle();
    s.Exclude(csAcceptsControls);
    SetControlStyle(s);
    // Every change to Items rebuilds the buttons through ItemsChanged.
    FItems->SetOnChange([this](TObject*) { ItemsChanged(); });
}

// FItems outlives this body (members are destroyed after it), so its handler is removed first to
// keep it from calling into a group being destroyed.
TCustomRadioGroup::~TCustomRadioGroup() { FItems->SetOnChange(nullptr); }

TRadioButton* TCustomRadioGroup::Buttons(int Index) const {
    if (Index < 0 || Index >= ButtonCount()) throw EListError("Radio group button index out of bounds");
    return FButtons[static_cast<size_t>(Index)];
}

void TCustomRadioGroup::SetItems(const TStrings* Value) {
    if (Value)
        FItems->Assign(*Value);
    else
        FItems->Clear();
}

void TCustomRadioGroup::ItemsChanged() {
    if (IsLoading()) return;
    // A shrinking list pulls ItemIndex back to the last item, or to -1 once Items is empty; while
    // loading, Loaded does this once instead.
    if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
    UpdateButtons();
}

void TCustomRadioGroup::UpdateButtons() {
    // FUpdating makes ButtonClicked ignore anything the rebuild triggers. Surplus buttons are
    // freed from the end and missing ones appended, so existing buttons are reused in order.
    FUpdating = true;
    const size_t n = static_cast<size_t>(FItems->Count());
    while (FButtons.size() > n) {
        delete FButtons.back();
        FButtons.pop_back();
    }
    while (FButtons.size() < n) FButtons.push_back(new TGroupButton(this));
    for (size_t i = 0; i < n; ++i) {
        FButtons[i]->SetCaption(FItems->Strings(static_cast<int>(i)));
        FButtons[i]->SetCheckedQuietly(static_cast<int32_t>(i) == FItemIndex);
        // Exactly one button is a tab stop: the checked one, or the first when none is checked (3
        // items with ItemIndex -1: button 0).
        FButtons[i]->SetTabStop(static_cast<int32_t>(i) == FItemIndex || (FItemIndex < 0 && i == 0));
        FButtons[i]->SetEnabled(Enabled());
    }
    FUpdating = false;
    ArrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::ArrangeButtons() {
    if (FButtons.empty() || IsLoading()) return;
    const int32_t n = ButtonCount();
    // Buttons fill columns top to bottom. Example: 5 items, 2 columns, a 185 x 105 box, line
    // height 16: perCol 3, width 87, room 84, height 28, top 17; button 3 lands at (95, 17).
    const int32_t perCol = (n + FColumns - 1) / FColumns;
    const int32_t width = (Width() - 10) / FColumns;
    const int32_t lh = LineHeight(Font());
    const int32_t room = Height() - lh - 5;
    const int32_t height = std::max(room / perCol, 1);
    // The remainder of room left after equal rows is split above and below the buttons.
    const int32_t top = lh + 1 + (room % perCol) / 2;
    for (int32_t i = 0; i < n; ++i)
        FButtons[static_cast<size_t>(i)]->SetBounds((i / perCol) * width + 8, (i % perCol) * height + top, width,
                                                    height);
}

void TCustomRadioGroup::SetItemIndex(int32_t Value) {
    if (IsLoading()) {
        // While loading the raw value is kept; Loaded clamps it once Items are known.
        FItemIndex = Value;
        return;
    }
    // Out-of-range values are clamped, not rejected: with 3 items, 7 becomes 2 and -5 becomes -1.
    // An unchanged index does nothing; this setter never runs Click.
    Value = std::clamp(Value, -1, FItems->Count() - 1);
    if (Value == FItemIndex) return;
    FItemIndex = Value;
    for (int32_t i = 0; i < ButtonCount(); ++i) {
        auto* b = static_cast<TGroupButton*>(FButtons[static_cast<size_t>(i)]);
        b->SetCheckedQuietly(i == Value);
        b->SetTabStop(i == Value || (Value < 0 && i == 0));
    }
}

void TCustomRadioGroup::SetColumns(int32_t Value) {
    // Columns are kept between 1 and 16.
    Value = std::clamp(Value, 1, 16);
    if (Value == FColumns) return;
    FColumns = Value;
    ArrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::ButtonClicked(TGroupButton* Button) {
    // Clicks caused by UpdateButtons are ignored; a button not in the list is ignored too.
    if (FUpdating) return;
    const auto it = std::find(FButtons.begin(), FButtons.end(), Button);
    if (it == FButtons.end()) return;
    SetItemIndex(static_cast<int32_t>(it - FButtons.begin()));
    Click();
}

void TCustomRadioGroup::ButtonKey(TGroupButton* Button, uint16_t Key) {
    const auto it = std::find(FButtons.begin(), FButtons.end(), Button);
    if (it == FButtons.end()) return;
    const int32_t n = ButtonCount(), i = static_cast<int32_t>(it - FButtons.begin());
    // The selection wraps around: with 4 buttons, Up on button 0 goes to 3 and Down on button 3
    // goes to 0.
    const int32_t next = (Key == VK_UP || Key == VK_LEFT) ? (i + n - 1) % n : (i + 1) % n;
    TGroupButton* b = FButtons[static_cast<size_t>(next)];
    if (b->CanFocus()) b->SetFocus();
    // The selection moves and Click runs even when the next button cannot take the focus.
    SetItemIndex(next);
    Click();
}

void TCustomRadioGroup::Loaded() {
    TCustomGroupBox::Loaded();
    const int32_t wanted = FItemIndex;
    // The value stored while loading is clamped only now, after Items has been read, and the
    // buttons are built once.
    FItemIndex = std::clamp(wanted, -1, FItems->Count() - 1);
    UpdateButtons();
}

void TCustomRadioGroup::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {
    // The buttons are made from Items: nothing of them goes to form files.
}

void TCustomRadioGroup::BoundsChanged() {
    TCustomGroupBox::BoundsChanged();
    // The layout depends on Width and Height, and FontChanged below reflows for the line height.
    ArrangeButtons();
}

void TCustomRadioGroup::FontChanged() {
    TCustomGroupBox::FontChanged();
    ArrangeButtons();
}

}  // namespace vcl
