// TClipboard over the platform's clipboard: texts, pictures, nesting.
#include <gtest/gtest.h>

#include <thread>

#include "Clipbrd.h"
#include "Graphics.h"

using namespace vcl;

namespace {

TEST(TClipboard, TextRoundTripsAndEndsAtItsFirstNul) {
    // The text holds a CR LF pair and non-ASCII characters; both the 8-bit and the Unicode text
    // formats are offered for it.
    Clipboard()->SetAsText("Zeile 1\r\nZeile 2 – ä");
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_TRUE(Clipboard()->HasFormat(CF_UNICODETEXT));
    EXPECT_EQ(Clipboard()->AsText(), "Zeile 1\r\nZeile 2 – ä");
    // An 8-byte string with a NUL at index 3: reading the text stops there, giving "cut".
    Clipboard()->SetAsText(std::string("cut\0here", 8));
    EXPECT_EQ(Clipboard()->AsText(), "cut");
    char buf[3];
    // A 3-byte buffer holds 2 characters plus the terminating NUL; the return value counts the
    // characters copied.
    EXPECT_EQ(Clipboard()->GetTextBuf(buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "cu");
    Clipboard()->SetAsText("äb");
    EXPECT_EQ(Clipboard()->GetTextBuf(buf, 2), 0);  // half an ä is never copied
    Clipboard()->Clear();
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->AsText(), "");
}

TEST(TClipboard, BitmapsGoInAsACopyAndComeOutIntoBitmapsAndPictures) {
    TBitmap bmp(4, 3);
    bmp.Canvas()->SetPixels(1, 2, clRed);
    // Assigning a bitmap offers both CF_BITMAP and CF_DIB.
    Clipboard()->Assign(&bmp);
    bmp.Canvas()->SetPixels(1, 2, clBlue);  // the clipboard kept its own copy
    ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
    EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB));
    TBitmap out;
    out.Assign(Clipboard());
    EXPECT_EQ(out.Width(), 4);
    EXPECT_EQ(out.Height(), 3);
    EXPECT_EQ(out.Canvas()->Pixels(1, 2), clRed);
    TPicture pic;
    pic.Assign(Clipboard());
    ASSERT_NE(pic.Graphic(), nullptr);
    EXPECT_EQ(pic.Width(), 4);
    Clipboard()->SetAsText("no picture");
    // With only text on the clipboard, there is no picture to convert into the bitmap.
    EXPECT_THROW(out.Assign(Clipboard()), EConvertError);
    TFont notAPicture;
    EXPECT_THROW(Clipboard()->Assign(&notAPicture), EConvertError);
    EXPECT_EQ(Clipboard()->AsText(), "no picture");  // a refused assignment changes nothing
    // Assigning nullptr empties the clipboard.
    Clipboard()->Assign(nullptr);
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
}

TEST(TClipboard, OpenNestsAndKeepsOtherThreadsOut) {
    // Opens nest: two Opens need two Closes, so after the first Close this thread still holds the
    // clipboard.
    Clipboard()->Open();
    Clipboard()->Open();
    Clipboard()->SetAsText("held");
    Clipboard()->Close();
    bool refused = false;
    // A TClipboard on another thread cannot open it while it is held here; the exception text is
    // compared exactly.
    std::thread([&] {
        TClipboard other;
        try {
            other.Open();
        } catch (const EClipboardException& e) {
            refused = std::string(e.what()) == "Cannot open clipboard";
        }
    }).join();
    EXPECT_TRUE(refused);
    Clipboard()->Close();
    // After the second Close, another thread reads what was set while it was held.
    std::thread([&] {
        TClipboard other;
        EXPECT_EQ(other.AsText(), "held");
    }).join();
}

TEST(TClipboard, RegisteredFormatsCarryBytes) {
    const std::string rtf = "{\\rtf1 x}";
    // CF_RTF() is a registered format id; the bytes come back unchanged and it is the only format,
    // so index 1 is past the end of the list.
    Clipboard()->SetAsBytes(CF_RTF(), rtf);
    EXPECT_EQ(Clipboard()->GetAsBytes(CF_RTF()), rtf);
    EXPECT_EQ(Clipboard()->FormatCount(), 1);
    EXPECT_EQ(Clipboard()->Formats(0), CF_RTF());
    EXPECT_THROW(Clipboard()->Formats(1), EListError);
}

}  // namespace
