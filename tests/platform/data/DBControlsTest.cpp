// The platform's data-aware controls on a form: the edit (display and edit
// text, typing into edit mode, writing on exit, Escape), the label, the
// check box, the ten-button navigator and the grid (its window, moving,
// appending at the end, editing in place, painting a page).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DBCtrls.h"
#include "DBGrids.h"
#include "Forms.h"
#include "MemDS.h"
#include "WinBackend.h"
#include "Windows.h"

using namespace vcl;

namespace {

class DBControls : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 600, 400);
        Data = new TMemDataSet(Form);
        Data->FieldDefs().Add("NAME", ftString, 20);
        Data->FieldDefs().Add("PRICE", ftFloat);
        Data->FieldDefs().Add("DONE", ftBoolean);
        Data->FieldDefs().Add("STATE", ftString, 5);
        Data->CreateDataSet();
        for (int i = 1; i <= 50; ++i)
            Data->AppendRecord({"Item" + std::to_string(i), i * 1.5, i % 2 == 0, std::string(i % 3 ? "Y" : "N")});
        Data->First();
        Source = new TDataSource(Form);
        Source->SetDataSet(Data);
    }
    void TearDown() override {
        Application()->SetMessageBoxScript(nullptr);
        delete Form;
        Application()->ProcessMessages();
    }
    void Type(TWinControl* C, const std::string& Text) {
        for (char ch : Text) C->Perform(WM_CHAR, static_cast<unsigned char>(ch), 0);
    }
    TForm* Form = nullptr;
    TMemDataSet* Data = nullptr;
    TDataSource* Source = nullptr;
};

TEST_F(DBControls, TheEditWritesOnExitAndEscapeRestores) {
    auto* edit = new TDBEdit(Form);
    edit->SetParent(Form);
    edit->SetDataSource(Source);
    edit->SetDataField("PRICE");
    auto* other = new TDBEdit(Form);
    other->SetParent(Form);
    other->SetTop(40);
    Form->Show();
    Application()->ProcessMessages();
    EXPECT_EQ(edit->Text(), "1.5");
    EXPECT_TRUE(edit->TCustomEdit::ReadOnly());  // until the data set edits
    edit->SetFocus();
    Application()->ProcessMessages();
    edit->SelectAll();
    Type(edit, "7.25");
    EXPECT_EQ(Data->State(), dsEdit);
    EXPECT_DOUBLE_EQ(Data->FieldByName("PRICE")->AsFloat(), 1.5);  // not yet
    other->SetFocus();
    Application()->ProcessMessages();
    EXPECT_DOUBLE_EQ(Data->FieldByName("PRICE")->AsFloat(), 7.25);
    Data->Post();
    // Escape drops what was typed.
    edit->SetFocus();
    Application()->ProcessMessages();
    edit->SelectAll();
    Type(edit, "99");
    edit->Perform(WM_CHAR, 27, 0);
    EXPECT_EQ(edit->Text(), "7.25");
    // Letters do not go into a number.
    edit->SelectAll();
    Type(edit, "x");
    EXPECT_EQ(edit->Text(), "7.25");
    Data->Cancel();
    // A read-only link never edits.
    edit->SetReadOnly(true);
    Type(edit, "1");
    EXPECT_EQ(Data->State(), dsBrowse);
}

TEST_F(DBControls, TheLabelAndTheCheckBoxFollowTheRecord) {
    auto* text = new TDBText(Form);
    text->SetParent(Form);
    text->SetDataSource(Source);
    text->SetDataField("NAME");
    auto* done = new TDBCheckBox(Form);
    done->SetParent(Form);
    done->SetDataSource(Source);
    done->SetDataField("DONE");
    auto* state = new TDBCheckBox(Form);
    state->SetParent(Form);
    state->SetDataSource(Source);
    state->SetDataField("STATE");
    state->SetValueChecked("Y;yes");
    state->SetValueUnchecked("N");
    EXPECT_EQ(text->Caption(), "Item1");
    EXPECT_EQ(done->State(), cbUnchecked);
    EXPECT_EQ(state->State(), cbChecked);
    Data->Next();
    EXPECT_EQ(text->Caption(), "Item2");
    EXPECT_EQ(done->State(), cbChecked);
    Data->Next();
    EXPECT_EQ(state->State(), cbUnchecked);
    // A click edits the field at once.
    done->Click();
    EXPECT_EQ(Data->State(), dsEdit);
    EXPECT_TRUE(Data->FieldByName("DONE")->AsBoolean());
    state->Click();
    EXPECT_EQ(Data->FieldByName("STATE")->AsString(), "Y");
    Data->Post();
    Data->Edit();
    Data->FieldByName("DONE")->Clear();
    EXPECT_EQ(done->State(), cbGrayed);
    Data->Cancel();
}

TEST_F(DBControls, TheNavigatorEnablesAndActs) {
    auto* nav = new TDBNavigator(Form);
    nav->SetParent(Form);
    EXPECT_FALSE(nav->Button(nbNext)->Enabled());
    nav->SetDataSource(Source);
    EXPECT_FALSE(nav->Button(nbFirst)->Enabled());
    EXPECT_TRUE(nav->Button(nbNext)->Enabled());
    EXPECT_FALSE(nav->Button(nbPost)->Enabled());
    nav->BtnClick(nbLast);
    EXPECT_FALSE(nav->Button(nbNext)->Enabled());
    EXPECT_TRUE(nav->Button(nbPrior)->Enabled());
    nav->BtnClick(nbEdit);
    EXPECT_TRUE(nav->Button(nbPost)->Enabled());
    EXPECT_FALSE(nav->Button(nbEdit)->Enabled());
    nav->BtnClick(nbCancel);
    Application()->SetMessageBoxScript([](const TMessageBoxRequest&) { return mrCancel; });
    nav->BtnClick(nbDelete);
    EXPECT_EQ(Data->RecordCount(), 50);
    nav->SetBeforeAction([](TObject*, TNavigateBtn B) {
        if (B == nbFirst) throw EAbort();
    });
    EXPECT_THROW(nav->BtnClick(nbFirst), EAbort);
    EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Item50");
    nav->SetVisibleButtons(TNavButtonSet{nbPrior, nbNext});
    nav->SetBounds(0, 0, 101, 25);
    EXPECT_EQ(nav->Button(nbPrior)->Width() + nav->Button(nbNext)->Width(), 101);
}

TEST_F(DBControls, TheGridShowsAWindowAndFollowsTheDataSet) {
    auto* grid = new TDBGrid(Form);
    grid->SetParent(Form);
    grid->SetBounds(0, 0, 400, 200);
    grid->SetDataSource(Source);
    Form->Show();
    Application()->ProcessMessages();
    EXPECT_EQ(grid->ColCount(), 5);  // the indicator and four fields
    const int32_t rows = grid->VisibleRecordCount();
    EXPECT_GT(rows, 3);
    EXPECT_LT(rows, 20);
    EXPECT_EQ(Data->BufferCount(), rows);
    EXPECT_EQ(grid->RowCount(), rows + 1);
    EXPECT_EQ(grid->Row(), 1);
    Data->MoveBy(3);
    EXPECT_EQ(grid->Row(), 4);
    // Moving the grid's row moves the data set.
    grid->SetRow(2);
    EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Item2");
    grid->SetFocus();
    Application()->ProcessMessages();
    Data->Last();
    EXPECT_EQ(grid->Row(), rows);
    // Down past the last record appends one.
    grid->Perform(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(Data->State(), dsInsert);
    grid->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Data->State(), dsBrowse);
    EXPECT_EQ(Data->RecordCount(), 50);
    // Typing edits the cell in place; Enter writes the field.
    grid->SetCol(1);
    grid->Perform(WM_CHAR, 'Z', 0);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    TCustomEdit* editor = grid->InplaceEditor();
    for (char ch : std::string("ed")) editor->Perform(WM_CHAR, static_cast<unsigned char>(ch), 0);
    editor->Perform(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Zed");
    Data->Post();
    // A wrong value keeps the editor open.
    Application()->SetMessageBoxScript([](const TMessageBoxRequest&) { return mrOk; });
    grid->SetCol(2);
    grid->Perform(WM_CHAR, '1', 0);
    grid->InplaceEditor()->SetText("1.2.3");
    EXPECT_FALSE(grid->CommitEditor());
    EXPECT_NE(grid->InplaceEditor(), nullptr);
    grid->HideEditor();
    Data->Cancel();
}

TEST_F(DBControls, TheGridPaintsTheRecordsItShows) {
    // Three records in a grid with room for more: text where records are,
    // nothing below them.
    Data->SetFilter("PRICE <= 4.5");
    Data->SetFiltered(true);
    auto* grid = new TDBGrid(Form);
    grid->SetParent(Form);
    grid->SetBounds(0, 0, 400, 200);
    grid->SetDataSource(Source);
    Form->Show();
    Application()->ProcessMessages();
    ASSERT_EQ(grid->VisibleRecordCount(), 3);
    grid->Repaint();
    auto darkPixels = [&](int32_t Col, int32_t Row) {
        const TRect r = grid->CellRect(Col, Row);
        int n = 0;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x) {
                const TColor c = grid->Canvas()->Pixels(x, y);
                if ((c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80) ++n;
            }
        return n;
    };
    EXPECT_GT(darkPixels(1, 0), 10);  // the title NAME
    EXPECT_GT(darkPixels(1, 2), 10);  // Item2 (not the current row)
    EXPECT_GT(darkPixels(0, 1), 3);   // the indicator of the current record
    EXPECT_EQ(darkPixels(0, 2), 0);
    grid->SetRowCount(6);
    // Painting read every row through the window and left the current
    // record where it was.
    EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Item1");
}

}  // namespace
