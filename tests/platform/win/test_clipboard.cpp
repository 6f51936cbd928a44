// The clipboard and global memory blocks: ownership, delayed rendering,
// synthesised formats, threads, and a backend standing for another program.
#include <thread>

#include "test_win_support.h"

using namespace wintest;

namespace {

class Clipboard : public TWinTest {
protected:
    // Empties the clipboard after each test, so no contents or owner carry over into the next one;
    // the base class's TearDown runs after that.
    void TearDown() override {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        TWinTest::TearDown();
    }
};

// Locks the global block behind a clipboard handle and copies all GlobalSize bytes, so text comes
// back with its terminating zero.
std::string Bytes(HANDLE H) {
    auto h = reinterpret_cast<HGLOBAL>(H);
    const char* p = static_cast<const char*>(GlobalLock(h));
    std::string s(p, GlobalSize(h));
    GlobalUnlock(h);
    return s;
}

TEST(GlobalMemory, BlocksAreZeroedResizableAndHandlesNeverComeBack) {
    // GHND gives a zero-filled block, as the next check shows.
    HGLOBAL a = GlobalAlloc(GHND, 4);
    ASSERT_NE(a, nullptr);
    auto* p = static_cast<uint8_t*>(GlobalLock(a));
    EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
    p[0] = 7;
    // GlobalUnlock returns FALSE when the lock count drops to zero.
    EXPECT_FALSE(GlobalUnlock(a));  // the last lock is gone
    // A moveable reallocation keeps the same handle and the existing first byte.
    EXPECT_EQ(GlobalReAlloc(a, 100, GMEM_MOVEABLE), a);
    EXPECT_EQ(GlobalSize(a), 100u);
    EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(a))[0], 7);
    GlobalUnlock(a);
    EXPECT_EQ(GlobalFree(a), nullptr);
    // Freeing a handle twice returns the handle itself as failure. The freed handle then locks to
    // null, has size 0, and is not handed out again by the next allocation.
    EXPECT_EQ(GlobalFree(a), a);  // already gone: fails harmlessly
    EXPECT_EQ(GlobalLock(a), nullptr);
    EXPECT_EQ(GlobalSize(a), 0u);
    HGLOBAL b = GlobalAlloc(GHND, 4);
    EXPECT_NE(b, a);
    GlobalFree(b);
    // A request just over 1 GiB is refused with ERROR_NOT_ENOUGH_MEMORY.
    EXPECT_EQ(GlobalAlloc(GHND, (size_t(1) << 30) + 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(Clipboard, TextIsSynthesisedBetweenUtf8AndUtf16) {
    // Only UTF-8 text is set, yet both text formats are available and no bitmap is.
    ASSERT_TRUE(SetClipboardText("Grüße 𝄞"));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    ASSERT_TRUE(OpenClipboard(nullptr));
    const std::string u16 = Bytes(GetClipboardData(CF_UNICODETEXT));
    // G r ü ß e ' ' and a surrogate pair, then the terminating zero.
    ASSERT_EQ(u16.size(), (6 + 2 + 1) * 2u);
    // Each UTF-16 unit takes two little-endian bytes, so byte 4 is the low byte of the third unit,
    // ü.
    EXPECT_EQ(uint8_t(u16[4]), 0xFC);
    // The surrogate pair is units 6 and 7, at bytes 12 to 15, each read low byte first.
    EXPECT_EQ(uint8_t(u16[12]) | (uint8_t(u16[13]) << 8), 0xD834);
    EXPECT_EQ(uint8_t(u16[14]) | (uint8_t(u16[15]) << 8), 0xDD1E);
    // Putting UTF-16 in gives it back as UTF-8.
    EmptyClipboard();
    const char16_t w[] = u"ab€";
    // sizeof w includes the terminating zero: four char16_t, eight bytes.
    SetClipboardData(CF_UNICODETEXT, GlobalAllocCopy(w, sizeof w));
    CloseClipboard();
    EXPECT_EQ(GetClipboardText(), "ab€");
}

TEST_F(Clipboard, OnlyTheOpenerMayChangeItAndEmptyingTellsThePreviousOwner) {
    HWND first = MakeWindow(WS_POPUP, 0, Bounds(0, 0, 10, 10));
    HWND second = MakeWindow(WS_POPUP, 0, Bounds(0, 0, 10, 10));
    // SetClipboardData before OpenClipboard returns null with ERROR_CLIPBOARD_NOT_OPEN.
    EXPECT_EQ(SetClipboardData(CF_TEXT, GlobalAllocCopy("x", 2)), nullptr);  // not open
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    // Setting text with a window makes that window the owner.
    ASSERT_TRUE(SetClipboardText("one", first));
    EXPECT_EQ(GetClipboardOwner(), first);
    const DWORD seq = GetClipboardSequenceNumber();

    // Another thread cannot open it while this one holds it.
    ASSERT_TRUE(OpenClipboard(second));
    BOOL otherOpened = TRUE;
    // The thread is joined before otherOpened is read, so its OpenClipboard has finished when it
    // is checked.
    std::thread([&] { otherOpened = OpenClipboard(nullptr); }).join();
    EXPECT_FALSE(otherOpened);
    // Cleared so only the messages that EmptyClipboard sends are checked.
    Log().clear();
    // EmptyClipboard by the opener makes second the owner and sends WM_DESTROYCLIPBOARD only to
    // first, the previous owner. It also raises the sequence number.
    EmptyClipboard();
    EXPECT_EQ(MessagesOf(first), (std::vector<UINT>{WM_DESTROYCLIPBOARD}));
    EXPECT_EQ(GetClipboardOwner(), second);
    EXPECT_GT(GetClipboardSequenceNumber(), seq);
    CloseClipboard();
    // Once this thread has closed the clipboard, another thread can open it; it closes it again so
    // it is not left held.
    std::thread([&] {
        otherOpened = OpenClipboard(nullptr);
        CloseClipboard();
    }).join();
    EXPECT_TRUE(otherOpened);
}

TEST_F(Clipboard, PromisedDataIsRenderedByTheOwnerOnDemand) {
    HWND owner = MakeWindow(WS_POPUP, 0, Bounds(0, 0, 10, 10));
    int renders = 0;
    // On WM_RENDERFORMAT the wParam is the format asked for, and the owner supplies it with
    // SetClipboardData while it is rendering.
    SetHandler(owner, [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT&) {
        if (m != WM_RENDERFORMAT) return false;
        ++renders;
        SetClipboardData(UINT(wp), GlobalAllocCopy("late", 5));
        return true;
    });
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // A null handle promises CF_TEXT without data; the owner is asked for it only when someone
    // reads it.
    SetClipboardData(CF_TEXT, nullptr);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // The promise alone renders nothing. The first read renders once, and the second read uses the
    // stored data, so the count stays at 1.
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(GetClipboardText(), "late");
    EXPECT_EQ(GetClipboardText(), "late");
    EXPECT_EQ(renders, 1);
}

TEST_F(Clipboard, BitmapsAndDibsAreSynthesisedFromEachOther) {
    TPixelView v;
    // A 3x2 bitmap whose pixels can be written through v; two pixels at different rows and columns
    // are set so both positions can be checked after the round trip.
    HBITMAP bmp = CreateSurfaceBitmap(3, 2, &v);
    v.Row(0)[0] = 0xFF112233;
    v.Row(1)[2] = 0xFF445566;
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bmp);
    // The DIB is made from the bitmap on request.
    std::string dib = Bytes(GetClipboardData(CF_DIB));
    // Enumeration lists the format that was set first, then the one made from it.
    EXPECT_EQ(EnumClipboardFormats(0), CF_BITMAP);
    EXPECT_EQ(EnumClipboardFormats(CF_BITMAP), CF_DIB);
    // And back: a DIB put in comes out as a bitmap with the same pixels.
    EmptyClipboard();
    SetClipboardData(CF_DIB, GlobalAllocCopy(dib.data(), dib.size()));
    HBITMAP back = reinterpret_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    TPixelView w;
    ASSERT_TRUE(GetBitmapView(back, &w));
    EXPECT_EQ(w.Width, 3);
    EXPECT_EQ(w.Row(0)[0], 0xFF112233u);
    EXPECT_EQ(w.Row(1)[2], 0xFF445566u);
    // A damaged DIB gives no bitmap, not a crash.
    EmptyClipboard();
    // A block too short to be a valid DIB makes the bitmap request return null.
    SetClipboardData(CF_DIB, GlobalAllocCopy("\x28\0\0\0garbage", 11));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    CloseClipboard();
}

TEST_F(Clipboard, RegisteredFormatsShareNumbersWithWindowMessages) {
    // Registered formats are numbered from 0xC000 up. Names match without regard to case, and
    // RegisterWindowMessage with the same name returns the same number.
    const UINT rtf = RegisterClipboardFormat("Rich Text Format");
    EXPECT_GE(rtf, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("rich text format"), rtf);
    EXPECT_EQ(RegisterWindowMessage("Rich Text Format"), rtf);
    char name[8];
    // An 8-byte buffer takes 7 characters and the terminator, so the name is cut to "Rich Te" and
    // 7 is returned.
    EXPECT_EQ(GetClipboardFormatName(rtf, name, sizeof name), 7);
    EXPECT_STREQ(name, "Rich Te");
    // A predefined format has no name here, so 0 is returned.
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0);
}

// Stands for another program that owns the desktop's clipboard.
class TForeignClipboard : public IClipboardBackend {
public:
    // True until ClipboardTaken is called; after that ForeignFormats offers nothing.
    bool Owned = true;
    // One entry for each ClipboardTaken call, holding the format list it was passed.
    std::vector<std::vector<UINT>> Taken;
    void ClipboardTaken(const std::vector<UINT>& Formats) override {
        Taken.push_back(Formats);
        Owned = false;
    }
    // Offers CF_TEXT only, and only while Owned.
    bool ForeignFormats(std::vector<UINT>& Formats) override {
        if (!Owned) return false;
        Formats = {CF_TEXT};
        return true;
    }
    // Serves CF_TEXT only; any other format fails.
    bool ForeignData(UINT Format, std::string& Bytes) override {
        if (Format != CF_TEXT) return false;
        Bytes = "from elsewhere";
        return true;
    }
};

TEST_F(Clipboard, ABackendServesAnotherProgramsContentsAndIsToldWhenWeTakeOver) {
    TForeignClipboard foreign;
    SetClipboardBackend(&foreign);
    // The backend offers only CF_TEXT, yet CF_UNICODETEXT is reported as available, and the text
    // comes through.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(GetClipboardText(), "from elsewhere");
    // Taking the clipboard calls ClipboardTaken exactly once, with a list holding only CF_TEXT.
    ASSERT_TRUE(SetClipboardText("ours"));
    ASSERT_EQ(foreign.Taken.size(), 1u);
    EXPECT_EQ(foreign.Taken[0], (std::vector<UINT>{CF_TEXT}));
    std::string served;
    // ReadOwnClipboard returns the bytes this program serves for a format. "ours" as UTF-16 is
    // five units with the zero, ten bytes.
    EXPECT_TRUE(ReadOwnClipboard(CF_UNICODETEXT, served));
    EXPECT_EQ(served.size(), 10u);  // o u r s and the zero, in UTF-16
    EXPECT_TRUE(ReadOwnClipboard(CF_TEXT, served));
    EXPECT_EQ(served, "ours");
    // Reset before foreign goes out of scope, so no later call reaches it.
    SetClipboardBackend(nullptr);
}

}  // namespace
