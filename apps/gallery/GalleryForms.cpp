// The platform's standard controls on a classic form, with a plot drawn by
// the formula parser.
#include <cstdio>

#include "CvMathParser.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Gallery.h"
#include "StdCtrls.h"

namespace gallery {

using namespace vcl;

namespace {

// A graphic control that plots a formula over one period.
class TFormulaPlot : public TGraphicControl {
public:
    explicit TFormulaPlot(TComponent* Owner) : TGraphicControl(Owner) {}
    // The formula is public and is compiled anew on each paint.
    std::string Formula = "SIN(X)+SIN(3*X)/3";

protected:
    void Paint() override {
        TCanvas* c = Canvas();
        const int w = Width(), h = Height();
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect{0, 0, w, h});
        c->Pen()->SetColor(clSilver);
        for (int x = 0; x <= 360; x += 90) {
            // A 4 px margin on each side: with w = 100, x = 90 gives 4 + 90*92/360 = 27.
            int px = 4 + x * (w - 8) / 360;
            c->MoveTo(px, 4);
            c->LineTo(px, h - 4);
        }
        c->Pen()->SetColor(clGray);
        c->MoveTo(4, h / 2);
        c->LineTo(w - 4, h / 2);
        corvane::TCvMathParser parser(nullptr);
        parser.SetFormula(Formula);
        // A formula that fails to compile leaves only the grid and axis, with no curve or label.
        if (!parser.Compile()) return;
        c->Pen()->SetColor(clNavy);
        c->Pen()->SetWidth(2);
        for (int px = 4; px < w - 4; ++px) {
            long double x = (px - 4) * 360.0L / (w - 8);
            // A value of ±1.2 lands 8 px from the top or bottom; with h = 150, 1.2 gives 75 - 67 =
            // 8.
            int py = h / 2 - int(parser.Calculate(x, 0) * (h / 2 - 8) / 1.2L);
            // The first column starts the path and each later column extends it.
            if (px == 4)
                c->MoveTo(px, py);
            else
                c->LineTo(px, py);
        }
        c->Pen()->SetWidth(1);
        // A clear brush keeps the text from painting a box over the curve.
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetColor(clNavy);
        c->TextOut(8, 4, "Y = " + Formula);
    }
};

}  // namespace

// Builds one form of standard controls, focuses the name edit with a selection, and saves it once;
// a failed write is reported and the picture left out.
std::vector<TPicture> StandardFormPictures(const std::filesystem::path& Dir) {
    std::vector<TPicture> out;
    auto* form = new TForm(nullptr);
    form->SetCaption("Corvane - New account");
    form->SetBounds(40, 40, 480, 330);
    form->SetBorderStyle(bsSingle);

    auto* nameLabel = new TLabel(form);
    nameLabel->SetParent(form);
    nameLabel->SetCaption("&Name:");
    nameLabel->SetBounds(16, 20, 60, 16);
    auto* name = new TEdit(form);
    name->SetParent(form);
    name->SetBounds(90, 16, 220, 22);
    name->SetText("Ada Lovelace");
    // The label's accelerator moves the focus to this edit.
    nameLabel->SetFocusControl(name);

    auto* mailLabel = new TLabel(form);
    mailLabel->SetParent(form);
    mailLabel->SetCaption("&E-mail:");
    mailLabel->SetBounds(16, 52, 60, 16);
    auto* mail = new TEdit(form);
    mail->SetParent(form);
    mail->SetBounds(90, 48, 220, 22);
    mail->SetText("ada@example.org");

    auto* remember = new TCheckBox(form);
    remember->SetParent(form);
    remember->SetCaption("&Remember me on this computer");
    remember->SetBounds(90, 80, 220, 20);
    remember->SetChecked(true);
    auto* news = new TCheckBox(form);
    news->SetParent(form);
    news->SetCaption("Send me the &newsletter");
    news->SetBounds(90, 102, 220, 20);

    auto* ok = new TButton(form);
    ok->SetParent(form);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetBounds(350, 16, 100, 26);
    auto* cancel = new TButton(form);
    cancel->SetParent(form);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetBounds(350, 48, 100, 26);
    auto* disabled = new TButton(form);
    disabled->SetParent(form);
    disabled->SetCaption("&Help");
    disabled->SetEnabled(false);
    disabled->SetBounds(350, 80, 100, 26);

    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBevelOuter(bvLowered);
    panel->SetBounds(16, 134, 434, 150);
    auto* plot = new TFormulaPlot(form);
    // The plot is owned by the form but sits inside the panel, which it fills.
    plot->SetParent(panel);
    plot->SetAlign(alClient);

    form->Show();
    Application()->ProcessMessages();
    // The focus and selection are set only after the form is shown, since focusing needs a visible
    // window. The selection covers characters 4 to 11.
    name->SetFocus();
    name->SetSelStart(4);
    name->SetSelLength(8);
    Application()->ProcessMessages();
    const std::string file = "Platform-standard-form.png";
    if (form->SaveToPng((Dir / file).string()))
        out.push_back({file, "A form with labels, edits (one focused with a selection), check boxes, buttons "
                             "(default, cancel, disabled) and a panel holding a plot of a formula evaluated "
                             "by TCvMathParser"});
    else
        std::fprintf(stderr, "corvane-gallery: cannot write %s\n", file.c_str());
    delete form;
    Application()->ProcessMessages();
    return out;
}

// Order 10 puts this before the buttons section at order 20 on the same page.
static TSection Section0("Platform", 10, &StandardFormPictures);

}  // namespace gallery
