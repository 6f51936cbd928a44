// Clipbrd.h - TClipboard, the class library's view of the clipboard.
//
//     Clipboard()->SetAsText("Hello");
//     std::string s = Clipboard()->AsText();
//     Clipboard()->Assign(&bitmap);            // a copy of the picture
//     if (Clipboard()->HasFormat(CF_BITMAP)) picture.Assign(Clipboard());
//
// Every call opens and closes the clipboard itself unless the program
// opened it with Open (calls nest; the last Close closes it).  Open raises
// EClipboardException "Cannot open clipboard" while another thread has it
// open.  Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "Classes.h"
#include "Windows.h"

namespace vcl {

class TBitmap;

class EClipboardException : public Exception {
public:
    using Exception::Exception;
};

class TClipboard : public TPersistent {
    VCL_DECLARE_CLASS(TClipboard)
public:
    TClipboard();
    ~TClipboard() override;

    void Open();
    void Close();
    // Empties the clipboard.
    void Clear();

    bool HasFormat(UINT Format) const;
    int32_t FormatCount() const;
    UINT Formats(int32_t Index) const;

    std::string AsText() const;
    void SetAsText(const std::string& Value);
    // The text into Buffer (at most BufSize-1 bytes, never a character cut
    // in two, NUL-terminated); the bytes copied.
    int32_t GetTextBuf(char* Buffer, int32_t BufSize) const;
    void SetTextBuf(const char* Buffer);

    // The raw handle of a format (owned by the clipboard), and putting one
    // in: the clipboard takes it over.
    HANDLE GetAsHandle(UINT Format) const;
    void SetAsHandle(UINT Format, HANDLE Value);

    // The bytes of a memory format (empty when it is not there), and
    // replacing the contents with them; for formats such as
    // "Rich Text Format" that a program registers.
    std::string GetAsBytes(UINT Format) const;
    void SetAsBytes(UINT Format, const std::string& Bytes);

    // A TBitmap or a TPicture holding one goes in as CF_BITMAP; nullptr
    // empties the clipboard.  Other sources raise EConvertError.
    void Assign(const TPersistent* Source) override;
    // Puts the clipboard's picture into a TBitmap or TPicture (EConvertError
    // when there is none or the destination cannot take it).
    void AssignTo(TPersistent* Dest) const override;

private:
    // Opens for the length of one call unless the program holds it open.
    class TScope;
    int FOpenRefCount = 0;
};

// The application's clipboard object, made on first use.
TClipboard* Clipboard();
// Installs another one (for tests); returns the previous one, which the
// caller then owns.  nullptr makes a new one on next use.
TClipboard* SetClipboard(TClipboard* NewClipboard);

// The registered format number of "Rich Text Format".
UINT CF_RTF();

}  // namespace vcl
