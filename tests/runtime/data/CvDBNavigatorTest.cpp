// The data-aware navigator: button enabling in every data-set state,
// actions and their before-events, jumps at the ends, delete confirmation
// by script, mark and go-to across edits and closes, the sizing algorithm,
// hints, the keyboard, auto-repeat on the virtual clock and streaming.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "CvDBNavigator.h"
#include "DB.h"
#include "DBTables.h"
#include "Dialogs.h"
#include "Filer.h"
#include "Forms.h"
#include "Lists.h"
#include "MemDS.h"
#include "WinBackend.h"
#include "Windows.h"

using namespace vcl;
using namespace corvane;

namespace {

// Exercises the data-aware navigator over an in-memory data set of 100 records, in which N runs
// from 1 to 100 and NAME is "R" followed by N. N() reads the current record's N. Enabled() turns
// the 14 buttons' enabled flags into a string in TCvNavigateBtn order, so one comparison covers
// every button in a given data-set state. Most tests drive the navigator through BtnClick and then
// check the cursor, the record count, the state or the bookmark. Others feed it keyboard messages,
// mouse presses timed on the virtual clock, or a form-file round trip. TearDown clears the
// message-box script before it deletes the form that owns all of these objects.
class Navigator : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 500, 200);
        Data = new TMemDataSet(Form);
        Data->FieldDefs().Add("N", ftInteger);
        Data->FieldDefs().Add("NAME", ftString, 20);
        Data->CreateDataSet();
        // int64_t{i} matches the integer field's value type; record i holds N = i and NAME "R"
        // followed by i.
        for (int i = 1; i <= 100; ++i) Data->AppendRecord({int64_t{i}, "R" + std::to_string(i)});
        // Tests start on record 1.
        Data->First();
        Source = new TDataSource(Form);
        Source->SetDataSet(Data);
        Nav = new TCvDBNavigator(Form);
        Nav->SetParent(Form);
        Nav->SetDataSource(Source);
    }
    void TearDown() override {
        Application()->SetMessageBoxScript(nullptr);
        delete Form;
        Application()->ProcessMessages();
    }
    // Reads N from whichever record the cursor is on.
    int N() const { return Data->FieldByName("N")->AsInteger(); }
    // The enabled buttons as a string of 14 characters, 1 enabled.
    std::string Enabled() const {
        std::string s;
        // The indexes 0 to 13 are cast straight to TCvNavigateBtn. The string therefore follows
        // the enum order, first through goto, as labelled above the cases.
        for (int i = 0; i < 14; ++i) s += Nav->Buttons(static_cast<TCvNavigateBtn>(i))->Enabled() ? '1' : '0';
        return s;
    }

    TForm* Form = nullptr;
    TMemDataSet* Data = nullptr;
    TDataSource* Source = nullptr;
    TCvDBNavigator* Nav = nullptr;
};

TEST_F(Navigator, ButtonsFollowTheDataSetState) {
    //                          first jb prior next jf last ins del edit post cancel refresh mark goto
    struct Case {
        const char* Name;
        std::function<void()> Setup;
        const char* Expected;
    };
    // Example: "in the middle" moves from record 1 to 51. Every move button, insert, delete and
    // edit are on; post and cancel are off; refresh, mark and go-to are on.
    const std::vector<Case> cases = {
        {"at the first record", [&] { Data->First(); }, "00011111100111"},
        {"in the middle", [&] { Data->MoveBy(50); }, "11111111100111"},
        {"at the last record", [&] { Data->Last(); }, "11100011100111"},
        {"editing", [&] { Data->MoveBy(50); Data->Edit(); }, "11111111011100"},
        {"inserting", [&] { Data->MoveBy(50); Data->Insert(); }, "11111111011100"},
        {"read-only", [&] { Data->Close(); Data->SetReadOnly(true); Data->Open(); }, "00011100000110"},
        {"navigator disabled", [&] { Nav->SetEnabled(false); }, "00000000000000"},
        {"closed", [&] { Data->Close(); }, "00000000000000"},
        {"no data source", [&] { Nav->SetDataSource(nullptr); }, "00000000000000"},
        {"empty", [&] { Data->EmptyDataSet(); }, "00000010100111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts over: open, writable, browsing, enabled and bound. State left by the
        // previous case would otherwise change the result.
        if (!Data->Active()) Data->Open();
        Data->SetReadOnly(false);
        if (Data->State() != dsBrowse) Data->Cancel();
        Nav->SetEnabled(true);
        Nav->SetDataSource(Source);
        // The bookmark is set on the current record before First, so go-to can be enabled. In the
        // read-only case, Close drops this bookmark, which is why go-to is off there.
        Nav->BtnClick(mbnbMark);  // a bookmark exists, so go-to may be enabled
        Data->First();
        c.Setup();
        std::string expected = c.Expected;
        EXPECT_EQ(Enabled(), expected);
    }
}

TEST_F(Navigator, EachButtonActsAndReports) {
    std::vector<TCvNavigateBtn> clicks;
    // OnClick records every button pressed, whatever the button did.
    Nav->SetOnClick([&](TObject*, TCvNavigateBtn B) { clicks.push_back(B); });
    Nav->SetConfirmDelete(false);
    Nav->BtnClick(mbnbNext);
    // Next from record 1 lands on 2.
    EXPECT_EQ(N(), 2);
    Nav->BtnClick(mbnbLast);
    EXPECT_EQ(N(), 100);
    Nav->BtnClick(mbnbPrior);
    EXPECT_EQ(N(), 99);
    Nav->BtnClick(mbnbFirst);
    EXPECT_EQ(N(), 1);
    Nav->BtnClick(mbnbEdit);
    EXPECT_EQ(Data->State(), dsEdit);
    Data->FieldByName("NAME")->SetAsString("changed");
    Nav->BtnClick(mbnbCancel);
    EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "R1");
    Nav->BtnClick(mbnbInsert);
    EXPECT_EQ(Data->State(), dsInsert);
    // The inserted record gets N = 0, and posting it gives 101 records.
    Data->FieldByName("N")->SetAsInteger(0);
    Nav->BtnClick(mbnbPost);
    EXPECT_EQ(Data->RecordCount(), 101);
    // Delete removes the current record, which is the one just inserted.
    Nav->BtnClick(mbnbDelete);
    EXPECT_EQ(Data->RecordCount(), 100);
    Nav->BtnClick(mbnbRefresh);
    // The ten clicks are Next, Last, Prior, First, Edit, Cancel, Insert, Post, Delete and Refresh.
    EXPECT_EQ(clicks.size(), 10u);
    EXPECT_EQ(clicks.back(), mbnbRefresh);
    // A click without an active data set still reports.
    Data->Close();
    // With the data set closed there is nothing to move, yet OnClick still fires.
    Nav->BtnClick(mbnbNext);
    EXPECT_EQ(clicks.back(), mbnbNext);
}

TEST_F(Navigator, JumpsStopAtTheEnds) {
    // From record 1, MoveBy(4) reaches record 5. The default jump back would pass the start, so it
    // stops at record 1.
    Data->MoveBy(4);  // record 5 of 100
    Nav->BtnClick(mbnbJumpBack);
    EXPECT_EQ(N(), 1);
    Data->MoveBy(4);
    Nav->BtnClick(mbnbJumpForward);
    // From 5, a jump forward reaches 15, so the default jump is 10 records.
    EXPECT_EQ(N(), 15);
    Nav->SetJump(1000);
    // A jump of 1000 past the end stops at record 100, and jump-forward then turns off.
    Nav->BtnClick(mbnbJumpForward);
    EXPECT_EQ(N(), 100);
    EXPECT_FALSE(Nav->Buttons(mbnbJumpForward)->Enabled());
}

TEST_F(Navigator, BeforeEventsVetoEveryAction) {
    Nav->SetConfirmDelete(false);
    // Setting Cancel stops the action before it runs.
    auto veto = [](TObject*, bool& Cancel) { Cancel = true; };
    Nav->SetOnFirst(veto);
    Nav->SetOnJumpBack(veto);
    Nav->SetOnPrior(veto);
    Nav->SetOnNext(veto);
    Nav->SetOnJumpForward(veto);
    Nav->SetOnLast(veto);
    Nav->SetOnInsert(veto);
    Nav->SetOnDelete(veto);
    Nav->SetOnEdit(veto);
    Nav->SetOnPost(veto);
    Nav->SetOnCancel(veto);
    Nav->SetOnRefresh(veto);
    Nav->SetOnMark(veto);
    Nav->SetOnGoto(veto);
    int clicks = 0;
    Nav->SetOnClick([&](TObject*, TCvNavigateBtn) { ++clicks; });
    Data->MoveBy(10);
    // The casts 0 to 13 click every button once, each against its veto.
    for (int i = 0; i < 14; ++i) Nav->BtnClick(static_cast<TCvNavigateBtn>(i));
    // OnClick fires even when an action is vetoed.
    EXPECT_EQ(clicks, 14);
    // MoveBy(10) put the cursor on record 11, and no vetoed move changed it.
    EXPECT_EQ(N(), 11);
    EXPECT_EQ(Data->State(), dsBrowse);
    EXPECT_EQ(Data->RecordCount(), 100);
    // The vetoed mark left no bookmark.
    EXPECT_FALSE(Nav->Bookmark());
    Application()->ClearShownTexts();
    Nav->SetConfirmDelete(true);
    // The veto comes before the delete question, so no message box is shown.
    Nav->BtnClick(mbnbDelete);  // vetoed before the question
    EXPECT_TRUE(Application()->ShownTexts().empty());
}

TEST_F(Navigator, DeleteAsksFirst) {
    std::vector<std::string> asked;
    // answer is captured by reference, so the script's reply can change between deletes.
    int32_t answer = mrCancel;
    Application()->SetMessageBoxScript([&](const TMessageBoxRequest& R) {
        asked.push_back(R.Text);
        return answer;
    });
    // Record 3.
    Data->MoveBy(2);
    Nav->BtnClick(mbnbDelete);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Delete record?");
    EXPECT_EQ(Data->RecordCount(), 100);
    // Cancel at the question keeps the record and the cursor.
    EXPECT_EQ(N(), 3);
    answer = mrOk;
    Nav->BtnClick(mbnbDelete);
    EXPECT_EQ(Data->RecordCount(), 99);
    // After deleting record 3, the cursor moves to the next record, 4.
    EXPECT_EQ(N(), 4);
    Nav->SetConfirmDelete(false);
    Nav->BtnClick(mbnbDelete);
    // With ConfirmDelete off nothing is asked, so only the two earlier questions were recorded.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Data->RecordCount(), 98);
}

TEST_F(Navigator, MarkAndGotoAcrossEditsAndCloses) {
    // No bookmark exists yet, so go-to is off.
    EXPECT_FALSE(Nav->Buttons(mbnbGoto)->Enabled());
    // Record 7 is marked.
    Data->MoveBy(6);
    Nav->BtnClick(mbnbMark);
    EXPECT_TRUE(Nav->Buttons(mbnbGoto)->Enabled());
    Data->MoveBy(30);
    Data->Edit();
    // While editing, mark and go-to are both off; they come back after Post.
    EXPECT_FALSE(Nav->Buttons(mbnbGoto)->Enabled());
    EXPECT_FALSE(Nav->Buttons(mbnbMark)->Enabled());
    Data->FieldByName("NAME")->SetAsString("edited");
    Data->Post();
    EXPECT_TRUE(Nav->Buttons(mbnbGoto)->Enabled());
    Nav->BtnClick(mbnbGoto);
    // The bookmark still finds record 7 after an edit to record 37 was posted.
    EXPECT_EQ(N(), 7);
    // The marked record deleted: go-to goes nowhere.
    Data->Delete();
    const int here = N();
    Nav->BtnClick(mbnbGoto);
    // Go-to with a bookmark to a deleted record leaves the cursor where it is.
    EXPECT_EQ(N(), here);
    // A new mark replaces the old one; closing lets it go.
    Data->MoveBy(3);
    Nav->BtnClick(mbnbMark);
    // The weak_ptr expires only when no owner of the bookmark is left. Close must therefore
    // release the navigator's copy.
    auto weak = std::weak_ptr<const TBookmarkData>(Nav->Bookmark());
    Data->Close();
    EXPECT_FALSE(Nav->Bookmark());
    EXPECT_TRUE(weak.expired());
    Data->Open();
    // Reopening does not bring back the old bookmark.
    EXPECT_FALSE(Nav->Buttons(mbnbGoto)->Enabled());
    // A bookmark of another data set goes nowhere either.
    Data->MoveBy(5);
    Nav->BtnClick(mbnbMark);
    auto* other = new TMemDataSet(Form);
    other->FieldDefs().Add("N", ftInteger);
    other->CreateDataSet();
    other->AppendRecord({int64_t{42}});
    // The bookmark was taken on Data, but the source now points at another data set.
    Source->SetDataSet(other);
    Nav->BtnClick(mbnbGoto);
    // The foreign bookmark is ignored, and the other set stays on its only record.
    EXPECT_EQ(other->FieldByName("N")->AsInteger(), 42);
}

TEST_F(Navigator, TwoButtonsShareTheWidth) {
    Nav->SetVisible(TButtonSet{mbnbPrior, mbnbNext});
    // Two buttons share 101 pixels. Each steps 50 and is 51 wide, so neighbours share one border
    // pixel.
    Nav->SetBounds(0, 0, 101, 25);
    EXPECT_EQ(Nav->Width(), 101);
    TCvNavButton* a = Nav->Buttons(mbnbPrior);
    TCvNavButton* b = Nav->Buttons(mbnbNext);
    EXPECT_EQ(a->Left(), 0);
    EXPECT_EQ(a->Width(), 51);
    EXPECT_EQ(b->Left(), 50);
    EXPECT_EQ(b->Width(), 51);
    // Hidden buttons are placed past the navigator's right edge.
    EXPECT_GT(Nav->Buttons(mbnbFirst)->Left(), Nav->Width());
    // All fourteen never get narrower than the minimum button width.
    Nav->SetVisible(TButtonSet{mbnbFirst, mbnbJumpBack, mbnbPrior, mbnbNext, mbnbJumpForward, mbnbLast, mbnbInsert,
                               mbnbDelete, mbnbEdit, mbnbPost, mbnbCancel, mbnbRefresh, mbnbMark, mbnbGoto});
    // Fourteen buttons cannot fit in 100x10. The width grows to 14 steps of 19 plus the shared
    // pixel, 267 in all, and the height to 18.
    Nav->SetBounds(0, 0, 100, 10);
    EXPECT_EQ(Nav->Width(), 14 * 19 + 1);
    EXPECT_EQ(Nav->Height(), 18);
    // Leftover pixels are spread over the buttons when aligned.
    Nav->SetAlign(alTop);
    Form->Realign();
    int32_t total = 0;
    // Each button covers its width minus the shared border pixel. The steps plus one pixel must
    // add up to the aligned width, so no pixels are left over.
    for (int i = 0; i < 14; ++i) total += Nav->Buttons(static_cast<TCvNavigateBtn>(i))->Width() - 1;
    EXPECT_EQ(total + 1, Nav->Width());
}

TEST_F(Navigator, HintsAreGermanAndEmptyLinesKeepThem) {
    // The default hints are German text.
    EXPECT_EQ(Nav->Buttons(mbnbFirst)->Hint(), "Erster Datensatz");
    EXPECT_EQ(Nav->Buttons(mbnbPost)->Hint(), "Übernehmen");
    EXPECT_EQ(Nav->Buttons(mbnbGoto)->Hint(), "Zur Markierung springen");
    TStringList hints;
    hints.Add("Anfang");
    hints.Add("");
    hints.Add("Zurück");
    // An empty line in the list keeps that button's default hint. Buttons past the end of the list
    // keep theirs too.
    Nav->SetHints(&hints);
    EXPECT_EQ(Nav->Buttons(mbnbFirst)->Hint(), "Anfang");
    EXPECT_EQ(Nav->Buttons(mbnbJumpBack)->Hint(), "Sprung zurück");
    EXPECT_EQ(Nav->Buttons(mbnbPrior)->Hint(), "Zurück");
    EXPECT_EQ(Nav->Buttons(mbnbNext)->Hint(), "Nächster Datensatz");
    // After SetHints the navigator's ShowHint is expected to be on.
    EXPECT_TRUE(Nav->ShowHint());
}

TEST_F(Navigator, TheKeyboardStaysOnVisibleButtons) {
    Form->Show();
    Nav->SetTabStop(true);
    Nav->SetVisible(TButtonSet{mbnbPrior, mbnbNext, mbnbLast});
    // The focus starts on the first visible button, not on the hidden First.
    EXPECT_EQ(Nav->FocusedButton(), mbnbPrior);  // the first visible one
    Nav->SetFocus();
    Application()->ProcessMessages();
    // Left arrow on the first visible button does not move the focus onto a hidden one.
    Nav->Perform(WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(Nav->FocusedButton(), mbnbPrior);  // no hidden button takes the focus
    Nav->Perform(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(Nav->FocusedButton(), mbnbNext);
    // Space presses the focused button: Next moves from 1 to 2.
    Nav->Perform(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(N(), 2);
    // The second Right arrow has nowhere to go, so the focus stays on Last, the last visible
    // button.
    Nav->Perform(WM_KEYDOWN, VK_RIGHT, 0);
    Nav->Perform(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(Nav->FocusedButton(), mbnbLast);
    Nav->Perform(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(N(), 100);
    // At record 100 Last is disabled, so Space does nothing.
    Nav->Perform(WM_KEYDOWN, VK_SPACE, 0);  // disabled now: nothing
    EXPECT_EQ(N(), 100);
}

TEST_F(Navigator, HoldingNextRepeats) {
    // Time moves only through Clock::Advance, so the repeat delays can be checked exactly.
    Clock::UseVirtualTime(true);
    Form->Show();
    Application()->ProcessMessages();
    TCvNavButton* next = Nav->Buttons(mbnbNext);
    // The centre of the Next button, turned from navigator coordinates into screen coordinates for
    // the fed mouse event.
    const TPoint p = Nav->ClientToScreen(TPoint{next->Left() + next->Width() / 2, next->Height() / 2});
    FeedMouseButton(mbLeftButton, true, p.X, p.Y);
    Application()->ProcessMessages();
    EXPECT_TRUE(next->Down());
    // Pressing alone does not move yet.
    EXPECT_EQ(N(), 1);
    // 399 million clock units is just short of the first repeat.
    Clock::Advance(399ull * 1000000);
    Application()->ProcessMessages();
    EXPECT_EQ(N(), 1);
    Clock::Advance(2ull * 1000000);
    Application()->ProcessMessages();
    // At 401 million the first repeat has fired.
    EXPECT_EQ(N(), 2);
    Clock::Advance(100ull * 1000000);
    Application()->ProcessMessages();
    // Each further 100 million brings one more repeat.
    EXPECT_EQ(N(), 3);
    FeedMouseButton(mbLeftButton, false, p.X, p.Y);
    Application()->ProcessMessages();
    // Releasing the button delivers the ordinary click, so N goes from 3 to 4.
    EXPECT_EQ(N(), 4);  // the release is the click itself
    Clock::Advance(500ull * 1000000);
    Application()->ProcessMessages();
    // Once released, no further repeat fires.
    EXPECT_EQ(N(), 4);
    Clock::UseVirtualTime(false);
}

TEST_F(Navigator, HiddenMarkAndGotoSurviveAFormFile) {
    // Registration lets StringToComponent find the class by its name in the streamed text.
    RegisterClass(TCvDBNavigator::StaticClass());
    // Without a data source, no link to Source is streamed.
    Nav->SetDataSource(nullptr);
    Nav->SetVisible(TButtonSet{mbnbFirst, mbnbJumpBack, mbnbPrior, mbnbNext, mbnbJumpForward, mbnbLast, mbnbInsert,
                               mbnbDelete, mbnbEdit, mbnbPost, mbnbCancel, mbnbRefresh});
    Nav->SetJump(25);
    Nav->SetConfirmDelete(false);
    const std::string text = ComponentToString(Nav);
    // VisibleButtons must be written, or the hidden mark and go-to buttons would reappear on
    // loading.
    EXPECT_NE(text.find("VisibleButtons"), std::string::npos) << text;
    auto copy = std::make_unique<TCvDBNavigator>(nullptr);
    StringToComponent(text, copy.get());
    EXPECT_FALSE(copy->VisibleButtons().Contains(mbnbMark));
    EXPECT_FALSE(copy->Buttons(mbnbGoto)->Visible());
    EXPECT_EQ(copy->Jump(), 25);
    EXPECT_FALSE(copy->ConfirmDelete());
}

TEST_F(Navigator, RefreshIsOffForQueries) {
    auto* db = new TDatabase(Form);
    // ":memory:" gives a database that is not backed by a file.
    db->SetFileName(":memory:");
    db->ExecSQL("CREATE TABLE T (ID INTEGER PRIMARY KEY, X INTEGER)");
    db->ExecSQL("INSERT INTO T (X) VALUES (1)");
    auto* q = new TQuery(Form);
    q->SetDatabase(db);
    q->SetSQL("SELECT * FROM T");
    q->Open();
    Source->SetDataSet(q);
    // Refresh is off for a query.
    EXPECT_FALSE(Nav->Buttons(mbnbRefresh)->Enabled());
    auto* t = new TTable(Form);
    t->SetDatabase(db);
    t->SetTableName("T");
    t->Open();
    Source->SetDataSet(t);
    // The same rows opened as a table do allow Refresh.
    EXPECT_TRUE(Nav->Buttons(mbnbRefresh)->Enabled());
}

}  // namespace
