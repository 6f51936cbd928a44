/*
 * Wraps the system clipboard for reading and writing raw bytes, text, handles and bitmaps, and
 * keeps one shared instance for the process. Open and Close nest through a reference count. Only
 * the outermost Open opens the clipboard, and only the matching last Close closes it. TScope pairs
 * them around each operation, so the clipboard is closed even when an exception leaves the
 * operation. Every setter empties the clipboard before placing its data. Clipboard() creates the
 * shared instance on first use, and SetClipboard swaps in another one.
 */
#include "Clipbrd.h"

#include <cstring>
#include <memory>

#include "Graphics.h"

namespace vcl {

VCL_PUBLISHED(TClipboard, TPersistent) {}

// Opens on construction and closes on destruction; the const_cast lets const readers such as
// AsText open the clipboard too.
class TClipboard::TScope {
public:
    explicit TScope(const TClipboard& C) : FClip(const_cast<TClipboard&>(C)) { FClip.Open(); }
    ~TScope() { FClip.Close(); }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

private:
    TClipboard& FClip;
};

TClipboard::TClipboard() = default;

// Closes the clipboard if the object dies while Open calls still outnumber Close calls.
TClipboard::~TClipboard() {
    if (FOpenRefCount > 0) CloseClipboard();
}

void TClipboard::Open() {
    // The count rises only after a successful open, so a failed open leaves it at 0 and throws.
    if (FOpenRefCount == 0 && !OpenClipboard(nullptr)) throw EClipboardException("Cannot open clipboard");
    ++FOpenRefCount;
}

void TClipboard::Close() {
    // A Close without a matching Open is ignored, so the count never goes below 0.
    if (FOpenRefCount == 0) return;
    if (--FOpenRefCount == 0) CloseClipboard();
}

void TClipboard::Clear() {
    TScope s(*this);
    EmptyClipboard();
}

bool TClipboard::HasFormat(UINT Format) const { return IsClipboardFormatAvailable(Format) != FALSE; }

int32_t TClipboard::FormatCount() const { return CountClipboardFormats(); }

// Walks the enumeration from its start, so Index 2 makes three EnumClipboardFormats calls. A
// negative Index, or running out of formats (a result of 0), throws.
UINT TClipboard::Formats(int32_t Index) const {
    TScope s(*this);
    UINT f = EnumClipboardFormats(0);
    for (int32_t i = 0; f && i < Index; ++i) f = EnumClipboardFormats(f);
    if (Index < 0 || !f) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return f;
}

std::string TClipboard::GetAsBytes(UINT Format) const {
    TScope s(*this);
    auto h = reinterpret_cast<HGLOBAL>(GetClipboardData(Format));
    if (!h) return {};
    const auto* p = static_cast<const char*>(GlobalLock(h));
    // Copies the whole block as GlobalSize reports it, which can reach past the data itself;
    // AsText cuts the text at its first NUL.
    std::string bytes = p ? std::string(p, GlobalSize(h)) : std::string();
    GlobalUnlock(h);
    return bytes;
}

void TClipboard::SetAsBytes(UINT Format, const std::string& Bytes) {
    TScope s(*this);
    EmptyClipboard();
    HGLOBAL h = GlobalAllocCopy(Bytes.data(), Bytes.size());
    if (!h) throw EOutOfMemory("Out of memory");
    SetClipboardData(Format, h);
}

std::string TClipboard::AsText() const {
    std::string t = GetAsBytes(CF_TEXT);
    const size_t z = t.find('\0');
    if (z != std::string::npos) t.resize(z);
    return t;
}

void TClipboard::SetAsText(const std::string& Value) {
    // The text ends at its first NUL, as every reader of CF_TEXT sees it.
    SetAsBytes(CF_TEXT, std::string(Value.c_str()) + '\0');
}

int32_t TClipboard::GetTextBuf(char* Buffer, int32_t BufSize) const {
    if (!Buffer || BufSize <= 0) return 0;
    const std::string t = AsText();
    // Leaves room for the terminator, then steps back over UTF-8 continuation bytes so no
    // character is split. For "aé" (61 C3 A9) and BufSize 3: n starts at 2, t[2] is a continuation
    // byte, so n becomes 1 and only "a" is copied.
    size_t n = std::min(t.size(), size_t(BufSize - 1));
    while (n > 0 && n < t.size() && (uint8_t(t[n]) & 0xC0) == 0x80) --n;
    std::memcpy(Buffer, t.data(), n);
    Buffer[n] = 0;
    return int32_t(n);
}

void TClipboard::SetTextBuf(const char* Buffer) { SetAsText(Buffer ? Buffer : ""); }

HANDLE TClipboard::GetAsHandle(UINT Format) const {
    TScope s(*this);
    return GetClipboardData(Format);
}

void TClipboard::SetAsHandle(UINT Format, HANDLE Value) {
    TScope s(*this);
    EmptyClipboard();
    SetClipboardData(Format, Value);
}

namespace {

// Yields a TBitmap, the bitmap inside a TPicture, or nullptr for any other source.
const TBitmap* BitmapOf(const TPersistent* Source) {
    if (auto* b = dynamic_cast<const TBitmap*>(Source)) return b;
    if (auto* p = dynamic_cast<const TPicture*>(Source)) return dynamic_cast<const TBitmap*>(p->Graphic());
    return nullptr;
}

}  // namespace

void TClipboard::Assign(const TPersistent* Source) {
    if (!Source) {
        Clear();
        return;
    }
    const TBitmap* bmp = BitmapOf(Source);
    if (!bmp) throw EConvertError("Cannot assign a " + Source->ClassName() + " to a TClipboard");
    // The clipboard gets a copy of its own; the source keeps its picture.
    TBitmap copy;
    copy.Assign(bmp);
    HBITMAP h = copy.ReleaseHandle();
    TScope s(*this);
    EmptyClipboard();
    if (h) SetClipboardData(CF_BITMAP, h);
}

// Any destination other than a bitmap or picture goes to the base class.
void TClipboard::AssignTo(TPersistent* Dest) const {
    TBitmap* target = dynamic_cast<TBitmap*>(Dest);
    auto* picture = dynamic_cast<TPicture*>(Dest);
    if (!target && !picture) {
        TPersistent::AssignTo(Dest);
        return;
    }
    TScope s(*this);
    HBITMAP h = reinterpret_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    TPixelView v;
    if (!h || !GetBitmapView(h, &v)) throw EConvertError("The clipboard holds no picture");
    TBitmap copy(v.Width, v.Height);
    // Copies each row at 4 bytes per pixel.
    for (int32_t y = 0; y < v.Height; ++y) std::memcpy(copy.ScanLine(y), v.Row(y), size_t(v.Width) * 4);
    if (target)
        target->Assign(&copy);
    else
        picture->SetBitmap(&copy);
}

namespace {
std::unique_ptr<TClipboard>& TheClipboard() {
    static std::unique_ptr<TClipboard> c;
    return c;
}
}  // namespace

TClipboard* Clipboard() {
    auto& c = TheClipboard();
    if (!c) c = std::make_unique<TClipboard>();
    return c.get();
}

// Hands the old instance to the caller. Passing nullptr makes the next Clipboard() call create a
// new instance.
TClipboard* SetClipboard(TClipboard* NewClipboard) {
    auto& c = TheClipboard();
    TClipboard* old = c.release();
    c.reset(NewClipboard);
    return old;
}

// Registered on the first call and cached for later calls.
UINT CF_RTF() {
    static const UINT f = RegisterClipboardFormat("Rich Text Format");
    return f;
}

}  // namespace vcl
