// Global memory blocks and the clipboard.
//
// The clipboard keeps one entry per format in the order the formats were
// set.  Text and bitmap formats are synthesised on demand from a sibling
// (CF_TEXT <-> CF_UNICODETEXT, CF_BITMAP <-> CF_DIB) and the synthesised
// handle is kept with the entry, so it lives as long as the clipboard's
// contents, like every handle GetClipboardData hands out.
//
// One mutex guards the blocks and the clipboard; it is never held while a
// window procedure or a backend runs.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Gdi.h"
#include "ImageCodecs.h"
#include "SysUtils.h"
#include "WinBackend.h"
#include "Windows.h"

namespace vcl {

namespace {

// Caps a single block at 1 GiB; MakeBytes refuses any larger request before trying to allocate.
constexpr size_t kMaxBlock = size_t(1) << 30;

// Locks counts GlobalLock calls not yet matched by GlobalUnlock; GlobalFree and GlobalReAlloc
// ignore it.
struct TBlock {
    std::unique_ptr<uint8_t[]> Bytes;
    size_t Size = 0;
    int Locks = 0;
};

// Handles are the map keys. Since Next only grows, a freed handle is never reissued, so a stale
// handle fails with ERROR_INVALID_HANDLE instead of reaching a newer block.
struct TBlocks {
    std::mutex Lock;
    std::map<uintptr_t, TBlock> Live;
    uintptr_t Next = 0x10;  // handles count up in steps of 0x10 and never come back
};

TBlocks& Blocks() {
    static TBlocks b;
    return b;
}

HGLOBAL ToHandle(uintptr_t V) { return reinterpret_cast<HGLOBAL>(V); }
uintptr_t FromHandle(HGLOBAL H) { return reinterpret_cast<uintptr_t>(H); }

// Memory comes zero-filled, and nothrow turns an allocation failure into false. A zero-byte
// request still gets one byte, so GlobalLock on an empty block returns a non-null pointer.
bool MakeBytes(size_t Bytes, std::unique_ptr<uint8_t[]>& Out) {
    if (Bytes > kMaxBlock) return false;
    Out.reset(new (std::nothrow) uint8_t[Bytes ? Bytes : 1]());
    return Out != nullptr;
}

}  // namespace

// Flags are ignored, and every block starts zeroed. The bytes are allocated before the lock is
// taken, so only the handle assignment is serialised; handles run 0x10, 0x20, 0x30 and so on.
HGLOBAL GlobalAlloc(UINT /*Flags*/, size_t Bytes) {
    TBlock b;
    if (!MakeBytes(Bytes, b.Bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b.Size = Bytes;
    TBlocks& all = Blocks();
    std::lock_guard<std::mutex> g(all.Lock);
    const uintptr_t h = all.Next;
    all.Next += 0x10;
    all.Live.emplace(h, std::move(b));
    return ToHandle(h);
}

namespace {

// Runs Fn on the live block of Mem with the lock held; Fail for a handle
// that is not (or no longer) a block.
template <class R, class F>
R OnBlock(HGLOBAL Mem, R Fail, F&& Fn) {
    // Fn runs with the blocks mutex held, so it must not call another Global* function.
    TBlocks& all = Blocks();
    std::lock_guard<std::mutex> g(all.Lock);
    auto it = all.Live.find(FromHandle(Mem));
    if (it == all.Live.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return Fail;
    }
    return Fn(all, it);
}

using TBlockIt = std::map<uintptr_t, TBlock>::iterator;

}  // namespace

// Builds a fresh buffer and copies the shorter of the old and new sizes. Growing 4 bytes to 10
// keeps the 4 bytes and zeroes the other 6. The handle stays the same, but the old buffer is
// released, so pointers from earlier GlobalLock calls dangle. On failure the block is left as it
// was.
HGLOBAL GlobalReAlloc(HGLOBAL Mem, size_t Bytes, UINT /*Flags*/) {
    return OnBlock(Mem, HGLOBAL(nullptr), [&](TBlocks&, TBlockIt it) -> HGLOBAL {
        std::unique_ptr<uint8_t[]> bytes;
        if (!MakeBytes(Bytes, bytes)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        std::memcpy(bytes.get(), it->second.Bytes.get(), std::min(Bytes, it->second.Size));
        it->second.Bytes = std::move(bytes);
        it->second.Size = Bytes;
        return Mem;
    });
}

void* GlobalLock(HGLOBAL Mem) {
    return OnBlock(Mem, static_cast<void*>(nullptr), [](TBlocks&, TBlockIt it) -> void* {
        ++it->second.Locks;
        return it->second.Bytes.get();
    });
}

// Returns TRUE while locks remain. After two GlobalLock calls the first unlock gives TRUE and the
// second FALSE; an unlock on an unlocked block also gives FALSE.
BOOL GlobalUnlock(HGLOBAL Mem) {
    return OnBlock(Mem, BOOL(FALSE), [](TBlocks&, TBlockIt it) -> BOOL {
        if (it->second.Locks == 0) return FALSE;
        return --it->second.Locks > 0 ? TRUE : FALSE;
    });
}

// A dead handle and an empty block both give 0; only the last error (ERROR_INVALID_HANDLE) tells
// them apart.
size_t GlobalSize(HGLOBAL Mem) {
    return OnBlock(Mem, size_t(0), [](TBlocks&, TBlockIt it) { return it->second.Size; });
}

// Returns null on success and Mem itself when the handle is unknown. The block is freed whatever
// its lock count.
HGLOBAL GlobalFree(HGLOBAL Mem) {
    return OnBlock(Mem, Mem, [](TBlocks& all, TBlockIt it) -> HGLOBAL {
        all.Live.erase(it);
        return nullptr;
    });
}

// The GlobalUnlock balances the lock taken for the copy, even when Size is 0 and no copy is made.
HGLOBAL GlobalAllocCopy(const void* Data, size_t Size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Size);
    if (!h) return nullptr;
    if (Size) std::memcpy(GlobalLock(h), Data, Size);
    GlobalUnlock(h);
    return h;
}

// ---------------------------------------------------------------------------
// The clipboard

namespace {

// Only CF_BITMAP data is an HBITMAP. Every other format, CF_DIB included, is a global block, and
// FreeData and Render pick the release or fetch path by this test.
bool IsBitmapFormat(UINT F) { return F == CF_BITMAP; }

struct TEntry {
    UINT Format = 0;
    HANDLE Data = nullptr;       // null: promised (delayed rendering)
    bool Synthesised = false;    // made here from a sibling format
};

// Opener is the thread that has the clipboard open. OpenWindow is the window it passed, which
// becomes Owner at EmptyClipboard. Changed records a local change since opening, and Sequence
// grows on every change of the contents.
struct TClipboardState {
    std::mutex Lock;
    std::thread::id Opener;  // default id: closed
    HWND OpenWindow = nullptr;
    HWND Owner = nullptr;
    bool Changed = false;
    bool Foreign = false;     // the contents are another program's (backend)
    DWORD Sequence = 0;
    std::vector<TEntry> Entries;
    std::map<UINT, std::string> Names;
    IClipboardBackend* Backend = nullptr;
};

TClipboardState& Clip() {
    static TClipboardState c;
    return c;
}

void FreeData(UINT Format, HANDLE Data) {
    if (!Data) return;
    if (IsBitmapFormat(Format))
        DeleteObject(reinterpret_cast<HBITMAP>(Data));
    else
        GlobalFree(reinterpret_cast<HGLOBAL>(Data));
}

// Frees every handle the entries hold, synthesised ones too, so any handle GetClipboardData handed
// out becomes invalid here.
void ClearEntries(TClipboardState& c) {
    for (const TEntry& e : c.Entries) FreeData(e.Format, e.Data);
    c.Entries.clear();
}

// Linear search for the first match; SetClipboardData keeps at most one entry per format.
TEntry* Find(TClipboardState& c, UINT Format) {
    for (TEntry& e : c.Entries)
        if (e.Format == Format) return &e;
    return nullptr;
}

// False while the clipboard is closed, because a default thread id never equals a running thread's
// id.
bool OpenedByMe(const TClipboardState& c) { return c.Opener == std::this_thread::get_id(); }

// Returns the whole block, bytes after a NUL included. A dead handle yields an empty string,
// because GlobalSize gives 0 and GlobalLock gives null.
std::string BlockBytes(HANDLE Data) {
    auto h = reinterpret_cast<HGLOBAL>(Data);
    const size_t n = GlobalSize(h);
    const auto* p = static_cast<const char*>(GlobalLock(h));
    std::string s = p ? std::string(p, n) : std::string();
    GlobalUnlock(h);
    return s;
}

// The text up to its terminating NUL.
std::string CutAtNul(std::string S) {
    const size_t z = S.find('\0');
    if (z != std::string::npos) S.resize(z);
    return S;
}

// Produces little-endian UTF-16 with one terminating zero unit. Code points above U+FFFF become
// surrogate pairs; U+1F600 gives 0xF600 after the subtraction, so 0xD83D then 0xDE00.
std::string Utf8ToUtf16Bytes(const std::string& Text) {
    std::string out;
    size_t pos = 0;
    auto put = [&out](char16_t u) {
        out.push_back(char(u & 0xFF));
        out.push_back(char(u >> 8));
    };
    while (pos < Text.size()) {
        char32_t cp = Utf8Decode(Text, pos);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(char16_t(0xD800 + (cp >> 10)));
            put(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            put(char16_t(cp));
        }
    }
    put(0);
    return out;
}

// Stops at the first zero unit and drops a trailing odd byte. A well-formed pair combines into one
// code point, and any unpaired surrogate becomes U+FFFD.
std::string Utf16BytesToUtf8(const std::string& Bytes) {
    std::string out;
    const size_t units = Bytes.size() / 2;
    auto at = [&Bytes](size_t i) {
        return char16_t(uint8_t(Bytes[2 * i]) | (char16_t(uint8_t(Bytes[2 * i + 1])) << 8));
    };
    for (size_t i = 0; i < units; ++i) {
        char32_t u = at(i);
        if (u == 0) break;
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && at(i + 1) >= 0xDC00 && at(i + 1) < 0xE000) {
            u = 0x10000 + ((u - 0xD800) << 10) + (at(i + 1) - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            u = 0xFFFD;
        }
        out += Utf8Encode(u);
    }
    return out;
}

// Copies the bitmap row by row through Row(y) into a 32-bit DIB. An unreadable or empty bitmap
// gives an empty string, which Convert treats as failure.
std::string DibOfBitmap(HBITMAP Bmp) {
    TPixelView v;
    if (!GetBitmapView(Bmp, &v) || v.Width <= 0 || v.Height <= 0) return {};
    TDibImage img;
    img.Width = v.Width;
    img.Height = v.Height;
    img.Pixels.resize(size_t(v.Width) * size_t(v.Height));
    for (int32_t y = 0; y < v.Height; ++y)
        std::memcpy(&img.Pixels[size_t(y) * size_t(v.Width)], v.Row(y), size_t(v.Width) * 4);
    const std::vector<uint8_t> dib = WriteDib(img, 32);
    return std::string(dib.begin(), dib.end());
}

// ReadDib reports a damaged DIB by throwing; catching here keeps the exception from reaching
// GetClipboardData's callers.
HBITMAP BitmapOfDib(const std::string& Dib) {
    try {
        const TDibImage img = ReadDib(reinterpret_cast<const uint8_t*>(Dib.data()), Dib.size());
        TPixelView v;
        HBITMAP bmp = CreateSurfaceBitmap(img.Width, img.Height, &v);
        if (!bmp) return nullptr;
        for (int32_t y = 0; y < img.Height; ++y)
            std::memcpy(v.Row(y), &img.Pixels[size_t(y) * size_t(img.Width)], size_t(img.Width) * 4);
        return bmp;
    } catch (const std::exception&) {
        return nullptr;  // a damaged DIB gives no bitmap
    }
}

// The formats a format can be made from, and how.
const std::vector<UINT>& SourcesOf(UINT Format) {
    // Sources are listed in order of preference, so text is made from CF_UNICODETEXT when it is
    // present. Listing a format among its own sources is harmless, because GetClipboardData only
    // synthesises when that format has no entry.
    static const std::vector<UINT> text{CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT};
    static const std::vector<UINT> bitmap{CF_DIB};
    static const std::vector<UINT> dib{CF_BITMAP};
    static const std::vector<UINT> none;
    switch (Format) {
        case CF_TEXT:
        case CF_OEMTEXT:
        case CF_UNICODETEXT: return text;
        case CF_BITMAP: return bitmap;
        case CF_DIB: return dib;
        default: return none;
    }
}

// CF_TEXT and CF_OEMTEXT are both taken as UTF-8 and copied unchanged between each other. From
// CF_UNICODETEXT, the bytes 68 00 69 00 00 00 become "hi" plus one NUL, 3 bytes. Every result is a
// new handle, which the caller stores in an entry.
HANDLE Convert(UINT From, HANDLE Data, UINT To) {
    if (To == CF_BITMAP) return BitmapOfDib(BlockBytes(Data));
    if (To == CF_DIB) {
        const std::string dib = DibOfBitmap(reinterpret_cast<HBITMAP>(Data));
        return dib.empty() ? nullptr : GlobalAllocCopy(dib.data(), dib.size());
    }
    std::string bytes = BlockBytes(Data);
    std::string out;
    if (From == CF_UNICODETEXT)
        out = To == CF_UNICODETEXT ? bytes : CutAtNul(Utf16BytesToUtf8(bytes)) + '\0';
    else
        out = To == CF_UNICODETEXT ? Utf8ToUtf16Bytes(CutAtNul(bytes)) : bytes;
    return GlobalAllocCopy(out.data(), out.size());
}

// Fills the entries from a foreign owner (lock held; the backend is asked
// with the lock released by the caller beforehand).
void TakeForeign(TClipboardState& c, const std::vector<UINT>& Formats) {
    // The foreign formats become promises with null data, fetched later by Render. Owner is
    // cleared because no local window answers WM_RENDERFORMAT for them.
    ClearEntries(c);
    for (UINT f : Formats) c.Entries.push_back(TEntry{f, nullptr, false});
    c.Owner = nullptr;
    c.Foreign = true;
    ++c.Sequence;
}

}  // namespace

IClipboardBackend* SetClipboardBackend(IClipboardBackend* Backend) {
    TClipboardState& c = Clip();
    std::lock_guard<std::mutex> g(c.Lock);
    // The swap leaves the previous backend in Backend, which is then returned.
    std::swap(c.Backend, Backend);
    return Backend;
}

// Opening again from the thread that holds the clipboard succeeds without resetting anything; any
// other thread gets ERROR_ACCESS_DENIED.
BOOL OpenClipboard(HWND NewOwner) {
    TClipboardState& c = Clip();
    IClipboardBackend* backend;
    {
        std::lock_guard<std::mutex> g(c.Lock);
        if (c.Opener != std::thread::id() && !OpenedByMe(c)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (OpenedByMe(c)) return TRUE;
        c.Opener = std::this_thread::get_id();
        c.OpenWindow = NewOwner;
        c.Changed = false;
        backend = c.Backend;
    }
    // Another program may have taken the desktop's clipboard meanwhile.
    std::vector<UINT> formats;
    // The backend is asked after the lock is released, as the seam requires. Foreign formats then
    // replace the local entries.
    if (backend && backend->ForeignFormats(formats)) {
        std::lock_guard<std::mutex> g(c.Lock);
        TakeForeign(c, formats);
    }
    return TRUE;
}

// The backend hears of the new contents only when this process changed them while open and they
// are not foreign. It is told after the lock is released, with the formats in entry order.
BOOL CloseClipboard() {
    TClipboardState& c = Clip();
    IClipboardBackend* backend = nullptr;
    std::vector<UINT> formats;
    {
        std::lock_guard<std::mutex> g(c.Lock);
        if (!OpenedByMe(c)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        c.Opener = std::thread::id();
        c.OpenWindow = nullptr;
        if (c.Changed && !c.Foreign) {
            backend = c.Backend;
            for (const TEntry& e : c.Entries) formats.push_back(e.Format);
        }
        c.Changed = false;
    }
    if (backend) backend->ClipboardTaken(formats);
    return TRUE;
}

// The opening window becomes Owner. The previous owner gets WM_DESTROYCLIPBOARD only after the
// lock is released, because its window procedure may itself call clipboard functions; this happens
// even when it is the same window.
BOOL EmptyClipboard() {
    TClipboardState& c = Clip();
    HWND previous = nullptr;
    {
        std::lock_guard<std::mutex> g(c.Lock);
        if (!OpenedByMe(c)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        previous = c.Owner;
        ClearEntries(c);
        c.Owner = c.OpenWindow;
        c.Foreign = false;
        c.Changed = true;
        ++c.Sequence;
    }
    if (previous && IsWindow(previous)) SendMessage(previous, WM_DESTROYCLIPBOARD, 0, 0);
    return TRUE;
}

// A null Mem records a promise for delayed rendering. Otherwise the clipboard now owns Mem and
// frees it on replacement or emptying; setting the same handle again keeps it.
HANDLE SetClipboardData(UINT Format, HANDLE Mem) {
    TClipboardState& c = Clip();
    std::lock_guard<std::mutex> g(c.Lock);
    if (!OpenedByMe(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (Format == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (c.Foreign) {
        // Setting data without emptying first still makes the contents ours.
        ClearEntries(c);
        c.Foreign = false;
    }
    // Real data replaces synthesised siblings, which would now be stale.
    for (auto it = c.Entries.begin(); it != c.Entries.end();) {
        if (it->Synthesised) {
            FreeData(it->Format, it->Data);
            it = c.Entries.erase(it);
        } else {
            ++it;
        }
    }
    if (TEntry* e = Find(c, Format)) {
        if (e->Data != Mem) FreeData(e->Format, e->Data);
        e->Data = Mem;
    } else {
        c.Entries.push_back(TEntry{Format, Mem, false});
    }
    c.Changed = true;
    ++c.Sequence;
    SetLastError(ERROR_SUCCESS);
    return Mem;
}

namespace {

// Makes sure Format has data: asks the owner to render a promise, fetches a
// foreign format from the backend.  Lock not held.
void Render(TClipboardState& c, UINT Format) {
    // Does nothing for a missing entry or one that already has data. When the owner window still
    // exists, its WM_RENDERFORMAT handler decides what gets stored and the backend is not
    // consulted.
    HWND owner = nullptr;
    IClipboardBackend* backend = nullptr;
    {
        std::lock_guard<std::mutex> g(c.Lock);
        TEntry* e = Find(c, Format);
        if (!e || e->Data) return;
        if (c.Foreign)
            backend = c.Backend;
        else
            owner = c.Owner;
    }
    if (owner && IsWindow(owner)) {
        SendMessage(owner, WM_RENDERFORMAT, WPARAM(Format), 0);
        return;
    }
    std::string bytes;
    // Bitmaps are not fetched from the backend. CF_TEXT data is given exactly one trailing NUL.
    if (backend && !IsBitmapFormat(Format) && backend->ForeignData(Format, bytes)) {
        if (Format == CF_TEXT || Format == CF_OEMTEXT) bytes = CutAtNul(bytes) + '\0';
        HGLOBAL h = GlobalAllocCopy(bytes.data(), bytes.size());
        // The entry is checked again after relocking because it may have been filled or removed
        // while the backend ran; the fetched block is freed when it is no longer needed.
        std::lock_guard<std::mutex> g(c.Lock);
        TEntry* e = Find(c, Format);
        if (e && !e->Data)
            e->Data = h;
        else
            GlobalFree(h);
    }
}

}  // namespace

// An existing entry is returned as it stands, even if it is still an unrendered promise, and no
// synthesis is tried then.
HANDLE GetClipboardData(UINT Format) {
    TClipboardState& c = Clip();
    {
        std::lock_guard<std::mutex> g(c.Lock);
        if (!OpenedByMe(c)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
    }
    Render(c, Format);
    {
        std::lock_guard<std::mutex> g(c.Lock);
        if (TEntry* e = Find(c, Format)) return e->Data;
    }
    // Synthesise from the first sibling that has (or can render) data.
    for (UINT from : SourcesOf(Format)) {
        Render(c, from);
        std::lock_guard<std::mutex> g(c.Lock);
        TEntry* src = Find(c, from);
        if (!src || !src->Data) continue;
        HANDLE made = Convert(from, src->Data, Format);
        if (!made) return nullptr;
        c.Entries.push_back(TEntry{Format, made, true});
        return made;
    }
    return nullptr;
}

// Foreign contents are refreshed only while nobody has the clipboard open. A sibling's mere
// presence counts as available, even if its conversion could fail later.
BOOL IsClipboardFormatAvailable(UINT Format) {
    TClipboardState& c = Clip();
    IClipboardBackend* backend;
    {
        std::lock_guard<std::mutex> g(c.Lock);
        // While the clipboard is open its contents are settled.
        backend = c.Opener != std::thread::id() ? nullptr : c.Backend;
    }
    std::vector<UINT> formats;
    if (backend && backend->ForeignFormats(formats)) {
        std::lock_guard<std::mutex> g(c.Lock);
        // Checked again after relocking: another thread may have opened the clipboard while the
        // backend was being asked.
        if (c.Opener == std::thread::id()) TakeForeign(c, formats);
    }
    std::lock_guard<std::mutex> g(c.Lock);
    if (Find(c, Format)) return TRUE;
    for (UINT from : SourcesOf(Format))
        if (Find(c, from)) return TRUE;
    return FALSE;
}

namespace {

// Lists real entries in order, then the formats they can synthesise, each once. Only the first
// `real` entries are scanned, so derived formats are not expanded further; {CF_UNICODETEXT} gives
// CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT.
std::vector<UINT> AllFormats(TClipboardState& c) {
    std::vector<UINT> out;
    for (const TEntry& e : c.Entries) out.push_back(e.Format);
    const size_t real = out.size();
    for (size_t i = 0; i < real; ++i)
        for (UINT f : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT, CF_BITMAP, CF_DIB}) {
            const auto& src = SourcesOf(f);
            if (std::find(src.begin(), src.end(), out[i]) != src.end() &&
                std::find(out.begin(), out.end(), f) == out.end())
                out.push_back(f);
        }
    return out;
}

}  // namespace

// Unlike EnumClipboardFormats, this needs no open clipboard and counts synthesisable formats as
// well.
int CountClipboardFormats() {
    TClipboardState& c = Clip();
    std::lock_guard<std::mutex> g(c.Lock);
    return int(AllFormats(c).size());
}

// 0 starts the enumeration. The format after the last one, or after a format that is not listed,
// gives 0; with the sequence reset to ERROR_SUCCESS, the last error separates the end from a
// failure.
UINT EnumClipboardFormats(UINT Format) {
    TClipboardState& c = Clip();
    std::lock_guard<std::mutex> g(c.Lock);
    if (!OpenedByMe(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    const std::vector<UINT> all = AllFormats(c);
    if (Format == 0) return all.empty() ? 0 : all.front();
    auto it = std::find(all.begin(), all.end(), Format);
    if (it == all.end() || ++it == all.end()) return 0;
    SetLastError(ERROR_SUCCESS);
    return *it;
}

// Clipboard formats share numbering with registered window messages. emplace keeps the first name
// recorded for a number.
UINT RegisterClipboardFormat(const char* Name) {
    const UINT f = RegisterWindowMessage(Name);
    if (f) {
        TClipboardState& c = Clip();
        std::lock_guard<std::mutex> g(c.Lock);
        c.Names.emplace(f, Name);
    }
    return f;
}

// Returns the copied length without the NUL.
int GetClipboardFormatName(UINT Format, char* Buffer, int MaxCount) {
    if (!Buffer || MaxCount <= 0) return 0;
    TClipboardState& c = Clip();
    std::lock_guard<std::mutex> g(c.Lock);
    auto it = c.Names.find(Format);
    if (it == c.Names.end()) {
        Buffer[0] = 0;
        return 0;
    }
    // Never cut a character in two.
    size_t n = std::min(it->second.size(), size_t(MaxCount - 1));
    while (n > 0 && n < it->second.size() && (uint8_t(it->second[n]) & 0xC0) == 0x80) --n;
    std::memcpy(Buffer, it->second.data(), n);
    Buffer[n] = 0;
    return int(n);
}

// An owner window that has been destroyed reports as null.
HWND GetClipboardOwner() {
    TClipboardState& c = Clip();
    std::lock_guard<std::mutex> g(c.Lock);
    return c.Owner && IsWindow(c.Owner) ? c.Owner : nullptr;
}

HWND GetOpenClipboardWindow() {
    TClipboardState& c = Clip();
    std::lock_guard<std::mutex> g(c.Lock);
    return c.OpenWindow;
}

DWORD GetClipboardSequenceNumber() {
    TClipboardState& c = Clip();
    std::lock_guard<std::mutex> g(c.Lock);
    return c.Sequence;
}

// Serves only this process's own contents. A foreign answer would send the request back to the
// backend that asked.
bool ReadOwnClipboard(UINT Format, std::string& Bytes) {
    TClipboardState& c = Clip();
    {
        std::lock_guard<std::mutex> g(c.Lock);
        if (c.Foreign) return false;
    }
    // Borrow the clipboard as the system would while serving a request; if
    // this thread has it open already, keep it open.
    bool opened = false;
    {
        std::lock_guard<std::mutex> g(c.Lock);
        // Borrows the clipboard by setting Opener alone, without touching OpenWindow or Changed,
        // so giving it back sends no ClipboardTaken. If another thread holds the clipboard, the
        // request fails instead of waiting.
        if (c.Opener == std::thread::id()) {
            c.Opener = std::this_thread::get_id();
            opened = true;
        } else if (!OpenedByMe(c)) {
            return false;
        }
    }
    HANDLE h = GetClipboardData(Format);
    bool ok = false;
    if (h) {
        if (IsBitmapFormat(Format)) {
            Bytes = DibOfBitmap(reinterpret_cast<HBITMAP>(h));
        } else {
            Bytes = BlockBytes(h);
            if (Format == CF_TEXT || Format == CF_OEMTEXT) Bytes = CutAtNul(Bytes);
        }
        ok = true;
    }
    if (opened) {
        std::lock_guard<std::mutex> g(c.Lock);
        c.Opener = std::thread::id();
    }
    return ok;
}

// CF_TEXT may be synthesised from CF_UNICODETEXT; that handle stays with the clipboard, and only a
// copy of its text is returned.
std::string GetClipboardText() {
    if (!OpenClipboard(nullptr)) return {};
    std::string text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) text = CutAtNul(BlockBytes(h));
    CloseClipboard();
    return text;
}

// On success the block belongs to the clipboard; on failure it is freed here. Readers cut the text
// at its first NUL, so an embedded NUL ends it.
BOOL SetClipboardText(const std::string& Text, HWND Owner) {
    if (!OpenClipboard(Owner)) return FALSE;
    EmptyClipboard();
    const std::string z = Text + '\0';
    HGLOBAL h = GlobalAllocCopy(z.data(), z.size());
    const BOOL ok = h && SetClipboardData(CF_TEXT, h) ? TRUE : FALSE;
    if (!ok && h) GlobalFree(h);
    CloseClipboard();
    return ok;
}

}  // namespace vcl
