/*
 * Reads machine facts from system calls, the registry and the screen at the moment each getter
 * runs, keeping no state besides the scratch fields of the discarding setters. Helpers in the
 * anonymous namespace wrap each source and turn a failure into an empty text, a zero or a default
 * value instead of an exception, so showing or streaming the component does not raise. Memory
 * figures arrive as byte counts and are turned into whole kilobytes or megabytes, rounding down.
 * Only the three lock setters write anything, into the thread's keyboard state.
 */
#include "CvSystemInfo.h"

#include <vector>

#include "CvProcs.h"
#include "DateTime.h"
#include "FileApi.h"
#include "Forms.h"
#include "Registry.h"
#include "SysInfo.h"
#include "SysUtils.h"
#include "Windows.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvSystemInfo, vcl::TComponent) {
    using T = TCvSystemInfo;
    B.Property("About", &T::About, &T::SetAbout);
    B.Property("Colors", &T::Colors, &T::SetColors);
    B.Property("ScreenHeight", &T::ScreenHeight, &T::SetScreenHeight);
    B.Property("ScreenWidth", &T::ScreenWidth, &T::SetScreenWidth);
    B.Property("PixelsPerInch", &T::PixelsPerInch, &T::SetPixelsPerInch);
    B.Property("PhysMemoryTotal", &T::PhysMemoryTotal, &T::SetPhysMemoryTotal);
    B.Property("PhysMemoryAvail", &T::PhysMemoryAvail, &T::SetPhysMemoryAvail);
    B.Property("PhysMemUsed", &T::PhysMemUsed, &T::SetPhysMemUsed);
    B.Property("PagesFileTotal", &T::PagesFileTotal, &T::SetPagesFileTotal);
    B.Property("PagesFileAvail", &T::PagesFileAvail, &T::SetPagesFileAvail);
    B.Property("PagesFileUsed", &T::PagesFileUsed, &T::SetPagesFileUsed);
    B.Property("VirtualMemTotal", &T::VirtualMemTotal, &T::SetVirtualMemTotal);
    B.Property("VirtualMemAvail", &T::VirtualMemAvail, &T::SetVirtualMemAvail);
    B.Property("VirtualMemUsed", &T::VirtualMemUsed, &T::SetVirtualMemUsed);
    B.Property("CoProcessor", &T::CoProcessor, &T::SetCoProcessor);
    B.Property("MemoryLoaded", &T::MemoryLoaded, &T::SetMemoryLoaded);
    B.Property("FreeGDIResources", &T::FreeGDIResources, &T::SetFreeGDIResources);
    B.Property("FreeSystemResources", &T::FreeSystemResources, &T::SetFreeSystemResources);
    B.Property("FreeUserResources", &T::FreeUserResources, &T::SetFreeUserResources);
    B.Property("UserName", &T::UserName, &T::SetUserName);
    B.Property("CompanyName", &T::CompanyName, &T::SetCompanyName);
    B.Property("Owner", &T::Owner, &T::SetOwner);
    B.Property("ComputerName", &T::ComputerName, &T::SetComputerName);
    B.Property("ProcessorType", &T::ProcessorType, &T::SetProcessorType);
    B.Property("ProcessorCount", &T::ProcessorCount, &T::SetProcessorCount);
    B.Property("WindowsVersion", &T::WindowsVersion, &T::SetWindowsVersion);
    B.Property("WindowsBuild", &T::WindowsBuild, &T::SetWindowsBuild);
    B.Property("WindowsVersionString", &T::WindowsVersionString, &T::SetWindowsVersionString);
    B.Property("System", &T::System, &T::SetSystem);
    B.Property("WindowsInstallDate", &T::WindowsInstallDate, &T::SetWindowsInstallDate);
    B.Property("NumLock", &T::NumLock, &T::SetNumLock);
    B.Property("CapsLock", &T::CapsLock, &T::SetCapsLock);
    B.Property("ScrollLock", &T::ScrollLock, &T::SetScrollLock);
    B.Property("ProgramFilesDir", &T::ProgramFilesDir, &T::SetProgramFilesDir);
    B.Property("SystemDir", &T::SystemDir, &T::SetSystemDir);
    B.Property("WindowsDir", &T::WindowsDir, &T::SetWindowsDir);
    B.Property("CommonFilesDir", &T::CommonFilesDir, &T::SetCommonFilesDir);
    B.Property("TempFilesDir", &T::TempFilesDir, &T::SetTempFilesDir);
}

namespace {

// Shared by the registry reads below, all made under HKEY_LOCAL_MACHINE.
const char* const CurrentVersionKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// When the call fails every field is zero, so the memory properties read "0 KB", "0 MB" or "0 %"
// rather than raising.
MEMORYSTATUSEX Memory() {
    MEMORYSTATUSEX m;
    if (!GlobalMemoryStatusEx(&m)) m = MEMORYSTATUSEX{};
    return m;
}

// Integer division rounds down: 1536 bytes give "1 KB", and 3221225472 bytes give "3072 MB"
// through Mb.
std::string Kb(uint64_t Bytes) { return UIntToStr(Bytes / 1024) + " KB"; }
std::string Mb(uint64_t Bytes) { return UIntToStr(Bytes / 1024 / 1024) + " MB"; }
// Gives 0 when the available figure exceeds the total, so the unsigned subtraction never wraps to
// a huge value.
uint64_t Used(uint64_t Total, uint64_t Avail) { return Total > Avail ? Total - Avail : 0; }

// One string of the local machine's key; "" when it cannot be read.
std::string MachineString(const char* Key, const char* Name) {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKeyReadOnly(Key)) return "";
        return reg.ValueExists(Name) ? reg.ReadString(Name) : "";
    } catch (const Exception&) {
        return "";
    }
}

int32_t ScreenCaps(int Index) {
    // The screen's device context is released after one query, so each call of Colors or
    // PixelsPerInch gets and frees its own.
    HDC dc = GetDC(nullptr);
    const int32_t v = GetDeviceCaps(dc, Index);
    ReleaseDC(nullptr, dc);
    return v;
}

// Any bit set in the low byte of the key state counts as toggled on.
bool Toggled(int Key) { return (GetKeyState(Key) & 0xFF) != 0; }

void SetToggle(int Key, bool Value) {
    BYTE state[256];
    // If the thread's keyboard state cannot be read, nothing is written back.
    if (!GetKeyboardState(state)) return;
    // Only the chosen key's entry changes; the other 255 entries are written back as read.
    state[Key] = Value ? 1 : 0;
    SetKeyboardState(state);
}

template <class F>
std::string Named(F Call) {
    // The call gets 1024 bytes and writes a length back through size, which sets how many bytes
    // the string takes; a failed call gives "".
    std::vector<char> buf(1024);
    DWORD size = static_cast<DWORD>(buf.size());
    if (!Call(buf.data(), &size)) return "";
    return std::string(buf.data(), size);
}

template <class F>
std::string Folder(F Call) {
    char buf[4096];
    // n is the length written; 0 means failure, and a value at or above 4096 means the folder
    // needs a bigger buffer, so both give "".
    const auto n = Call(buf, static_cast<UINT>(sizeof buf));
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

}  // namespace

int32_t TCvSystemInfo::Colors() const { return ScreenCaps(SIZEPALETTE); }
// Height and width come from the Screen object, while PixelsPerInch uses the screen's vertical
// LOGPIXELSY value.
int32_t TCvSystemInfo::ScreenHeight() const { return Screen()->Height(); }
int32_t TCvSystemInfo::ScreenWidth() const { return Screen()->Width(); }
int32_t TCvSystemInfo::PixelsPerInch() const { return ScreenCaps(LOGPIXELSY); }

std::string TCvSystemInfo::PhysMemoryTotal() const { return Kb(Memory().ullTotalPhys); }
std::string TCvSystemInfo::PhysMemoryAvail() const { return Kb(Memory().ullAvailPhys); }
// One snapshot feeds both figures, so total and available come from the same moment.
std::string TCvSystemInfo::PhysMemUsed() const {
    const MEMORYSTATUSEX m = Memory();
    return Kb(Used(m.ullTotalPhys, m.ullAvailPhys));
}
std::string TCvSystemInfo::PagesFileTotal() const { return Mb(Memory().ullTotalPageFile); }
std::string TCvSystemInfo::PagesFileAvail() const { return Mb(Memory().ullAvailPageFile); }
std::string TCvSystemInfo::PagesFileUsed() const {
    const MEMORYSTATUSEX m = Memory();
    return Mb(Used(m.ullTotalPageFile, m.ullAvailPageFile));
}
std::string TCvSystemInfo::VirtualMemTotal() const { return Mb(Memory().ullTotalVirtual); }
std::string TCvSystemInfo::VirtualMemAvail() const { return Mb(Memory().ullAvailVirtual); }
std::string TCvSystemInfo::VirtualMemUsed() const {
    const MEMORYSTATUSEX m = Memory();
    return Mb(Used(m.ullTotalVirtual, m.ullAvailVirtual));
}
std::string TCvSystemInfo::MemoryLoaded() const { return UIntToStr(Memory().dwMemoryLoad) + " %"; }

// True whenever the key opens, whatever values it holds; a registry exception counts as false.
bool TCvSystemInfo::CoProcessor() const {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        return reg.OpenKeyReadOnly("\\HARDWARE\\DESCRIPTION\\System\\FloatingPointProcessor");
    } catch (const Exception&) {
        return false;
    }
}

// GetFreeSystemResources raises when the kernel's figures cannot be read;
// a fact that cannot be read shows as empty, as the others do.
static std::string Resources(uint16_t Kind) {
    try {
        return UIntToStr(GetFreeSystemResources(Kind)) + " %";
    } catch (const Exception&) {
        return "";
    }
}
// The number passed picks the figure: 0 for system, 1 for GDI, 2 for user resources.
std::string TCvSystemInfo::FreeGDIResources() const { return Resources(1); }
std::string TCvSystemInfo::FreeSystemResources() const { return Resources(0); }
std::string TCvSystemInfo::FreeUserResources() const { return Resources(2); }

std::string TCvSystemInfo::UserName() const {
    return Named([](char* B, DWORD* S) { return GetUserName(B, S); });
}
std::string TCvSystemInfo::ComputerName() const {
    return Named([](char* B, DWORD* S) { return GetComputerName(B, S); });
}
std::string TCvSystemInfo::CompanyName() const {
    std::string s = MachineString(CurrentVersionKey, "RegisteredOrganization");
    // An empty or unreadable organisation gives this fixed text, unlike Owner, which stays "".
    return s.empty() ? "No Organisation registered" : s;
}
std::string TCvSystemInfo::Owner() const { return MachineString(CurrentVersionKey, "RegisteredOwner"); }

std::string TCvSystemInfo::ProcessorTypeText(uint32_t Type) {
    // Values with no case give "Unknown"; for example 586 gives "Intel Pentium".
    switch (Type) {
        case 386: return "Intel 386";
        case 486: return "Intel 486";
        case 586: return "Intel Pentium";
        case 686: return "Intel Pentium Pro";
        case 786: return "Intel Pentium II";
        case 860: return "Intel 860";
        case 2000: return "Mips R2000";
        case 3000: return "Mips R3000";
        case 4000: return "Mips R4000";
        case 21064: return "Alpha 21064";
        case 601: return "PPC 601";
        case 603: return "PPC 603";
        case 604: return "PPC 604";
        case 620: return "PPC 620";
        default: return "Unknown";
    }
}

std::string TCvSystemInfo::ProcessorType() const {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return ProcessorTypeText(si.dwProcessorType);
}

int32_t TCvSystemInfo::ProcessorCount() const {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return static_cast<int32_t>(si.dwNumberOfProcessors);
}

std::string TCvSystemInfo::WindowsVersion() const {
    OSVERSIONINFO v;
    // A failed query gives ""; otherwise "major.minor", for example 6 and 1 give "6.1".
    if (!GetVersionEx(&v)) return "";
    return UIntToStr(v.dwMajorVersion) + "." + UIntToStr(v.dwMinorVersion);
}

std::string TCvSystemInfo::WindowsBuild() const {
    OSVERSIONINFO v;
    if (!GetVersionEx(&v)) return "";
    // Only the low 16 bits of the build number are shown: 65537 shows as "1".
    return UIntToStr(v.dwBuildNumber & 0xFFFF);
}

std::string TCvSystemInfo::WindowsVersionString() const { return MachineString(CurrentVersionKey, "version"); }

TOperatingSys TCvSystemInfo::System() const {
    OSVERSIONINFO v;
    // A failed query is taken as the NT family.
    if (!GetVersionEx(&v)) return osWinNT;
    switch (v.dwPlatformId) {
        case VER_PLATFORM_WIN32s: return osWin32;
        case VER_PLATFORM_WIN32_WINDOWS: return osWin95;
        default: return osWinNT;  // the NT family and every later platform
    }
}

std::string TCvSystemInfo::WindowsInstallDate() const {
    // Absent on many systems, and any four bytes may stand there: both give
    // an empty text rather than an exception from a property read.
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKeyReadOnly(CurrentVersionKey) || reg.GetDataSize("FirstInstallDateTime") != 4) return "";
        uint8_t b[4] = {};
        if (reg.ReadBinaryData("FirstInstallDateTime", b, 4) != 4) return "";
        // The four bytes are read as a little-endian value: bytes 01 02 03 04 give 0x04030201,
        // which FileDateToDateTime then takes as a packed file date.
        const uint32_t packed = b[0] + 256u * b[1] + 65536u * b[2] + 16777216u * b[3];
        // The unsigned value is passed on as a signed 32-bit integer with the same bits.
        return DateTimeToStr(FileDateToDateTime(static_cast<int32_t>(packed)));
    } catch (const Exception&) {
        return "";
    }
}

bool TCvSystemInfo::NumLock() const { return Toggled(VK_NUMLOCK); }
bool TCvSystemInfo::CapsLock() const { return Toggled(VK_CAPITAL); }
bool TCvSystemInfo::ScrollLock() const { return Toggled(VK_SCROLL); }
void TCvSystemInfo::SetNumLock(bool Value) { SetToggle(VK_NUMLOCK, Value); }
void TCvSystemInfo::SetCapsLock(bool Value) { SetToggle(VK_CAPITAL, Value); }
void TCvSystemInfo::SetScrollLock(bool Value) { SetToggle(VK_SCROLL, Value); }

// Both come from registry values and give "" when missing, while the three folders below ask the
// system directly.
std::string TCvSystemInfo::ProgramFilesDir() const { return MachineString(CurrentVersionKey, "ProgramFilesDir"); }
std::string TCvSystemInfo::CommonFilesDir() const { return MachineString(CurrentVersionKey, "CommonFilesDir"); }
std::string TCvSystemInfo::SystemDir() const {
    return Folder([](char* B, UINT S) { return GetSystemDirectory(B, S); });
}
std::string TCvSystemInfo::WindowsDir() const {
    return Folder([](char* B, UINT S) { return GetWindowsDirectory(B, S); });
}
std::string TCvSystemInfo::TempFilesDir() const {
    // GetTempPath takes the size first, so the lambda swaps the arguments to fit Folder.
    return Folder([](char* B, UINT S) { return GetTempPath(S, B); });
}

}  // namespace corvane
