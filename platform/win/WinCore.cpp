// WinCore.cpp - the window manager's state and lock, the handle table,
// window classes, window values and properties, object instances and
// CallWindowProc.
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Exceptions.h"
#include "SysResources.h"
#include "WinInternal.h"

namespace vcl {

namespace win {

// ---------------------------------------------------------------------------
// The lock

std::recursive_mutex& BigMutex() {
    static std::recursive_mutex* m = new std::recursive_mutex;  // outlives every thread
    return *m;
}

int& LockDepth() {
    thread_local int depth = 0;
    return depth;
}

// Releases every level of BigMutex this thread holds and remembers the count in FLevels, so code
// run in between can take the lock from any thread; a thread holding no level releases nothing.
TUnlock::TUnlock() : FLevels(LockDepth()) {
    for (int i = 0; i < FLevels; ++i) {
        --LockDepth();
        BigMutex().unlock();
    }
}

// Takes the lock back the same number of times, so the thread leaves the scope with the depth it
// had before the TUnlock.
TUnlock::~TUnlock() {
    for (int i = 0; i < FLevels; ++i) {
        BigMutex().lock();
        ++LockDepth();
    }
}

// A condition-variable wait releases the mutex only once, so with a recursive mutex held at depth
// 3 the first loop drops two levels and the wait releases the last one; without this the other
// threads would stay blocked.
void WaitOn(std::condition_variable_any& Cv, uint64_t TimeoutNs) {
    // Keep exactly one level for the wait, which releases it.
    const int levels = LockDepth();
    for (int i = 1; i < levels; ++i) {
        --LockDepth();
        BigMutex().unlock();
    }
    {
        // adopt_lock wraps the level already held, so constructing the unique_lock does not lock
        // again.
        std::unique_lock<std::recursive_mutex> lk(BigMutex(), std::adopt_lock);
        if (TimeoutNs == UINT64_MAX)
            Cv.wait(lk);
        else
            Cv.wait_for(lk, std::chrono::nanoseconds(std::min<uint64_t>(TimeoutNs, uint64_t(1) << 50)));
        lk.release();  // still held: the thread keeps its level
    }
    // Restores the levels dropped before the wait, leaving LockDepth and the mutex's recursion
    // count equal again.
    for (int i = 1; i < levels; ++i) {
        BigMutex().lock();
        ++LockDepth();
    }
}

// ---------------------------------------------------------------------------
// Text helpers

std::string LowerAscii(const std::string& Str) {
    // Folds only ASCII capitals; bytes of multi-byte UTF-8 sequences are left untouched.
    std::string r = Str;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

// Compares lengths first and then folds ASCII capitals on both sides, so "Edit" matches "EDIT" but
// non-ASCII letters must match exactly.
bool EqualNoCase(const std::string& A, const char* B) {
    const size_t n = std::strlen(B);
    if (A.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = A[i], b = B[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

size_t Utf8SafeLength(const std::string& Str, size_t MaxBytes) {
    if (Str.size() <= MaxBytes) return Str.size();
    // Here Str.size() > MaxBytes, so Str[MaxBytes] exists; for "aé" (bytes 61 C3 A9) with MaxBytes
    // 2, Str[2] is a continuation byte, n steps back to 1, and only "a" is kept.
    size_t n = MaxBytes;
    // Step back over continuation bytes so that no sequence is cut.
    while (n > 0 && (static_cast<unsigned char>(Str[n]) & 0xC0) == 0x80) --n;
    return n;
}

// ---------------------------------------------------------------------------
// State

namespace {

// Adds nothing to IWindowBackend; Backend() returns it whenever no backend has been installed.
class THeadlessBackend : public IWindowBackend {};

// Classes built here are marked System, which makes UnregisterClass report them as missing and
// SetClassLongPtr refuse to change them.
void RegisterSystemClass(TState& St, const char* Name, WNDPROC Proc, HBRUSH Brush, UINT Style) {
    auto c = std::make_shared<TClass>();
    c->Name = Name;
    c->Atom = St.NextClassAtom++;
    c->Proc = Proc;
    c->Brush = Brush;
    c->Style = Style;
    c->System = true;
    St.Classes.push_back(c);
}

TState* MakeState() {
    auto* st = new TState;
    // Registered first, so Classes[0] below is this class; the brush is a colour index plus one,
    // stored as a handle value.
    RegisterSystemClass(*st, "#32769", DefWindowProc, reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BACKGROUND + 1)), 0);
    RegisterSystemClass(*st, "MDICLIENT", MdiClientProc, reinterpret_cast<HBRUSH>(uintptr_t(COLOR_APPWORKSPACE + 1)),
                        0);
    RegisterSystemClass(*st, "VclUtilWindow", DefWindowProc, nullptr, 0);
    // The desktop window: it spans the whole screen and is entered in the handle table like any
    // other window.
    auto d = std::make_shared<TWnd>();
    d->Id = st->NextWndId;
    // Window ids advance by two; the id itself is used as the HWND value.
    st->NextWndId += 2;
    d->Handle = reinterpret_cast<HWND>(d->Id);
    d->Class = st->Classes[0];
    d->Proc = DefWindowProc;
    d->Style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    d->Rect = TRect{0, 0, st->ScreenW, st->ScreenH};
    d->Client = d->Rect;
    d->SendSizeMove = false;
    // Desktop is a raw pointer for fast comparisons; DesktopHolder keeps the object alive for the
    // life of the state.
    st->Desktop = d.get();
    st->DesktopHolder = d;
    st->Windows[d->Id] = d;
    // The cursor starts at the centre of the screen.
    st->CursorPos = TPoint{st->ScreenW / 2, st->ScreenH / 2};
    return st;
}

// Object instances are values inside an address range reserved with no
// access: never code, never data, and each value is used once.
struct TInstanceSpace {
    // Base and Size describe the range whose offsets serve as object-instance values.
    uintptr_t Base = 0;
    uintptr_t Size = 0;
    TInstanceSpace() {
        const size_t size = size_t(1) << 28;
        // PROT_NONE with MAP_NORESERVE reserves 256 MiB of addresses without committing memory, so
        // the values handed out point at no usable code or data.
        void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED) {
            Base = reinterpret_cast<uintptr_t>(p);
            Size = size;
        } else {
            // If the reservation fails, a 64 KiB static array supplies the range instead, so fewer
            // instances can be made.
            static char fallback[1 << 16];
            Base = reinterpret_cast<uintptr_t>(fallback);
            Size = sizeof fallback;
        }
    }
};

TInstanceSpace& InstanceSpace() {
    // Never deleted, so the range stays reserved until the process ends.
    static TInstanceSpace* s = new TInstanceSpace;
    return *s;
}

uintptr_t InstanceIndex(WNDPROC P) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(P);
    const TInstanceSpace& sp = InstanceSpace();
    // Offset 0 means "not an instance", so Base itself is excluded; with Base B, the value B+5
    // gives index 5 and anything outside (B, B+Size) gives 0.
    if (v <= sp.Base || v >= sp.Base + sp.Size) return 0;
    return v - sp.Base;
}

}  // namespace

TState& S() {
    // Built on first use, with the system classes and desktop already in place.
    static TState* st = MakeState();
    return *st;
}

IWindowBackend& Backend() {
    static THeadlessBackend headless;
    TState& st = S();
    // A backend set through SetWindowBackend wins; a null one falls back to the headless backend.
    return st.Backend ? *st.Backend : headless;
}

void FailWith(DWORD Code) { SetLastError(Code); }

DWORD CurrentThreadId() {
    // The kernel thread id is fetched once per thread and cached.
    thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

// Accepts the desktop but treats windows flagged Dead as gone, so a destroyed handle fails lookup
// even while its entry is still in the table.
TWnd* LookupAny(HWND Wnd) {
    if (!Wnd) return nullptr;
    TState& st = S();
    auto it = st.Windows.find(reinterpret_cast<uintptr_t>(Wnd));
    if (it == st.Windows.end() || it->second->Dead) return nullptr;
    return it->second.get();
}

TWnd* Lookup(HWND Wnd) {
    TWnd* w = LookupAny(Wnd);
    // Public calls that use Lookup therefore reject the desktop handle with the same error as an
    // unknown one.
    if (w == S().Desktop) return nullptr;
    return w;
}

// Returns a shared owner so the window outlives code that may destroy it, such as a sent message;
// null gives an empty pointer.
PWnd Hold(TWnd* W) { return W ? W->shared_from_this() : PWnd(); }

bool IsTopLevel(const TWnd* W) { return W && W->Parent == S().Desktop; }

// Climbs parents until the one below the desktop: for a button in a panel in a form, it returns
// the form; passing the desktop yields null.
TWnd* Root(TWnd* W) {
    TWnd* d = S().Desktop;
    while (W && W->Parent && W->Parent != d) W = W->Parent;
    return W == d ? nullptr : W;
}

// W counts as its own descendant, so IsDescendant(w, w) is true.
bool IsDescendant(const TWnd* Ancestor, const TWnd* W) {
    for (; W; W = W->Parent)
        if (W == Ancestor) return true;
    return false;
}

PClass FindClass(const char* Name) {
    if (!Name) return nullptr;
    TState& st = S();
    // A small integer name is an atom and is matched against Atom, not against names.
    if (IS_INTRESOURCE(Name)) {
        const ATOM a = ATOM(reinterpret_cast<uintptr_t>(Name));
        for (const PClass& c : st.Classes)
            if (c->Atom == a) return c;
        return nullptr;
    }
    // String names match without regard to ASCII case, in registration order.
    for (const PClass& c : st.Classes)
        if (EqualNoCase(c->Name, Name)) return c;
    return nullptr;
}

LRESULT CallProc(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (!Proc) return 0;
    // A value inside the instance range is dispatched to its stored method rather than called as a
    // function.
    if (const uintptr_t idx = InstanceIndex(Proc)) {
        auto it = S().Instances.find(idx);
        if (it == S().Instances.end()) {
            // An instance that has been freed falls back to default handling; the lock is dropped
            // first, as for every procedure call.
            TUnlock u;
            return DefWindowProc(Wnd, Msg, WParam, LParam);
        }
        std::shared_ptr<TWndMethod> method = it->second;  // survives FreeObjectInstance during the call
        // The lock is released for the whole call so the method can block, pump messages or call
        // back in from other threads; it is retaken when u goes out of scope.
        TUnlock u;
        TMessage m;
        m.Msg = Msg;
        m.WParam = WParam;
        m.LParam = LParam;
        m.Result = 0;
        // An empty method leaves Result at 0.
        if (*method) (*method)(m);
        return m.Result;
    }
    // Ordinary procedures are also called without the lock held.
    TUnlock u;
    return Proc(Wnd, Msg, WParam, LParam);
}

}  // namespace win

using namespace win;

// ---------------------------------------------------------------------------
// Errors, threads

DWORD GetCurrentThreadId() { return CurrentThreadId(); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// Every window belongs to this process, so ProcessId is always the current process id; the thread
// id is the one stored in the window.
DWORD GetWindowThreadProcessId(HWND Wnd, DWORD* ProcessId) {
    TLock l;
    TWnd* w = Lookup(Wnd);
    if (!w) {
        FailWith(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (ProcessId) *ProcessId = GetCurrentProcessId();
    return w->ThreadId;
}

HINSTANCE GetModuleHandle(const char* ModuleName) {
    // The program itself is the one module; its handle is a fixed token.
    if (ModuleName) return nullptr;
    return reinterpret_cast<HINSTANCE>(uintptr_t(0x400000));
}

// Returns the backend it replaces; passing null goes back to the headless backend.
IWindowBackend* SetWindowBackend(IWindowBackend* NewBackend) {
    TLock l;
    IWindowBackend* old = S().Backend;
    S().Backend = NewBackend;
    return old;
}

IWindowBackend* GetWindowBackend() {
    TLock l;
    return S().Backend;
}

BOOL MessageBeep(UINT) {
    TLock l;
    // Beeps are only counted, which MessageBeepCount reports.
    ++S().Beeps;
    return TRUE;
}

uint32_t MessageBeepCount() {
    TLock l;
    return S().Beeps;
}

// ---------------------------------------------------------------------------
// Classes

namespace {

// Shared by RegisterClass and RegisterClassEx; the class gets the next atom and is appended after
// the system classes.
ATOM RegisterClassImpl(const WNDCLASSEX& C) {
    TLock l;
    TState& st = S();
    // Names must be real non-empty strings, a procedure is required, and each extra-byte count
    // must lie between 0 and 40000.
    if (!C.lpszClassName || IS_INTRESOURCE(C.lpszClassName) || !*C.lpszClassName || !C.lpfnWndProc ||
        C.cbClsExtra < 0 || C.cbWndExtra < 0 || C.cbClsExtra > 40000 || C.cbWndExtra > 40000) {
        FailWith(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Lookup is case-insensitive, so "MyClass" and "MYCLASS" count as the same class.
    if (FindClass(C.lpszClassName)) {
        FailWith(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Atoms are 16-bit; once the counter reaches 0xFFFF no further class can be registered.
    if (st.NextClassAtom == 0xFFFF) {
        FailWith(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto c = std::make_shared<TClass>();
    c->Name = C.lpszClassName;
    c->Atom = st.NextClassAtom++;
    c->Style = C.style;
    c->Proc = C.lpfnWndProc;
    c->ClsExtra = C.cbClsExtra;
    c->WndExtra = C.cbWndExtra;
    c->Instance = C.hInstance;
    c->Icon = C.hIcon;
    c->IconSm = C.hIconSm;
    c->Cursor = C.hCursor;
    c->Brush = C.hbrBackground;
    // A string menu name is copied into the class so the pointer stays valid after the caller's
    // buffer goes; an integer resource id is kept as it is.
    if (C.lpszMenuName && !IS_INTRESOURCE(C.lpszMenuName)) {
        c->MenuNameText = C.lpszMenuName;
        c->MenuName = c->MenuNameText.c_str();
    } else {
        c->MenuName = C.lpszMenuName;
    }
    // Class extra bytes start zeroed.
    c->Extra.assign(size_t(C.cbClsExtra), 0);
    st.Classes.push_back(c);
    return c->Atom;
}

void FillClassInfo(const TClass& c, const char* Name, WNDCLASSEX& Out) {
    Out.style = c.Style;
    Out.lpfnWndProc = c.Proc;
    Out.cbClsExtra = c.ClsExtra;
    Out.cbWndExtra = c.WndExtra;
    Out.hInstance = c.Instance;
    Out.hIcon = c.Icon;
    Out.hCursor = c.Cursor;
    Out.hbrBackground = c.Brush;
    Out.lpszMenuName = c.MenuName;
    Out.lpszClassName = Name;
    Out.hIconSm = c.IconSm;
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* Class) {
    if (!Class) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEX c;
    c.style = Class->style;
    c.lpfnWndProc = Class->lpfnWndProc;
    c.cbClsExtra = Class->cbClsExtra;
    c.cbWndExtra = Class->cbWndExtra;
    c.hInstance = Class->hInstance;
    c.hIcon = Class->hIcon;
    c.hCursor = Class->hCursor;
    c.hbrBackground = Class->hbrBackground;
    c.lpszMenuName = Class->lpszMenuName;
    c.lpszClassName = Class->lpszClassName;
    return RegisterClassImpl(c);
}

ATOM RegisterClassEx(const WNDCLASSEX* Class) {
    // cbSize must match exactly, so a caller that leaves it unset is rejected.
    if (!Class || Class->cbSize != sizeof(WNDCLASSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return RegisterClassImpl(*Class);
}

BOOL UnregisterClass(const char* ClassName, HINSTANCE) {
    TLock l;
    TState& st = S();
    PClass c = FindClass(ClassName);
    // System classes are reported as missing, so they can never be removed.
    if (!c || c->System) {
        FailWith(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (c->WindowCount > 0) {
        FailWith(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Erases by pointer; windows that keep a PClass of their own are unaffected.
    st.Classes.erase(std::remove(st.Classes.begin(), st.Classes.end(), c), st.Classes.end());
    return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE, const char* ClassName, WNDCLASSEX* Out) {
    TLock l;
    PClass c = FindClass(ClassName);
    if (!c || !Out) {
        FailWith(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // lpszClassName returns the caller's pointer, which may be an atom rather than a string.
    FillClassInfo(*c, ClassName, *Out);
    Out->cbSize = sizeof(WNDCLASSEX);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE Instance, const char* ClassName, WNDCLASS* Out) {
    WNDCLASSEX ex;
    // The Ex lookup does the locking and error reporting; only the shared fields are copied back.
    if (!Out || !GetClassInfoEx(Instance, ClassName, &ex)) return FALSE;
    Out->style = ex.style;
    Out->lpfnWndProc = ex.lpfnWndProc;
    Out->cbClsExtra = ex.cbClsExtra;
    Out->cbWndExtra = ex.cbWndExtra;
    Out->hInstance = ex.hInstance;
    Out->hIcon = ex.hIcon;
    Out->hCursor = ex.hCursor;
    Out->hbrBackground = ex.hbrBackground;
    Out->lpszMenuName = ex.lpszMenuName;
    Out->lpszClassName = ex.lpszClassName;
    return TRUE;
}

std::string GetClassName(HWND Wnd) {
    TLock l;
    TWnd* w = LookupAny(Wnd);
    if (!w) {
        FailWith(ERROR_INVALID_WINDOW_HANDLE);
        return std::string();
    }
    return w->Class->Name;
}

// Returns the number of bytes written, not counting the terminator; MaxCount 1 gives an empty
// string.
int GetClassName(HWND Wnd, char* Buffer, int MaxCount) {
    if (!Buffer || MaxCount <= 0) return 0;
    const std::string name = GetClassName(Wnd);
    // Truncation stops on a UTF-8 boundary, so a name is never cut inside a character.
    const size_t n = Utf8SafeLength(name, size_t(MaxCount - 1));
    std::memcpy(Buffer, name.data(), n);
    Buffer[n] = 0;
    return int(n);
}

namespace {

// Reads up to sizeof(LONG_PTR) bytes and fewer at the end: with 6 extra bytes, index 4 copies 2
// bytes and the rest of the value stays zero.
bool ExtraRead(const std::vector<uint8_t>& Extra, int Index, LONG_PTR& Out) {
    if (Index < 0 || size_t(Index) >= Extra.size()) return false;
    LONG_PTR v = 0;
    std::memcpy(&v, Extra.data() + Index, std::min(sizeof v, Extra.size() - size_t(Index)));
    Out = v;
    return true;
}

// Old is read before the write, with the same bounds and the same partial-width rule at the end of
// the buffer.
bool ExtraWrite(std::vector<uint8_t>& Extra, int Index, LONG_PTR Value, LONG_PTR& Old) {
    if (!ExtraRead(Extra, Index, Old)) return false;
    std::memcpy(Extra.data() + Index, &Value, std::min(sizeof Value, Extra.size() - size_t(Index)));
    return true;
}

}  // namespace

// Named indices select class fields; any other index is taken as an offset into the class extra
// bytes.
ULONG_PTR GetClassLongPtr(HWND Wnd, int Index) {
    TLock l;
    TWnd* w = LookupAny(Wnd);
    if (!w) {
        FailWith(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const TClass& c = *w->Class;
    switch (Index) {
        case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.MenuName);
        case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.Brush);
        case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.Cursor);
        case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.Icon);
        case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.IconSm);
        case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.Instance);
        case GCL_CBWNDEXTRA: return ULONG_PTR(c.WndExtra);
        case GCL_CBCLSEXTRA: return ULONG_PTR(c.ClsExtra);
        case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.Proc);
        case GCL_STYLE: return c.Style;
        case GCW_ATOM: return c.Atom;
        default: {
            LONG_PTR v = 0;
            if (ExtraRead(c.Extra, Index, v)) return ULONG_PTR(v);
            FailWith(ERROR_INVALID_INDEX);
            return 0;
        }
    }
}

ULONG_PTR SetClassLongPtr(HWND Wnd, int Index, LONG_PTR Value) {
    TLock l;
    TWnd* w = LookupAny(Wnd);
    // Any window of a system class gets ERROR_ACCESS_DENIED, so classes shared by all such windows
    // cannot be altered.
    if (!w || w->Class->System) {
        FailWith(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    TClass& c = *w->Class;
    ULONG_PTR old = 0;
    switch (Index) {
        case GCLP_HBRBACKGROUND:
            old = reinterpret_cast<ULONG_PTR>(c.Brush);
            c.Brush = reinterpret_cast<HBRUSH>(Value);
            return old;
        case GCLP_HCURSOR:
            old = reinterpret_cast<ULONG_PTR>(c.Cursor);
            c.Cursor = reinterpret_cast<HCURSOR>(Value);
            return old;
        case GCLP_HICON:
            old = reinterpret_cast<ULONG_PTR>(c.Icon);
            c.Icon = reinterpret_cast<HICON>(Value);
            return old;
        case GCLP_HICONSM:
            old = reinterpret_cast<ULONG_PTR>(c.IconSm);
            c.IconSm = reinterpret_cast<HICON>(Value);
            return old;
        case GCLP_WNDPROC:
            // A null procedure falls through to the invalid-index error and leaves Proc unchanged.
            if (!Value) break;
            old = reinterpret_cast<ULONG_PTR>(c.Proc);
            c.Proc = reinterpret_cast<WNDPROC>(Value);
            return old;
        case GCL_STYLE:
            old = c.Style;
            c.Style = UINT(Value);
            return old;
        default: {
            LONG_PTR o = 0;
            // Negative indices that are not named cases are rejected here.
            if (Index >= 0 && ExtraWrite(c.Extra, Index, Value, o)) return ULONG_PTR(o);
            break;
        }
    }
    FailWith(ERROR_INVALID_INDEX);
    return 0;
}

// ---------------------------------------------------------------------------
// Window values

LONG_PTR GetWindowLongPtr(HWND Wnd, int Index) {
    TLock l;
    // Uses Lookup, so the desktop handle fails here.
    TWnd* w = Lookup(Wnd);
    if (!w) {
        FailWith(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (Index) {
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->Proc);
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->Instance);
        case GWLP_HWNDPARENT:
            // For top-level and message-only windows this reports the owner; for child windows it
            // reports the parent.
            return reinterpret_cast<LONG_PTR>(IsTopLevel(w) || w->MessageOnly ? w->Owner : H(w->Parent));
        // Child windows keep a control id, other windows a menu, in the same slot.
        case GWLP_ID: return (w->Style & WS_CHILD) ? w->CtrlId : reinterpret_cast<LONG_PTR>(w->Menu);
        // The 32-bit style is sign-extended, as for a LONG.
        case GWL_STYLE: return LONG_PTR(int32_t(w->Style));
        case GWL_EXSTYLE: return LONG_PTR(int32_t(w->ExStyle));
        case GWLP_USERDATA: return w->UserData;
        default: {
            LONG_PTR v = 0;
            if (ExtraRead(w->Extra, Index, v)) return v;
            FailWith(ERROR_INVALID_INDEX);
            return 0;
        }
    }
}

LONG_PTR SetWindowLongPtr(HWND Wnd, int Index, LONG_PTR Value) {
    TLock l;
    TWnd* w = Lookup(Wnd);
    if (!w) {
        FailWith(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    switch (Index) {
        case GWLP_WNDPROC:
            if (!Value) {
                FailWith(ERROR_INVALID_PARAMETER);
                return 0;
            }
            old = reinterpret_cast<LONG_PTR>(w->Proc);
            w->Proc = reinterpret_cast<WNDPROC>(Value);
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->Instance);
            w->Instance = reinterpret_cast<HINSTANCE>(Value);
            return old;
        // Only top-level windows can have an owner; the new owner is replaced by its top-level
        // root.
        case GWLP_HWNDPARENT: {
            if (!IsTopLevel(w)) {
                FailWith(ERROR_INVALID_PARAMETER);
                return 0;
            }
            old = reinterpret_cast<LONG_PTR>(w->Owner);
            TWnd* o = Lookup(reinterpret_cast<HWND>(Value));
            if (o) o = Root(o);
            // A window cannot own itself or be owned by one of its own descendants; such a request
            // clears the owner instead of failing.
            if (o == w || (o && IsDescendant(w, o))) o = nullptr;
            // An owner chain may not loop back to the window.
            for (TWnd* p = o; p; p = Lookup(p->Owner))
                if (p == w) {
                    o = nullptr;
                    break;
                }
            w->Owner = H(o);
            return old;
        }
        case GWLP_ID:
            if (w->Style & WS_CHILD) {
                old = w->CtrlId;
                w->CtrlId = Value;
            } else {
                old = reinterpret_cast<LONG_PTR>(w->Menu);
                w->Menu = reinterpret_cast<HMENU>(Value);
            }
            return old;
        case GWLP_USERDATA:
            old = w->UserData;
            w->UserData = Value;
            return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            // Keeps the window alive while the style messages run, since a handler may destroy it.
            PWnd hold = Hold(w);
            const bool styleIdx = Index == GWL_STYLE;
            STYLESTRUCT ss;
            ss.styleOld = styleIdx ? w->Style : w->ExStyle;
            ss.styleNew = DWORD(uint32_t(Value));
            // WS_EX_TOPMOST cannot be changed this way; its current value is kept in both the
            // proposed and the stored style.
            if (!styleIdx) ss.styleNew = (ss.styleNew & ~WS_EX_TOPMOST) | (w->ExStyle & WS_EX_TOPMOST);
            Send(w, WM_STYLECHANGING, WPARAM(intptr_t(Index)), reinterpret_cast<LPARAM>(&ss));
            // If a WM_STYLECHANGING handler destroyed the window, nothing is stored and 0 is
            // returned.
            if (w->Dead) return 0;
            const DWORD before = styleIdx ? w->Style : w->ExStyle;
            if (styleIdx) {
                w->Style = ss.styleNew;
            } else {
                // The handler may have edited ss.styleNew; the edited value is stored, again with
                // the old topmost bit.
                w->ExStyle = (ss.styleNew & ~WS_EX_TOPMOST) | (w->ExStyle & WS_EX_TOPMOST);
            }
            // Only a change to WS_VISIBLE, WS_CLIPCHILDREN or WS_CLIPSIBLINGS calls RefreshDCs,
            // for example after showing a window by setting WS_VISIBLE.
            if (styleIdx && ((before ^ w->Style) & (WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS))) RefreshDCs();
            Send(w, WM_STYLECHANGED, WPARAM(intptr_t(Index)), reinterpret_cast<LPARAM>(&ss));
            // Returns the style from before the change, sign-extended as a 32-bit value.
            return LONG_PTR(int32_t(ss.styleOld));
        }
        default:
            if (Index >= 0 && ExtraWrite(w->Extra, Index, Value, old)) return old;
            FailWith(ERROR_INVALID_INDEX);
            return 0;
    }
}

// ---------------------------------------------------------------------------
// Properties

BOOL SetProp(HWND Wnd, const char* Name, HANDLE Data) {
    TLock l;
    TWnd* w = Lookup(Wnd);
    if (!w || !Name || IS_INTRESOURCE(Name)) {
        FailWith(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Property names compare without regard to ASCII case, so setting an existing name replaces
    // its value.
    for (auto& p : w->Props)
        if (EqualNoCase(p.first, Name)) {
            p.second = Data;
            return TRUE;
        }
    // New names are appended, keeping properties in the order they were first set.
    w->Props.emplace_back(Name, Data);
    return TRUE;
}

HANDLE GetProp(HWND Wnd, const char* Name) {
    TLock l;
    TWnd* w = Lookup(Wnd);
    if (!w || !Name || IS_INTRESOURCE(Name)) return nullptr;
    for (auto& p : w->Props)
        if (EqualNoCase(p.first, Name)) return p.second;
    return nullptr;
}

HANDLE RemoveProp(HWND Wnd, const char* Name) {
    TLock l;
    TWnd* w = Lookup(Wnd);
    if (!w || !Name || IS_INTRESOURCE(Name)) return nullptr;
    // Removes the first match and returns its value; an unknown name returns null.
    for (auto it = w->Props.begin(); it != w->Props.end(); ++it)
        if (EqualNoCase(it->first, Name)) {
            HANDLE h = it->second;
            w->Props.erase(it);
            return h;
        }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Procedures and instances

LRESULT CallWindowProc(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // Takes the lock so CallProc can read the instance table; CallProc drops it again around the
    // procedure itself.
    TLock l;
    return CallProc(Proc, Wnd, Msg, WParam, LParam);
}

WNDPROC MakeObjectInstance(TWndMethod Method) {
    TLock l;
    TState& st = S();
    const TInstanceSpace& sp = InstanceSpace();
    // Running out of indices throws instead of returning null.
    if (st.NextInstance >= sp.Size) throw EOutOfMemory("No object instances left");
    const uintptr_t idx = st.NextInstance++;
    st.Instances[idx] = std::make_shared<TWndMethod>(std::move(Method));
    // The returned value is Base plus the index, which CallProc and InstanceIndex recognise by its
    // range.
    return reinterpret_cast<WNDPROC>(sp.Base + idx);
}

void FreeObjectInstance(WNDPROC Instance) {
    std::shared_ptr<TWndMethod> gone;  // destroyed after the lock is released
    TLock l;
    const uintptr_t idx = InstanceIndex(Instance);
    if (!idx) return;
    auto it = S().Instances.find(idx);
    if (it == S().Instances.end()) return;
    gone = std::move(it->second);
    S().Instances.erase(it);
    // The method's destructor runs with no level of the lock held, so it may call back into this
    // code from any thread.
    TUnlock u;
    gone.reset();
}

bool IsObjectInstance(WNDPROC Proc) {
    TLock l;
    const uintptr_t idx = InstanceIndex(Proc);
    // True only for a value in the range whose index has not yet been freed.
    return idx && S().Instances.count(idx) != 0;
}

HWND AllocateHWnd(TWndMethod Method) {
    // Creates a hidden popup of the utility class; its procedure is replaced once the window
    // exists.
    HWND h = CreateWindowEx(WS_EX_TOOLWINDOW, "VclUtilWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandle(nullptr), nullptr);
    if (!h) return nullptr;
    WNDPROC inst = MakeObjectInstance(std::move(Method));
    // From this call on, messages to the window reach Method; messages sent before it do not.
    SetWindowLongPtr(h, GWLP_WNDPROC, WndProcToLong(inst));
    return h;
}

void DeallocateHWnd(HWND Wnd) {
    WNDPROC inst = nullptr;
    {
        TLock l;
        TWnd* w = Lookup(Wnd);
        // Only windows of the utility class are destroyed here; other handles are ignored.
        if (!w || w->Class->Name != "VclUtilWindow") return;
        inst = w->Proc;
    }
    // The method sees its window's last messages; its instance goes after.
    DestroyWindow(Wnd);
    // The procedure may have been replaced since AllocateHWnd, so it is freed only if it is still
    // a live instance.
    if (IsObjectInstance(inst)) FreeObjectInstance(inst);
}

}  // namespace vcl
