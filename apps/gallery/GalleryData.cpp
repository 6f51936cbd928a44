// The data-aware components over a SQLite database the gallery makes: a
// grid of a few hundred people, the navigator, and the LCD, lamp and image
// on the current record.
#include <cstdio>
#include <filesystem>

#include "CvDBLcd.h"
#include "CvDBLed.h"
#include "CvDBNavigator.h"
#include "DBCtrls.h"
#include "DBGrids.h"
#include "DBTables.h"
#include "DateTime.h"
#include "Forms.h"
#include "Gallery.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "cvdbimage.h"

namespace gallery {

using namespace vcl;
using namespace corvane;

namespace {

// A small portrait-like picture: a face on a coloured background.
std::string Portrait(int I) {
    // The background cycles every 6 values of I, the skin every 24 (I/6 % 4) and the mouth every
    // 3. Example: I = 7 gives backs[1], skins[1], a straight mouth (7 % 3 = 1) and shoulders in
    // backs[10 % 6] = backs[4].
    static const TColor backs[] = {RGB(70, 130, 180), RGB(205, 92, 92), RGB(60, 179, 113), RGB(218, 165, 32),
                                   RGB(147, 112, 219), RGB(72, 209, 204)};
    static const TColor skins[] = {RGB(255, 224, 189), RGB(234, 192, 134), RGB(198, 134, 66), RGB(141, 85, 36)};
    // Every coordinate below assumes this fixed 96 x 96 box.
    TBitmap b(96, 96);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(backs[I % 6]);
    c->FillRect(TRect{0, 0, 96, 96});
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(RGB(40, 40, 40));
    c->Ellipse(22, 10, 74, 58);  // hair
    c->Brush()->SetColor(skins[(I / 6) % 4]);
    // The face is drawn after the hair so it covers the hair's lower part; swapping the two would
    // hide the face.
    c->Ellipse(26, 18, 70, 66);  // face
    c->Brush()->SetColor(clBlack);
    c->Ellipse(36, 34, 42, 40);
    c->Ellipse(54, 34, 60, 40);
    c->Pen()->SetWidth(2);
    // Every third portrait gets an arc; the others get a flat line as a mouth.
    if (I % 3 == 0)
        c->Arc(38, 40, 58, 58, 38, 50, 58, 50);
    else {
        c->MoveTo(40, 54);
        c->LineTo(56, 54);
    }
    // The pen goes back to width 1 so the shoulders keep a thin outline.
    c->Pen()->SetWidth(1);
    c->Brush()->SetColor(backs[(I + 3) % 6]);
    c->Rectangle(18, 70, 78, 96);  // shoulders
    b.SetPixelFormat(pf8bit);      // a few colours: 256-colour files stay small
    // The bitmap is written to memory and rewound to 0, so ReadAll returns the whole file; the
    // string becomes the PHOTO parameter.
    TMemoryStream m;
    b.SaveToStream(m);
    m.SetPosition(0);
    return m.ReadAll();
}

}  // namespace

// Makes the database file afresh and fills it with 300 rows in one transaction. It opens the table
// through a TTable and one TDataSource, then saves two pictures of the same form. Only pictures
// whose SaveToPng succeeds are returned. An Exception from the database or a control goes to
// stderr, and every picture not yet saved is left out.
std::vector<TPicture> DatabasePictures(const std::filesystem::path& Dir) {
    std::vector<TPicture> out;
    const std::filesystem::path file = Dir / "Corvane-Database.db";
    std::error_code ec;
    // The error_code form does not throw when there is no old file; an old file that still held
    // PEOPLE would make CREATE TABLE fail.
    std::filesystem::remove(file, ec);

    // Every component below is owned by the form, so the single delete at the end frees the
    // database, table, source and controls.
    TForm* form = new TForm(nullptr);
    form->SetCaption("Corvane-Database: a live SQLite database");
    form->SetBounds(20, 20, 660, 420);
    form->SetBorderStyle(bsSingle);
    try {
        auto* db = new TDatabase(form);
        db->SetFileName(file.string());
        db->ExecSQL(
            "CREATE TABLE PEOPLE (ID INTEGER PRIMARY KEY, NAME VARCHAR(24) NOT NULL, CITY VARCHAR(16), "
            "POINTS DECIMAL(8,1), BORN DATE, MEMBER BOOLEAN, PHOTO GRAPHIC)");
        static const char* const first[] = {"Anna", "Ben", "Clara", "David", "Eva", "Felix", "Greta", "Hugo",
                                            "Ida", "Jonas", "Katrin", "Lukas", "Mia", "Noah", "Olga", "Paul"};
        static const char* const last[] = {"Schmidt", "Meyer", "Wagner", "Becker", "Hoffmann", "Koch", "Richter",
                                           "Klein", "Wolf", "Neumann", "Braun", "Zimmermann"};
        static const char* const cities[] = {"Berlin", "Hamburg", "Bonn", "Leipzig", "Dresden", "Kiel", "Jena"};
        db->StartTransaction();
        for (int i = 0; i < 300; ++i) {
            // 7 and 12 share no factor, so last[(i*7)%12] reaches all 12 surnames; i = 5 pairs
            // first[5] with last[11].
            const std::string name = std::string(first[i % 16]) + " " + last[(i * 7) % 12];
            // The values bind in order to :n to :f. For points, i = 30 gives 1110 % 1000 = 110 and
            // 30 % 10 = 0, so "110.0". Born is 97*i days after the first of 1950. Member is false
            // on every third row.
            db->ExecSQL("INSERT INTO PEOPLE (NAME, CITY, POINTS, BORN, MEMBER, PHOTO) VALUES (:n, :c, :p, :b, :m, :f)",
                        {name, std::string(cities[(i * 5) % 7]), std::to_string((i * 37) % 1000) + "." + std::to_string(i % 10),
                         FormatDateTime("yyyy-mm-dd", EncodeDate(1950, 1, 1) + i * 97), i % 3 != 0,
                         Portrait(i)});
        }
        // The commit comes before the TTable opens, so the table reads all 300 rows.
        db->Commit();

        auto* people = new TTable(form);
        people->SetDatabase(db);
        people->SetTableName("PEOPLE");
        people->Open();
        // ID and PHOTO are hidden from the grid; the photo shows in the TCvDBImage instead.
        people->FieldByName("ID")->SetVisible(false);
        people->FieldByName("PHOTO")->SetVisible(false);
        people->FieldByName("NAME")->SetDisplayLabel("Name");
        people->FieldByName("CITY")->SetDisplayLabel("City");
        people->FieldByName("POINTS")->SetDisplayLabel("Points");
        people->FieldByName("BORN")->SetDisplayLabel("Born");
        people->FieldByName("MEMBER")->SetDisplayLabel("Member");
        people->FieldByName("NAME")->SetDisplayWidth(14);
        people->FieldByName("CITY")->SetDisplayWidth(8);
        people->FieldByName("POINTS")->SetDisplayWidth(6);
        // One source feeds the grid, navigator, image, LCD, lamp and text, so all of them follow
        // the same current record.
        auto* source = new TDataSource(form);
        source->SetDataSet(people);

        auto* caption = new TLabel(form);
        caption->SetParent(form);
        caption->SetBounds(10, 8, 400, 16);
        caption->SetCaption("TDBGrid and TCvDBNavigator over 300 rows of a SQLite table");
        auto* grid = new TDBGrid(form);
        grid->SetParent(form);
        grid->SetBounds(10, 28, 420, 300);
        grid->SetDataSource(source);
        auto* nav = new TCvDBNavigator(form);
        nav->SetParent(form);
        nav->SetBounds(10, 336, 281, 25);
        nav->SetDataSource(source);
        nav->SetTop(336);

        auto* l1 = new TLabel(form);
        l1->SetParent(form);
        l1->SetBounds(446, 8, 200, 16);
        l1->SetCaption("TCvDBImage (PHOTO)");
        auto* photo = new TCvDBImage(form);
        photo->SetParent(form);
        photo->SetBounds(446, 28, 110, 110);
        photo->SetDataSource(source);
        photo->SetDataField("PHOTO");
        auto* l2 = new TLabel(form);
        l2->SetParent(form);
        l2->SetBounds(446, 148, 200, 16);
        l2->SetCaption("TCvDBLCD (POINTS)");
        auto* lcd = new TCvDBLCD(form);
        lcd->SetParent(form);
        lcd->SetBounds(446, 168, 196, 64);
        // Six columns hold the longest points value, "999.9", which is five characters.
        lcd->SetCols(6);
        lcd->SetDataSource(source);
        lcd->SetDataField("POINTS");
        auto* l3 = new TLabel(form);
        l3->SetParent(form);
        l3->SetBounds(446, 244, 200, 16);
        l3->SetCaption("TCvDBLed (MEMBER)");
        auto* led = new TCvDBLed(form);
        led->SetParent(form);
        led->SetBounds(446, 264, 40, 40);
        led->SetDataSource(source);
        led->SetDataField("MEMBER");
        auto* memberText = new TDBText(form);
        memberText->SetParent(form);
        memberText->SetBounds(494, 276, 150, 16);
        memberText->SetDataSource(source);
        memberText->SetDataField("NAME");

        // This moves from the first row to the fifth.
        people->MoveBy(4);  // a current row that is not the first
        form->Show();
        // The pending paints run before SaveToPng captures the form.
        Application()->ProcessMessages();
        const std::string name = "Corvane-Database.png";
        if (form->SaveToPng((Dir / name).string()))
            out.push_back({name, "TDBGrid, TCvDBNavigator, TCvDBImage, TCvDBLCD and TCvDBLed on a SQLite table"});
        // Last moves the shared dataset to row 300; the grid scrolls and every data control shows
        // that row once messages run.
        people->Last();
        Application()->ProcessMessages();
        const std::string last2 = "Corvane-Database-last.png";
        if (form->SaveToPng((Dir / last2).string()))
            out.push_back({last2, "The same form after the navigator's Last: the grid shows the end of the table"});
    } catch (const Exception& e) {
        std::fprintf(stderr, "corvane-gallery: database page: %s\n", e.Message().c_str());
    }
    // The delete sits outside the try so the form is freed on both paths; the messages that follow
    // let the destroyed windows finish.
    delete form;
    Application()->ProcessMessages();
    return out;
}

// Built at static initialisation, this adds DatabasePictures to the "Corvane-Database" page with
// order 10.
static TSection Section0("Corvane-Database", 10, &DatabasePictures);

}  // namespace gallery
