// The data-aware LCD, lamp and image: what they show for the current
// record, what they write back, and the image's sizing, clipboard, bad
// blobs and picture kinds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Clipbrd.h"
#include "CvDBLcd.h"
#include "CvDBLed.h"
#include "DB.h"
#include "Forms.h"
#include "Graphics.h"
#include "ImageCodecs.h"
#include "MemDS.h"
#include "cvdbimage.h"

using namespace vcl;
using namespace corvane;

namespace {

// Checks what the data-aware LCD, lamp and image show for the current record of an in-memory data
// set and what they write back to it. BitmapBytes paints a solid-colour bitmap, saves it to a
// memory stream and returns the bytes, which the fixture stores in the PHOTO blob field. The three
// records hold a 20x20 red picture, then a NULL price with a 200x150 blue picture, then a NULL
// DONE with a PHOTO that is no picture at all. Each test builds its control on the fixture's form
// and binds it to Source. It then moves, edits, closes or reopens Data and checks the control's
// text, lamp state, picture or size. TearDown drops any scripted message box and deletes the form,
// which owns the data set, the source and every control.
std::string BitmapBytes(int W, int H, TColor C) {
    TBitmap b(W, H);
    b.Canvas()->Brush()->SetColor(C);
    b.Canvas()->FillRect(TRect{0, 0, W, H});
    TMemoryStream m;
    b.SaveToStream(m);
    // Saving leaves the position at the end of the stream, so it is rewound first; otherwise
    // ReadAll would return nothing.
    m.SetPosition(0);
    return m.ReadAll();
}

class Displays : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 500, 400);
        // The form owns the data set and the source, so deleting the form in TearDown frees them
        // along with the controls.
        Data = new TMemDataSet(Form);
        Data->FieldDefs().Add("PRICE", ftFloat);
        Data->FieldDefs().Add("STATUS", ftString, 10);
        Data->FieldDefs().Add("DONE", ftBoolean);
        Data->FieldDefs().Add("PHOTO", ftGraphic);
        Data->FieldDefs().Add("NOTE", ftString, 10);
        Data->CreateDataSet();
        // Values go by position in FieldDefs order: PRICE, STATUS, DONE, PHOTO, NOTE.
        Data->AppendRecord({12.5, std::string("open"), true, BitmapBytes(20, 20, clRed), std::string("x")});
        // std::monostate makes PRICE NULL, and this record gives no value for NOTE.
        Data->AppendRecord({std::monostate{}, std::string("Closed"), false, BitmapBytes(200, 150, clBlue)});
        // This PHOTO text cannot be read as a picture; the image tests use it for the
        // unreadable-blob case.
        Data->AppendRecord({3.0, std::string("PENDING"), std::monostate{}, std::string("not a picture")});
        // Every test starts on the first record, with price 12.5 and the 20x20 picture.
        Data->First();
        Source = new TDataSource(Form);
        Source->SetDataSet(Data);
    }
    void TearDown() override {
        // A script lambda captures a test's local vector by reference, so it must be cleared
        // before that vector is gone.
        Application()->SetMessageBoxScript(nullptr);
        delete Form;
        // Runs any messages posted while the form's windows were destroyed, so none reach the next
        // test.
        Application()->ProcessMessages();
    }
    TForm* Form = nullptr;
    TMemDataSet* Data = nullptr;
    TDataSource* Source = nullptr;
};

TEST_F(Displays, TheLcdShowsTheDisplayText) {
    auto* lcd = new TCvDBLCD(Form);
    lcd->SetParent(Form);
    lcd->SetDataSource(Source);
    lcd->SetDataField("PRICE");
    // The LCD shows the field's display text, so 12.5 appears as "12.5".
    EXPECT_EQ(lcd->GetText(), "12.5");
    Data->Next();
    EXPECT_EQ(lcd->GetText(), "");  // NULL empties it
    lcd->SetDataField("STATUS");
    // Text appears in upper case: the stored "Closed" shows as "CLOSED".
    EXPECT_EQ(lcd->GetText(), "CLOSED");
    Data->Edit();
    Data->FieldByName("STATUS")->SetAsString("busy");
    // An unposted edit shows at once, without a Post.
    EXPECT_EQ(lcd->GetText(), "BUSY");
    Data->Cancel();
    Data->Close();
    EXPECT_EQ(lcd->GetText(), "");
    // In the designer, without a field, it shows its own name.
    auto* designed = new TCvDBLCD(Form);
    designed->SetName("PriceLcd");
    designed->SetDesigning(true);
    designed->SetDataSource(Source);
    Data->Open();
    // The name "PriceLcd" appears upper-cased, just as field text does.
    EXPECT_EQ(designed->GetText(), "PRICELCD");
    // CM_GETDATALINK returns the control's own data link as the message result.
    EXPECT_EQ(reinterpret_cast<TDataLink*>(designed->Perform(CM_GETDATALINK, 0, 0)), designed->DataLink());
    // Deleting the source must clear the LCD's reference to it. Source is nulled so that nothing
    // touches the freed object afterwards.
    delete Source;
    Source = nullptr;
    EXPECT_EQ(lcd->DataSource(), nullptr);
}

TEST_F(Displays, TheLampMatchesCheckedValues) {
    auto* led = new TCvDBLed(Form);
    led->SetParent(Form);
    // The default check and uncheck values are the German words for true and false.
    EXPECT_EQ(led->ValueChecked(), "Wahr");
    EXPECT_EQ(led->ValueUnchecked(), "Falsch");
    EXPECT_FALSE(led->Highlighted());
    led->SetDataSource(Source);
    led->SetDataField("STATUS");
    led->SetValueCheck("OPEN");
    EXPECT_TRUE(led->Highlighted());  // case is ignored
    Data->Next();
    // The second record's "Closed" is not in the list "OPEN".
    EXPECT_FALSE(led->Highlighted());
    led->SetValueCheck("open ; closed");  // re-evaluated at once, entries trimmed
    // After trimming, the list is "open" and "closed", so the current "Closed" matches without any
    // record move.
    EXPECT_TRUE(led->Highlighted());
    Data->Next();
    // "PENDING" is in neither entry.
    EXPECT_FALSE(led->Highlighted());
    // A Boolean field decides by itself, whatever ValueChecked says.
    led->SetDataField("DONE");
    Data->First();
    EXPECT_TRUE(led->Highlighted());
    Data->Next();
    EXPECT_FALSE(led->Highlighted());
    Data->Next();
    EXPECT_FALSE(led->Highlighted());  // NULL: unlit
    // ValueMatch checks for membership in a semicolon list and ignores case, so "b" matches "B".
    EXPECT_TRUE(TCvDBLed::ValueMatch("a;B;c", "b"));
    EXPECT_FALSE(TCvDBLed::ValueMatch("a;B;c", "d"));
}

TEST_F(Displays, TheLampWritesItsStateBack) {
    auto* led = new TCvDBLed(Form);
    led->SetDataSource(Source);
    led->SetDataField("STATUS");
    led->SetValueCheck("yes;y");
    led->SetValueUncheck("no");
    Data->Edit();
    // SetHigh alone does not reach the field. Modified marks the link as changed, so Post asks the
    // lamp for its value.
    led->SetHigh(true);
    led->DataLink()->Modified();
    Data->Post();
    // Only the first entry of the check list, "yes", is written, not "y".
    EXPECT_EQ(Data->FieldByName("STATUS")->AsString(), "yes");
    // With an empty list there is nothing to write: the field keeps its text.
    led->SetValueUncheck("");
    Data->Edit();
    led->SetHigh(false);
    led->DataLink()->Modified();
    Data->Post();
    EXPECT_EQ(Data->FieldByName("STATUS")->AsString(), "yes");
    // For a Boolean field the lamp writes the flag itself: unlit stores false.
    led->SetDataField("DONE");
    Data->Edit();
    led->SetHigh(false);
    led->DataLink()->Modified();
    Data->Post();
    EXPECT_FALSE(Data->FieldByName("DONE")->AsBoolean());
}

TEST_F(Displays, TheImageLoadsAndSizesItself) {
    auto* img = new TCvDBImage(Form);
    img->SetParent(Form);
    // These 105x105 bounds become the standard size that StandardWidth reports later.
    img->SetBounds(30, 40, 105, 105);
    img->SetAutoSize(true);
    // With this set, a picture smaller than the standard size leaves the image at 105x105 instead
    // of shrinking it to 20x20.
    img->SetSizeIfPictureToSmall(true);
    img->SetDataSource(Source);
    img->SetDataField("PHOTO");
    ASSERT_TRUE(img->PictureLoaded());
    EXPECT_EQ(img->Picture()->Width(), 20);
    EXPECT_EQ(img->Width(), 105);  // small picture: the standard size
    EXPECT_EQ(img->Height(), 105);
    Data->Next();
    // A picture larger than the standard size sets the image to that picture's size.
    EXPECT_EQ(img->Width(), 200);
    EXPECT_EQ(img->Height(), 150);
    // It keeps its place, painting never moves it, and it never shrinks to nothing.
    Form->Show();
    Application()->ProcessMessages();
    img->Repaint();
    // Resizing and repainting keep the top-left corner where SetBounds put it.
    EXPECT_EQ(img->Left(), 30);
    EXPECT_EQ(img->Top(), 40);
    img->SetStandardWidth(0);
    // A standard width of 0 is refused, so 105 stays.
    EXPECT_EQ(img->StandardWidth(), 105);
    Data->Next();  // unreadable blob: empty picture, standard size
    EXPECT_EQ(img->Width(), 105);
}

TEST_F(Displays, AnUnreadableBlobIsReportedOnce) {
    std::vector<std::string> shown;
    // Each message box text is collected, and OK is answered so the test does not stop at the
    // dialog.
    Application()->SetMessageBoxScript([&](const TMessageBoxRequest& R) {
        shown.push_back(R.Text);
        return mrOk;
    });
    auto* img = new TCvDBImage(Form);
    img->SetDataSource(Source);
    img->SetDataField("PHOTO");
    // The last record holds the unreadable PHOTO.
    Data->Last();
    // A failed decode still counts as loaded: the picture is simply empty.
    EXPECT_TRUE(img->PictureLoaded());
    EXPECT_TRUE(img->Picture()->Graphic() == nullptr || img->Picture()->Graphic()->Empty());
    // Last lands on the bad record again, and Prior then Next returns to it once more. The
    // expected count of 1 shows it is reported only once over three visits.
    Data->First();
    Data->Last();
    Data->Prior();
    Data->Next();
    ASSERT_EQ(shown.size(), 1u);
    // The report must name the field so the user can tell which blob failed.
    EXPECT_NE(shown[0].find("PHOTO"), std::string::npos) << shown[0];
}

TEST_F(Displays, WithoutAutoDisplayTheLabelShowsUntilAsked) {
    auto* img = new TCvDBImage(Form);
    img->SetParent(Form);
    img->SetAutoDisplay(false);
    img->SetDataSource(Source);
    img->SetDataField("PHOTO");
    EXPECT_FALSE(img->PictureLoaded());
    Form->Show();
    Application()->ProcessMessages();
    img->SetFocus();
    // With AutoDisplay off, a Return key press is what loads the picture.
    img->Perform(WM_CHAR, 13, 0);
    EXPECT_TRUE(img->PictureLoaded());
    EXPECT_EQ(img->Picture()->Width(), 20);
    Data->Next();
    // Moving to another record drops the loaded picture until it is asked for again.
    EXPECT_FALSE(img->PictureLoaded());
    img->LoadPicture();
    EXPECT_EQ(img->Picture()->Width(), 200);
}

TEST_F(Displays, PicturesAreStoredAsTheyAreAndEscapeRestores) {
    auto* img = new TCvDBImage(Form);
    img->SetDataSource(Source);
    img->SetDataField("PHOTO");
    const std::string stored = Data->FieldByName("PHOTO")->AsString();
    // An icon pasted in is stored as an icon, not dropped.
    TIconImage ii;
    // The pixel and mask vectors each need Width*Height entries: 16*16 = 256.
    ii.Width = ii.Height = 16;
    ii.Pixels.assign(256, 0xFF00FF00u);
    ii.Mask.assign(256, 0);
    TIcon icon;
    icon.SetImage(ii);
    Data->Edit();
    img->Picture()->SetGraphic(&icon);
    Data->Post();
    const std::string bytes = Data->FieldByName("PHOTO")->AsString();
    ASSERT_GE(bytes.size(), 4u);
    // The stored bytes must start with an icon's four-byte header rather than a bitmap's, so the
    // icon was kept as it is.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\1\0", 4));
    // Escape while editing brings back what is stored.
    Data->Edit();
    TBitmap other(5, 5);
    img->Picture()->SetGraphic(&other);
    // WM_CHAR 27 (Escape) reloads the field, so the 5x5 bitmap gives way to the stored 16x16 icon.
    img->Perform(WM_CHAR, 27, 0);
    EXPECT_EQ(img->Picture()->Width(), 16);
    Data->Cancel();
    // Cutting empties the picture and the field when posted.
    Data->Edit();
    img->CutToClipboard();
    // Cutting puts the picture on the clipboard as a bitmap before it clears the image.
    EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
    Data->Post();
    // Posting an emptied picture stores NULL, not an empty blob.
    EXPECT_TRUE(Data->FieldByName("PHOTO")->IsNull());
    // Pasting puts the clipboard's bitmap in.
    img->PasteFromClipboard();
    // Pasting puts the data set into edit mode by itself.
    EXPECT_EQ(Data->State(), dsEdit);
    Data->Post();
    // Bitmap streams start with "BM", so the pasted picture is stored as a bitmap.
    EXPECT_EQ(Data->FieldByName("PHOTO")->AsString().substr(0, 2), "BM");
    (void)stored;
}

TEST_F(Displays, AReadOnlyDataSetTakesNoPaste) {
    TBitmap bmp(8, 8);
    // The clipboard holds an 8x8 bitmap, so a paste that got through would change the width from
    // 20 to 8.
    Clipboard()->Assign(&bmp);
    auto* img = new TCvDBImage(Form);
    img->SetDataSource(Source);
    img->SetDataField("PHOTO");
    Data->SetReadOnly(true);
    img->PasteFromClipboard();
    // The refused paste does not even start an edit.
    EXPECT_EQ(Data->State(), dsBrowse);
    EXPECT_EQ(img->Picture()->Width(), 20);
    img->SetReadOnly(false);
    Data->SetReadOnly(false);
    // A field that is no blob is refused for loading a file.
    img->SetDataField("NOTE");
    // NOTE is a string field, so LoadFromFile throws EDatabaseError. The file path is never used,
    // and nothing is loaded.
    EXPECT_THROW(img->LoadFromFile("/nonexistent.bmp"), EDatabaseError);
    EXPECT_FALSE(img->PictureLoaded());
}

}  // namespace
