// SysInfo.h - facts about the machine, the system and the account: memory,
// processors, the kernel's version, names, standard folders, and the
// system's part of the HKEY_LOCAL_MACHINE registry view.
//
// Every figure is read from the system when asked (/proc/meminfo, sysinfo,
// /proc/cpuinfo, uname, getpwuid, gethostname, /etc/os-release, the XDG
// user directories); nothing is cached.  Memory figures are 64-bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "WinBase.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Memory

// "Page file" figures are the commit figures of the classic system: the
// physical memory plus the swap space.  "Virtual" is the address space of
// the process (its RLIMIT_AS, else the 128 TiB of user space) and what of it
// is not mapped yet.
struct MEMORYSTATUSEX {
    DWORD dwLength = sizeof(MEMORYSTATUSEX);
    DWORD dwMemoryLoad = 0;  // percent of the physical memory in use
    uint64_t ullTotalPhys = 0;
    uint64_t ullAvailPhys = 0;
    uint64_t ullTotalPageFile = 0;
    uint64_t ullAvailPageFile = 0;
    uint64_t ullTotalVirtual = 0;
    uint64_t ullAvailVirtual = 0;
    uint64_t ullAvailExtendedVirtual = 0;
};
// The classic record, with pointer-sized (64-bit) figures.
struct MEMORYSTATUS {
    DWORD dwLength = sizeof(MEMORYSTATUS);
    DWORD dwMemoryLoad = 0;
    size_t dwTotalPhys = 0;
    size_t dwAvailPhys = 0;
    size_t dwTotalPageFile = 0;
    size_t dwAvailPageFile = 0;
    size_t dwTotalVirtual = 0;
    size_t dwAvailVirtual = 0;
};

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* Status);
void GlobalMemoryStatus(MEMORYSTATUS* Status);

// ---------------------------------------------------------------------------
// Processors and the system's version

constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_MIPS = 1;
constexpr WORD PROCESSOR_ARCHITECTURE_ALPHA = 2;
constexpr WORD PROCESSOR_ARCHITECTURE_PPC = 3;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture = 0;
    WORD wReserved = 0;
    DWORD dwPageSize = 0;
    void* lpMinimumApplicationAddress = nullptr;
    void* lpMaximumApplicationAddress = nullptr;
    DWORD_PTR dwActiveProcessorMask = 0;
    DWORD dwNumberOfProcessors = 0;
    // The processor's class in the classic numbering: 386, 486, 586, 686
    // (every x86 processor of family 6 and later: what the kernel calls
    // i686), 601 to 620 for PowerPC, 4000 for MIPS, 21064 for Alpha; 0 for
    // processors outside it (ARM among them).
    DWORD dwProcessorType = 0;
    DWORD dwAllocationGranularity = 0;
    WORD wProcessorLevel = 0;
    WORD wProcessorRevision = 0;
};

void GetSystemInfo(SYSTEM_INFO* Info);
// The processor class of a /proc/cpuinfo text and a machine name of uname
// (for GetSystemInfo and its tests).
DWORD ProcessorTypeFromCpuInfo(const std::string& CpuInfo, const std::string& Machine);

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// The kernel's version ("6.1.0-18-amd64": major 6, minor 1, build 0), with
// the platform identifier of the NT family; szCSDVersion holds the kernel's
// release and version texts.
struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
// FALSE (ERROR_INVALID_PARAMETER) unless dwOSVersionInfoSize is set.
BOOL GetVersionEx(OSVERSIONINFO* Info);

// ---------------------------------------------------------------------------
// Names and folders.  Size is in and out: the buffer's size in bytes; on
// success the length without the NUL, on ERROR_INSUFFICIENT_BUFFER the size
// needed with it.

// The login name of the process's user.
BOOL GetUserName(char* Buffer, DWORD* Size);
// The host name.
BOOL GetComputerName(char* Buffer, DWORD* Size);

// The folders of the classic calls, as this system has them: the "Windows
// folder" is /usr, the "system folder" /usr/lib, the temporary folder
// $TMPDIR (or /tmp) with a trailing '/'.  The buffer conventions of
// FileApi.h; 0 on failure.
UINT GetWindowsDirectory(char* Buffer, UINT Size);
UINT GetSystemDirectory(char* Buffer, UINT Size);
DWORD GetTempPath(DWORD BufferLength, char* Buffer);

// A folder of the XDG user directories: "DESKTOP", "DOCUMENTS", "DOWNLOAD",
// "MUSIC", "PICTURES", "PUBLICSHARE", "TEMPLATES", "VIDEOS", from
// $XDG_CONFIG_HOME/user-dirs.dirs, else the defaults the XDG tools use
// ($HOME/Desktop ...).  "" for another name or when there is no home.
std::string XdgUserDir(const std::string& Name);
// The home folder: $HOME, else the account's.
std::string HomeDir();

// The account's full name (the first field of its GECOS entry); empty
// when it has none.
std::string AccountFullName();
// The name of the operating system: PRETTY_NAME of /etc/os-release (or
// /usr/lib/os-release), else NAME and VERSION; "" when there is none.
std::string OsReleaseName();

// ---------------------------------------------------------------------------
// The system's part of HKEY_LOCAL_MACHINE

// One fact of the local machine key: a value (Name, Type as the registry's
// REG_* numbers, Data as the registry stores it) or, with KeyOnly, a key
// that exists without values.
struct TSystemRegistryValue {
    std::string Key;  // below HKEY_LOCAL_MACHINE, "SOFTWARE\Microsoft\..."
    std::string Name;
    DWORD Type = 0;
    std::string Data;
    bool KeyOnly = false;
};

// What the registry shows under HKEY_LOCAL_MACHINE beside the values stored
// there (stored values win, so an administrator can set the organisation):
// - SOFTWARE\Microsoft\Windows\CurrentVersion: RegisteredOwner (the
//   account's full name, else its login name), RegisteredOrganization (from
//   $ORGANIZATION or the first line of /etc/organization, when set),
//   "version" (OsReleaseName), ProgramFilesDir ("/opt"), CommonFilesDir
//   ("/usr/share"), and FirstInstallDateTime (the packed date and time of
//   the root file system's birth, where the file system keeps it);
// - HARDWARE\DESCRIPTION\System\FloatingPointProcessor, a key, when the
//   processor has a floating-point unit;
// - HARDWARE\DESCRIPTION\System\CentralProcessor\0: ProcessorNameString and
//   VendorIdentifier.
std::vector<TSystemRegistryValue> SystemRegistryValues();

}  // namespace vcl
