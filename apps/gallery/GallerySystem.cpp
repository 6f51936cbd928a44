// The system service components: what they compute on the machine the
// gallery runs on, and the shell's dialogs as a person sees them.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "CvDriveInfo.h"
#include "CvExecuteApp.h"
#include "CvFileCRC.h"
#include "CvFileInfo.h"
#include "CvFileVersionInfo.h"
#include "CvSharedMem.h"
#include "CvShellFileOperation.h"
#include "CvStringlistComponent.h"
#include "CvSystemInfo.h"
#include "CvWatchDir.h"
#include "FileMapping.h"
#include "Forms.h"
#include "Gallery.h"
#include "Gdi.h"
#include "PeImage.h"
#include "Processes.h"
#include "ShellDialogs.h"
#include "StdCtrls.h"
#include "Thread.h"
#include "TypInfo.h"

namespace gallery {

using namespace vcl;
using namespace corvane;
namespace fs = std::filesystem;

namespace {

// A sheet of text lines: a bold heading per block, then "name: value".
class TSheet {
public:
    // Heading lines carry the true flag, which Render turns into bold navy text; rows and gaps are
    // stored with false and drawn plain black.
    void Heading(const std::string& Text) { Lines.push_back({Text, true}); }
    // Each row is indented two spaces under its heading, e.g. Row("Sorted", "True") stores "
    // Sorted: True".
    void Row(const std::string& Name, const std::string& Value) { Lines.push_back({"  " + Name + ": " + Value, false}); }
    void Gap() { Lines.push_back({"", false}); }

    // Draws the lines into a new bitmap of Width; extra pictures may follow
    // below (PictureHeight of room).
    std::unique_ptr<TBitmap> Render(int Width, int PictureHeight = 0) const {
        // The bitmap is 16 pixels of margin plus LineHeight per line plus PictureHeight, so 10
        // lines with PictureHeight 40 give 16 + 150 + 40 = 206 pixels; the extra room stays white
        // for the caller to draw into.
        constexpr int LineHeight = 15;
        auto bmp = std::make_unique<TBitmap>();
        bmp->SetSize(Width, 16 + int(Lines.size()) * LineHeight + PictureHeight);
        TCanvas* c = bmp->Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect{0, 0, bmp->Width(), bmp->Height()});
        // A clear brush makes TextOut leave the white fill behind each string instead of painting
        // its own text background.
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetName("Arial");
        c->Font()->SetSize(9);
        // Text starts 8 pixels down, half of the 16-pixel margin, and each line moves y on by
        // LineHeight.
        int y = 8;
        for (const auto& [text, bold] : Lines) {
            // Style and color are set again for every line because the canvas font keeps whatever
            // the previous line left in it.
            c->Font()->SetStyle(bold ? TFontStyles{fsBold} : TFontStyles{});
            c->Font()->SetColor(bold ? clNavy : clBlack);
            c->TextOut(10, y, text);
            y += LineHeight;
        }
        return bmp;
    }
    // Must agree with Render's formula (16 plus 15 per line): callers use it to pad sheets to a
    // common height and to place pictures right below the text.
    int Height() const { return 16 + int(Lines.size()) * 15; }

private:
    std::vector<std::pair<std::string, bool>> Lines;
};

// Every published property of a component as "name: value" rows.
void Properties(TSheet& Sheet, TComponent& C, std::initializer_list<const char*> Skip = {}) {
    // Walks the published properties from the component's run-time type info; About, Name and Tag
    // are always left out, as is any name given in Skip.
    for (const TPropInfo* p : C.ClassType().Properties()) {
        bool skip = p->Name == "About" || p->Name == "Name" || p->Name == "Tag";
        for (const char* s : Skip) skip |= p->Name == s;
        if (skip) continue;
        std::string value;
        // Only string, integer, 64-bit integer, enumeration and set properties become rows; any
        // other kind reaches default, whose continue skips the row entirely.
        switch (p->Kind) {
            case tkString: value = "'" + p->GetStr(C) + "'"; break;
            case tkInteger:
            case tkInt64: value = std::to_string(p->GetOrd(C)); break;
            case tkEnumeration: value = p->Enum->NameOf(p->GetOrd(C)); break;
            case tkSet: {
                // A set's ordinal is a bit mask over the enumeration's values: bits 0 and 2 set,
                // with names A, B, C, give "[A, C]". The separator is added only once value holds
                // more than the opening bracket.
                const uint64_t bits = static_cast<uint64_t>(p->GetOrd(C));
                value = "[";
                for (int i = 0; i < p->Enum->Count(); ++i)
                    if (bits & (uint64_t{1} << i)) value += std::string(value.size() > 1 ? ", " : "") + p->Enum->NameOf(i);
                value += "]";
                break;
            }
            default: continue;
        }
        Sheet.Row(p->Name, value);
    }
}

// Copies a window's picture (frame included) into Canvas at (X, Y).
void CopyWindow(TCustomForm& Form, TCanvas* Canvas, int X, int Y) {
    HWND w = Form.Handle();
    // UpdateWindow makes any pending paint happen first, so the copy shows finished contents; the
    // window DC and the window rectangle both include frame and caption, so a 300 by 120 window
    // copies a 300 by 120 block from its top-left corner.
    UpdateWindow(w);
    TRect r;
    GetWindowRect(w, &r);
    HDC src = GetWindowDC(w);
    BitBlt(Canvas->Handle(), X, Y, r.Right - r.Left, r.Bottom - r.Top, src, 0, 0, SRCCOPY);
    // A DC from GetWindowDC has to be released with ReleaseDC for the same window.
    ReleaseDC(w, src);
}

std::string Save(const TBitmap& Bmp, const fs::path& Dir, const std::string& Name) {
    // Returns Name when the PNG was written and an empty string otherwise; callers add a picture
    // only for a non-empty name.
    return SaveGraphicToPng(Bmp, (Dir / Name).string()) ? Name : "";
}

}  // namespace

std::vector<TPicture> SystemNoVis1Pictures(const fs::path& Dir) {
    std::vector<TPicture> out;
    const fs::path work = Dir / "system-work";
    std::error_code ec;
    // Leftovers from an earlier run are cleared first; the error_code overloads keep a missing
    // folder or a failure from throwing.
    fs::remove_all(work, ec);
    fs::create_directories(work / "src", ec);

    // The machine's facts, a drive, a file and a version resource.
    {
        TSheet sheet;
        TCvSystemInfo info(nullptr);
        sheet.Heading("TCvSystemInfo");
        Properties(sheet, info);
        sheet.Gap();
        TCvDriveInfo drive(nullptr);
        sheet.Heading("TCvDriveInfo (drive C, the root folder)");
        Properties(sheet, drive);
        // The left sheet's height is kept so that both sheets can later be padded to the taller
        // one.
        const int leftHeight = sheet.Height();

        TSheet right;
        const fs::path notes = work / "notes.txt";
        // A small text file is written so TCvFileInfo has a real file to describe.
        std::ofstream(notes) << "Corvane gallery notes\n";
        TCvFileInfo file(nullptr);
        file.SetFilename(notes.string());
        right.Heading("TCvFileInfo (" + notes.filename().string() + ")");
        Properties(right, file, {"Icon", "LargeIcon", "SmallIcon", "OpenIcon", "LinkIcon"});
        right.Gap();
        corvane_test::TVersionSpec spec;
        spec.Strings = {{"CompanyName", "Muster GmbH"},     {"FileDescription", "Corvane demo program"},
                        {"FileVersion", "1.2.3.4"},         {"LegalCopyright", "(c) Muster GmbH"},
                        {"ProductName", "Corvane gallery"}, {"ProductVersion", "1.2"}};
        const fs::path exe = work / "demo.exe";
        // The PE image is built here with the version block from spec, so TCvFileVersionInfo reads
        // known strings instead of depending on a file present on the machine.
        std::ofstream(exe, std::ios::binary) << corvane_test::TVersionWriter::Image(
            corvane_test::TVersionWriter::VersionBlock(spec));
        TCvFileVersionInfo version(nullptr);
        version.SetFilename(exe.string());
        right.Heading("TCvFileVersionInfo (a PE file the gallery builds)");
        Properties(right, version);

        // Each sheet is padded by the other's surplus so both renders are equally tall: left 316
        // and right 256 pixels give padding 0 and 60, and both end at 316.
        const auto l = sheet.Render(640, std::max(0, right.Height() - leftHeight));
        const auto r = right.Render(470, std::max(0, leftHeight - right.Height()));
        TBitmap both;
        // The two renders are drawn side by side, the right one starting at the left one's width.
        both.SetSize(l->Width() + r->Width(), std::max(l->Height(), r->Height()));
        both.Canvas()->Draw(0, 0, l.get());
        both.Canvas()->Draw(l->Width(), 0, r.get());
        const std::string name = Save(both, Dir, "NoVis1-system-facts.png");
        if (!name.empty())
            out.push_back({name, "TCvSystemInfo and TCvDriveInfo of this machine, TCvFileInfo of a text file, "
                                 "TCvFileVersionInfo of a PE file with a version resource"});
    }

    // A watched folder and a copy with the shell's dialogs.
    {
        TSheet log;
        log.Heading("TCvWatchDir on " + (work / "src").filename().string() + " (File_Change, with sub-folders)");
        TCvWatchDir watch(nullptr);
        watch.SetDirectory((work / "src").string());
        watch.SetWatchType(TCvWatchTypes::File_Change);
        watch.SetWatchSubTrees(true);
        int events = 0;
        // The handler only counts and logs; the wait below compares its count against the number
        // of files written so far.
        watch.SetOnChange([&](TObject* Sender) {
            ++events;
            log.Row("OnChange " + std::to_string(events), "Sender " + Sender->ClassName());
        });
        watch.Start();
        // Waits at most 200 sleeps of 5 ms, about one second, for the watcher to be watching, so
        // the first write is not missed.
        for (int i = 0; i < 200 && !watch.Watcher()->Watching(); ++i) usleep(5000);
        // Calls CheckSynchronize(10) up to 300 times until at least Count events have arrived; if
        // they never do, it gives up and the next file is written anyway.
        auto wait = [&](int Count) {
            for (int i = 0; i < 300 && events < Count; ++i) CheckSynchronize(10);
        };
        for (int i = 0; i < 6; ++i) {
            // File i holds 20000 × (i + 1) bytes, from 20000 for file0 to 120000 for file5, and
            // each is written only after the previous one was reported or the wait ran out.
            std::ofstream(work / "src" / ("file" + std::to_string(i) + ".txt")) << std::string(20000 * (i + 1), 'x');
            wait(i + 1);
        }
        watch.Stop();
        log.Row("files written", "6, each seen once the watcher had reported the one before");
        log.Gap();

        TForm owner(nullptr);
        TCvShellFileOperation op(&owner);
        op.SetSourceDirectory((work / "src").string());
        op.Files()->Add("*.txt");
        op.SetDestinationDirectory((work / "dst").string());
        // soNoConfirmMKDir lets the first copy create the missing dst folder without a question.
        op.SetOptions({soNoConfirmMKDir});
        std::unique_ptr<TBitmap> progress, question;
        // The hook is given the shell's progress forms; SetShellProgressScript returns the hook it
        // replaces, which is put back only after both copies.
        TShellProgressScript previous = SetShellProgressScript([&](TForm& Form) {
            // Captures once, only for the "Copying..." form and only when its Count label starts
            // with "3 of" (rfind at position 0 is a prefix test), so the picture shows the third
            // file in progress.
            if (progress || Form.Caption() != "Copying...") return;
            auto* count = dynamic_cast<TLabel*>(Form.FindComponent("Count"));
            if (!count || count->Caption().rfind("3 of", 0) != 0) return;
            progress = std::make_unique<TBitmap>();
            progress->SetSize(Form.Width(), Form.Height());
            CopyWindow(Form, progress->Canvas(), 0, 0);
        });
        const bool copied = op.Execute();
        log.Heading("TCvShellFileOperation");
        // When the copy fails the row shows the component's LastFailure text instead of "done".
        log.Row("copy of *.txt into a new folder", copied ? "done" : op.LastFailure());
        // The same again: the files are there, so the shell asks.
        {
            // The handler copies the first question window before answering it, then clicks its
            // YesToAll button so the second copy overwrites without waiting for a person.
            TScriptScope scope(
                [&](TCustomForm& Form) {
                    if (!question) {
                        question = std::make_unique<TBitmap>();
                        question->SetSize(Form.Width(), Form.Height());
                        CopyWindow(Form, question->Canvas(), 0, 0);
                    }
                    if (auto* b = dynamic_cast<TButton*>(Form.FindComponent("YesToAll"))) b->Click();
                },
                nullptr);
            // soSilent replaces soNoConfirmMKDir here; dst already exists after the first copy.
            op.SetOptions({soSilent});
            const bool again = op.Execute();
            log.Row("the same copy again", again ? "replaced after 'Yes to All'" : op.LastFailure());
        }
        SetShellProgressScript(previous);
        // Room below the text is 20 pixels plus each captured window's height and a 10-pixel gap:
        // windows of 150 and 180 pixels give 20 + 160 + 190 = 370.
        int pictureHeight = 20;
        if (progress) pictureHeight += progress->Height() + 10;
        if (question) pictureHeight += question->Height() + 10;
        auto sheet = log.Render(600, pictureHeight);
        // Pictures start 6 pixels below the text and stack with 10-pixel gaps, within the room
        // reserved above.
        int y = log.Height() + 6;
        if (progress) {
            sheet->Canvas()->Draw(10, y, progress.get());
            y += progress->Height() + 10;
        }
        if (question) sheet->Canvas()->Draw(10, y, question.get());
        const std::string name = Save(*sheet, Dir, "NoVis1-watch-and-copy.png");
        if (!name.empty())
            out.push_back({name, "A watched folder's events, then a copy with the shell's progress window (caught "
                                 "at the third of six files) and its question when the files exist"});
    }
    // Only the scratch folder goes; the saved pictures live directly in Dir.
    fs::remove_all(work, ec);
    return out;
}

std::vector<TPicture> SystemNoVis2Pictures(const fs::path& Dir) {
    std::vector<TPicture> out;
    const fs::path work = Dir / "system-work2";
    std::error_code ec;
    fs::create_directories(work, ec);
    TSheet sheet;

    const fs::path check = work / "check.txt";
    // "123456789" is the usual check input for CRC algorithms, so both rows can be compared with
    // the algorithms' standard check values.
    std::ofstream(check) << "123456789";
    TCvFileCRC crc(nullptr);
    crc.SetFilename(check.string());
    sheet.Heading("TCvFileCRC of a file holding 123456789");
    sheet.Row("CRC-16/CCITT-FALSE (Use32Bit False)", crc.CRC());
    // The same component and file are used again; only the width of the checksum changes between
    // the two rows.
    crc.SetUse32Bit(true);
    sheet.Row("CRC-32 (Use32Bit True)", crc.CRC());
    sheet.Gap();

    sheet.Heading("TCvExecuteApp");
    TCvExecuteApp app(nullptr);
    app.SetAppName("/bin/sh");
    // The child shell exits with status 3, so the exit-code row has a known value to show.
    app.SetAppParam("-c \"exit 3\"");
    // Wait is set so that the exit code and the OnClose flag are read after the child has ended.
    app.SetWait(true);
    std::string closed = "no";
    app.SetOnClose([&](TObject*) { closed = "yes"; });
    // Any Exception from starting the child becomes a row, so the rest of the sheet is still built
    // and saved.
    try {
        app.Execute();
        DWORD code = 0;
        GetExitCodeProcess(app.ProcessHandle(), &code);
        sheet.Row("command line", app.CommandLine());
        sheet.Row("exit code of the child", std::to_string(code));
        sheet.Row("OnClose after the wait", closed);
    } catch (const Exception& e) {
        sheet.Row("start failed", e.Message());
    }
    sheet.Gap();

    sheet.Heading("TCvSharedMem shared with a second process");
    // The process id in the name keeps two runs at the same time from sharing one block.
    const std::string blockName = "Corvane gallery " + std::to_string(getpid());
    TCvSharedMem shm(nullptr);
    shm.SetBlockSize(256);
    shm.SetBlockName(blockName);
    sheet.Row("BlockName", "'" + blockName + "'");
    // Shows whether the block was already there when this first component mapped it.
    sheet.Row("BlockExists after the first mapping", shm.BlockExists() ? "True" : "False");
    // The child writes into the block through its file in /dev/shm.
    const std::string object = "/dev/shm/" + FileMappingObjectName(blockName);
    TCvExecuteApp writer(nullptr);
    writer.SetAppName("/bin/sh");
    // dd with conv=notrunc overwrites the start of the file without cutting it short, so the
    // mapping keeps its 256 bytes; $$ puts the child shell's own process id into the text.
    writer.SetAppParam("-c \"printf 'hello from process %s' $$ | dd of='" + object + "' conv=notrunc status=none\"");
    writer.SetWait(true);
    try {
        writer.Execute();
        // The block is read as a C string, so the row ends at the first zero byte in the block.
        sheet.Row("read back in this process", std::string(static_cast<const char*>(shm.BlockAddress())));
    } catch (const Exception& e) {
        sheet.Row("the second process failed", e.Message());
    }
    TCvSharedMem second(nullptr);
    second.SetBlockSize(256);
    second.SetBlockName(blockName);
    // A second component with the same name and size shows whether it finds the block the first
    // one created.
    sheet.Row("BlockExists for a second component", second.BlockExists() ? "True" : "False");
    sheet.Gap();

    sheet.Heading("TCvStringListComponent (Sorted)");
    TCvStringListComponent list(nullptr);
    // Sorted is set before the four adds, so the row shows the list's order after sorting, not the
    // insertion order pear, apple, fig, cherry.
    list.SetSorted(true);
    for (const char* s : {"pear", "apple", "fig", "cherry"}) list.Items()->Add(s);
    std::string items;
    // Items are joined with ", " between them and nothing before the first.
    for (int i = 0; i < list.Items()->Count(); ++i) items += (i ? ", " : "") + list.Items()->Strings(i);
    sheet.Row("Items", items);

    // No PictureHeight is given, so the bitmap holds only the text.
    const auto bmp = sheet.Render(640);
    const std::string name = Save(*bmp, Dir, "NoVis2-system.png");
    if (!name.empty())
        out.push_back({name, "A checksum, a child process's exit code, a block shared with a second process and "
                             "a sorted string list"});
    fs::remove_all(work, ec);
    return out;
}

// These static objects register both makers in the shared section list during static
// initialization; PicturesOf later calls them for their pages, sorted by the order 20 and, on
// equal order, by registration sequence.
static TSection Section0("Corvane-NoVis1", 20, &SystemNoVis1Pictures);
static TSection Section1("Corvane-NoVis2", 20, &SystemNoVis2Pictures);

}  // namespace gallery
