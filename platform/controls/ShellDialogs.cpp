/*
 * Builds the confirmation and progress forms for the shell's file operations and installs them
 * through SetShellOperationUI as its Ask, Progress and Error callbacks. A question form is built,
 * run modally, and its modal result is mapped to an answer. The progress form is created by a hook
 * object on the first unfinished report and refreshed on each report by UpdateShellProgressForm.
 * PaintBar draws its bar from the PerMille field. The hook destroys the form on the finished
 * report, or once the Cancel button has set the form's Tag.
 */
#include "ShellDialogs.h"

#include <algorithm>
#include <mutex>

#include "Forms.h"
#include "StdCtrls.h"
#include "SysUtils.h"

namespace vcl {

namespace {

constexpr int32_t Margin = 12;
constexpr int32_t ButtonWidth = 75;
constexpr int32_t ButtonHeight = 23;
constexpr int32_t ProgressWidth = 380;

// Guards only gScript. The hook copies the script under this lock and calls the copy after
// unlocking, so a script may itself call SetShellProgressScript without blocking on this
// non-recursive mutex.
std::mutex gScriptLock;
TShellProgressScript gScript;

TLabel* AddLabel(TForm* Form, const char* Name, const std::string& Text, int32_t Top, int32_t Width) {
    auto* label = new TLabel(Form);
    label->SetName(Name);
    label->SetParent(Form);
    label->SetShowAccelChar(false);
    label->SetWordWrap(true);
    label->SetAutoSize(false);
    label->SetBounds(Margin, Top, Width, 16);
    label->SetCaption(Text);
    return label;
}

TButton* AddButton(TForm* Form, const char* Name, const char* Caption, TModalResult Result, int32_t Left, int32_t Top) {
    auto* button = new TButton(Form);
    button->SetName(Name);
    button->SetParent(Form);
    button->SetCaption(Caption);
    button->SetModalResult(Result);
    button->SetBounds(Left, Top, ButtonWidth, ButtonHeight);
    return button;
}

// The lines a text needs at Width in the form's font.
int32_t TextHeight(TForm* Form, const std::string& Text, int32_t Width) {
    // Returns the pixel height, at least 16, of Text wrapped at Width. DT_CALCRECT makes DrawText
    // measure without drawing, growing r.Bottom from 0. The form's font is copied to the canvas
    // first so that the measurement matches the label.
    TRect r{0, 0, Width, 0};
    TCanvas* c = Form->Canvas();
    c->Font()->Assign(Form->Font());
    DrawText(c->Handle(), Text.c_str(), &r, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    return std::max<int32_t>(r.Bottom, 16);
}

// The progress form: it keeps the share done for its bar.
class TShellProgressForm : public TForm {
public:
    using TForm::TForm;
    int32_t PerMille = 0;
};

// The bar of the progress form: a sunken frame filled to the share done.
void PaintBar(TShellProgressForm& Form) {
    TCanvas* c = Form.Canvas();
    const int32_t top = Form.ClientHeight() - Margin - ButtonHeight - 8 - 18;
    TRect frame{Margin, top, Form.ClientWidth() - Margin, top + 16};
    DrawEdge(c->Handle(), &frame, BDR_SUNKENOUTER, BF_RECT);
    TRect inner{frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1};
    const int32_t per = Form.PerMille;  // parts per thousand
    // The product is taken in 64 bits. For example, the 404-pixel client gives a frame from 12 to
    // 392 and an inner width of 378, and 250 per mille fills 378 * 250 / 1000 = 94 pixels after
    // truncation.
    const int32_t w = static_cast<int32_t>(int64_t{inner.Width()} * std::clamp(per, 0, 1000) / 1000);
    c->Brush()->SetColor(clHighlight);
    c->FillRect(TRect{inner.Left, inner.Top, inner.Left + w, inner.Bottom});
    c->Brush()->SetColor(clWindow);
    c->FillRect(TRect{inner.Left + w, inner.Top, inner.Right, inner.Bottom});
}

int32_t PerMille(const TShellProgress& P) {
    // A byte total takes priority over an item total: 250 of 1000 bytes gives 250, while 3 of 4
    // items with no byte total gives 750. The result is capped at 1000, and with neither total the
    // bar stays empty.
    if (P.TotalBytes > 0) return static_cast<int32_t>(std::min<uint64_t>(P.DoneBytes * 1000 / P.TotalBytes, 1000));
    if (P.TotalItems > 0) return static_cast<int32_t>(std::min<uint64_t>(uint64_t{P.DoneItems} * 1000 / P.TotalItems, 1000));
    return 0;
}

std::string CountText(const TShellProgress& P) {
    if (P.TotalItems == 0) return "";
    return std::to_string(std::min(P.DoneItems, P.TotalItems)) + " of " + std::to_string(P.TotalItems) + " items";
}

// The hooks.  The progress form lives from the first report to the last.
struct TProgressHook {
    std::unique_ptr<TForm> Form;
    // Returns false once Cancel has set Tag. The form is then gone, so a later unfinished report
    // would build and show a fresh one.
    bool operator()(const TShellProgress& P) {
        if (P.Finished) {
            Form.reset();
            return true;
        }
        if (!Form) {
            Form = CreateShellProgressForm(P);
            Form->Show();
        }
        UpdateShellProgressForm(*Form, P);
        // Pumps pending messages so the form paints and a Cancel click reaches its OnClick, which
        // sets Tag, before Tag is checked below.
        Application()->ProcessMessages();
        TShellProgressScript script;
        {
            std::lock_guard lock(gScriptLock);
            script = gScript;
        }
        if (script) script(*Form);
        if (Form->Tag() != 0) {
            Form.reset();
            return false;
        }
        return true;
    }
};

TShellAnswer AskWithForm(const TShellQuestion& Q) {
    std::unique_ptr<TForm> form = CreateShellQuestionForm(Q);
    // Any other modal result, mrCancel included, maps to Cancel.
    switch (form->ShowModal()) {
        case mrYes: return TShellAnswer::Yes;
        case mrYesToAll: return TShellAnswer::YesToAll;
        case mrNo: return TShellAnswer::No;
        default: return TShellAnswer::Cancel;
    }
}

void ShowError(const std::string& Caption, const std::string& Text, void*) {
    Application()->MessageBox(Text, Caption, MB_OK | MB_ICONERROR);
}

// Evaluated during static initialization of this translation unit; the comma operator only gives
// the constant a value to hold.
const bool gInstalled = (InstallShellDialogs(), true);

}  // namespace

std::unique_ptr<TForm> CreateShellQuestionForm(const TShellQuestion& Q) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetName("ShellQuestion");
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(Q.Caption);
    // Four buttons need 4 * 83 - 8 + 24 = 348 pixels and three need 265, so both stay at the 360
    // minimum. The buttons are right-aligned, starting at x 24 or 107, with the last ending 12
    // pixels from the edge.
    const int32_t buttons = Q.Multiple ? 4 : 3;
    const int32_t width = std::max<int32_t>(360, buttons * (ButtonWidth + 8) - 8 + 2 * Margin);
    form->SetClientWidth(width);
    const int32_t textHeight = TextHeight(form.get(), Q.Text, width - 2 * Margin);
    TLabel* text = AddLabel(form.get(), "Message", Q.Text, Margin, width - 2 * Margin);
    text->SetHeight(textHeight);
    const int32_t row = Margin + textHeight + Margin;
    form->SetClientHeight(row + ButtonHeight + Margin);
    int32_t x = width - Margin - buttons * (ButtonWidth + 8) + 8;
    TButton* yes = AddButton(form.get(), "Yes", "&Yes", mrYes, x, row);
    yes->SetDefault(true);
    x += ButtonWidth + 8;
    if (Q.Multiple) {
        AddButton(form.get(), "YesToAll", "Yes to &All", mrYesToAll, x, row);
        x += ButtonWidth + 8;
    }
    AddButton(form.get(), "No", "&No", mrNo, x, row);
    x += ButtonWidth + 8;
    AddButton(form.get(), "Cancel", "Cancel", mrCancel, x, row)->SetCancel(true);
    form->SetActiveControl(yes);
    return form;
}

std::unique_ptr<TForm> CreateShellProgressForm(const TShellProgress& P) {
    auto form = std::make_unique<TShellProgressForm>(nullptr);
    form->SetName("ShellProgress");
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetClientWidth(ProgressWidth + 2 * Margin);
    // 12 + 36 + 8 + 18 + 8 + 23 + 12 = 117; PaintBar subtracts from this height to put the bar's
    // top at 56.
    form->SetClientHeight(Margin + 36 + 8 + 18 + 8 + ButtonHeight + Margin);
    AddLabel(form.get(), "Action", "", Margin, ProgressWidth)->SetHeight(32);
    AddLabel(form.get(), "Count", "", Margin + 36 + 8 + 18 + 8 + 4, ProgressWidth - ButtonWidth - 8);
    // mrNone keeps the button from closing the modeless form; cancelling is signalled through Tag,
    // which the hook polls.
    TButton* cancel = AddButton(form.get(), "Cancel", "Cancel", mrNone, Margin + ProgressWidth - ButtonWidth,
                                Margin + 36 + 8 + 18 + 8);
    cancel->SetCancel(true);
    TShellProgressForm* raw = form.get();
    cancel->SetOnClick([raw](TObject*) { raw->SetTag(1); });
    form->SetOnPaint([raw](TObject*) { PaintBar(*raw); });
    UpdateShellProgressForm(*form, P);
    return form;
}

void UpdateShellProgressForm(TForm& Form, const TShellProgress& P) {
    Form.SetCaption(P.Title);
    if (auto* action = dynamic_cast<TLabel*>(Form.FindComponent("Action"))) {
        // Simple progress shows no names, only the bar.
        if (!P.Simple && !P.Action.empty()) action->SetCaption(P.Action);
        if (P.Simple) action->SetCaption(P.Title);
    }
    if (auto* count = dynamic_cast<TLabel*>(Form.FindComponent("Count"))) count->SetCaption(CountText(P));
    if (auto* progress = dynamic_cast<TShellProgressForm*>(&Form)) progress->PerMille = PerMille(P);
    Form.Invalidate();
}

TShellProgressScript SetShellProgressScript(TShellProgressScript Script) {
    std::lock_guard lock(gScriptLock);
    TShellProgressScript old = std::move(gScript);
    gScript = std::move(Script);
    return old;
}

void InstallShellDialogs() {
    TShellOperationUI ui;
    ui.Ask = AskWithForm;
    // The hook holds a unique_ptr and cannot be copied, but std::function needs a copyable
    // callable, so it is shared through a shared_ptr and every copy of the callback drives the
    // same form. Each call makes a new hook with no form.
    ui.Progress = [hook = std::make_shared<TProgressHook>()](const TShellProgress& P) { return (*hook)(P); };
    ui.Error = ShowError;
    SetShellOperationUI(std::move(ui));
}

}  // namespace vcl
