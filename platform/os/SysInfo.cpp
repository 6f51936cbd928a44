/*
 * Answers the classic system-information calls from Linux sources read afresh on each call. Memory
 * figures come from GetMemoryStatus, /proc/meminfo, /proc/self/status and RLIMIT_AS. Processor and
 * version figures come from uname and /proc/cpuinfo, names from the password entry and the host
 * name, and folders from the environment and the XDG user-dirs file. Small text parsers in the
 * anonymous namespace turn these files into values, and PutName and PutFolder apply the two buffer
 * conventions of the header. Failing calls set the last error through os::Fail or os::FailErrno,
 * and SystemRegistryValues gathers several of these facts into registry-shaped records.
 */
#include "SysInfo.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "OsInternal.h"
#include "SysResources.h"

namespace vcl {

namespace {

// The whole file as one text; a file that cannot be opened yields an empty text, which the parsers
// below treat like a file without the key.
std::string ReadFile(const char* Path) {
    std::ifstream in(Path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "Key: 1234 kB" lines of /proc/meminfo, in bytes; 0 when missing.
uint64_t MemInfoBytes(const std::string& Text, const char* Key) {
    // Putting "\n" before both the key and the text lets the first line match like any other and
    // keeps a key from matching the tail of a longer name on the same line.
    const std::string k = std::string("\n") + Key + ":";
    const size_t at = ("\n" + Text).find(k);
    if (at == std::string::npos) return 0;
    // at is an offset into the prefixed text, so at + k.size() - 1 in Text is just past the colon;
    // strtoull skips the blanks and stops at " kB". For "MemTotal: 100 kB\nSwapTotal: 2048 kB" and
    // "SwapTotal", at is 17 and the number is read from offset 27, giving 2048 * 1024 = 2097152.
    return std::strtoull(Text.c_str() + at + k.size() - 1, nullptr, 10) * 1024;
}

// The value of the first "Key<blanks>: value" line of a cpuinfo text.
std::string CpuInfoField(const std::string& Text, const char* Key) {
    std::istringstream in(Text);
    std::string line;
    const size_t n = std::strlen(Key);
    while (std::getline(in, line)) {
        // The prefix test only filters lines quickly; the exact test below, after trimming the
        // blanks before the colon, keeps "model" from taking a "model name" line.
        if (line.compare(0, n, Key) != 0) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        if (name != Key) continue;
        std::string v = line.substr(colon + 1);
        const size_t b = v.find_first_not_of(" \t");
        // The first matching line wins, so in a multi-processor cpuinfo text this is the first
        // processor's value.
        return b == std::string::npos ? "" : v.substr(b);
    }
    return "";
}

// The buffer must hold the text and its NUL, so *Size must exceed the length: "host" needs 5, and
// a Size of 4 returns FALSE with *Size set to 5. A null Buffer serves as a size query.
BOOL PutName(const std::string& Text, char* Buffer, DWORD* Size) {
    if (!Size) return os::Fail(ERROR_INVALID_PARAMETER);
    if (!Buffer || *Size <= Text.size()) {
        *Size = static_cast<DWORD>(Text.size() + 1);
        return os::Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(Buffer, Text.c_str(), Text.size() + 1);
    *Size = static_cast<DWORD>(Text.size());
    return TRUE;
}

UINT PutFolder(const std::string& Text, char* Buffer, UINT Size) {
    // Too small or null: the size needed with the NUL; otherwise the length copied without it.
    if (!Buffer || Size <= Text.size()) return static_cast<UINT>(Text.size() + 1);
    std::memcpy(Buffer, Text.c_str(), Text.size() + 1);
    return static_cast<UINT>(Text.size());
}

const passwd* Account() {
    // Thread-local storage keeps the returned entry valid until the next call on the same thread,
    // without threads overwriting each other's entry.
    static thread_local passwd pw;
    static thread_local char buf[4096];
    passwd* result = nullptr;
    // A missing entry (zero return with a null result) and a 4096-byte buffer that is too small
    // both give nullptr.
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &result) != 0) return nullptr;
    return result;
}

// The value of KEY="..." in an os-release text, unquoted.
std::string OsReleaseField(const std::string& Text, const char* Key) {
    std::istringstream in(Text);
    std::string line;
    const std::string k = std::string(Key) + "=";
    while (std::getline(in, line)) {
        if (line.compare(0, k.size(), k) != 0) continue;
        std::string v = line.substr(k.size());
        // One pair of matching outer quotes is removed, then a backslash makes the next character
        // literal: NAME="A \"B\"" gives A "B". A trailing lone backslash is kept.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        std::string r;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] == '\\' && i + 1 < v.size()) ++i;
            r += v[i];
        }
        return r;
    }
    return "";
}

std::string Organisation() {
    // A non-empty $ORGANIZATION wins; otherwise the first line of /etc/organization, and "" when
    // that file is missing.
    if (const char* env = std::getenv("ORGANIZATION"); env && *env) return env;
    std::ifstream in("/etc/organization");
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

// ---------------------------------------------------------------------------
// Memory

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* Status) {
    // dwLength is set by the record's default initializer, so a default-constructed record passes.
    if (!Status || Status->dwLength != sizeof(MEMORYSTATUSEX)) return os::Fail(ERROR_INVALID_PARAMETER);
    MEMORYSTATUSEX s;
    uint64_t total = 0, avail = 0;
    if (!GetMemoryStatus(total, avail)) return os::Fail(ERROR_NOT_SUPPORTED);
    s.ullTotalPhys = total;
    // Clamping the available memory to the total keeps the load below from underflowing; 8 GiB
    // total with 2 GiB available gives a load of 6 * 100 / 8 = 75.
    s.ullAvailPhys = std::min(avail, total);
    s.dwMemoryLoad = total ? static_cast<DWORD>((total - s.ullAvailPhys) * 100 / total) : 0;
    const std::string meminfo = ReadFile("/proc/meminfo");
    const uint64_t swapTotal = MemInfoBytes(meminfo, "SwapTotal"), swapFree = MemInfoBytes(meminfo, "SwapFree");
    // The commit figures add the swap to the physical memory, with free swap clamped to its total.
    s.ullTotalPageFile = total + swapTotal;
    s.ullAvailPageFile = s.ullAvailPhys + std::min(swapFree, swapTotal);
    // 2^47 bytes, the 128 TiB of user space, unless a finite RLIMIT_AS soft limit replaces it.
    uint64_t space = uint64_t{1} << 47;
    rlimit lim{};
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) space = lim.rlim_cur;
    // VmSize of the process: what of the address space is taken.
    const std::string status = ReadFile("/proc/self/status");
    const uint64_t used = MemInfoBytes(status, "VmSize");
    s.ullTotalVirtual = space;
    // A process mapped beyond its limit reports 0 available rather than wrapping.
    s.ullAvailVirtual = used < space ? space - used : 0;
    *Status = s;
    return TRUE;
}

void GlobalMemoryStatus(MEMORYSTATUS* Status) {
    // No error is reported: when the extended call fails, the record is filled with the zeros of a
    // default MEMORYSTATUS.
    if (!Status) return;
    MEMORYSTATUSEX ex;
    MEMORYSTATUS s;
    if (GlobalMemoryStatusEx(&ex)) {
        s.dwMemoryLoad = ex.dwMemoryLoad;
        s.dwTotalPhys = ex.ullTotalPhys;
        s.dwAvailPhys = ex.ullAvailPhys;
        s.dwTotalPageFile = ex.ullTotalPageFile;
        s.dwAvailPageFile = ex.ullAvailPageFile;
        s.dwTotalVirtual = ex.ullTotalVirtual;
        s.dwAvailVirtual = ex.ullAvailVirtual;
    }
    *Status = s;
}

// ---------------------------------------------------------------------------
// Processors and version

DWORD ProcessorTypeFromCpuInfo(const std::string& CpuInfo, const std::string& Machine) {
    // "i?86" in the test accepts i386, i486, i586 and i686.
    const bool x86 = Machine == "x86_64" || Machine == "amd64" ||
                     (Machine.size() == 4 && Machine[0] == 'i' && Machine.compare(2, 2, "86") == 0);
    if (x86) {
        const std::string family = CpuInfoField(CpuInfo, "cpu family");
        // Without a "cpu family" line, x86_64 counts as family 6 (686) and every other x86 name as
        // family 3 (386); family 6 and any higher family, such as 25, give 686.
        const long f = family.empty() ? (Machine == "x86_64" ? 6 : 3) : std::strtol(family.c_str(), nullptr, 10);
        if (f <= 3) return 386;
        if (f == 4) return 486;
        if (f == 5) return 586;
        return 686;
    }
    if (Machine.rfind("ppc", 0) == 0 || Machine.rfind("powerpc", 0) == 0) {
        const std::string cpu = CpuInfoField(CpuInfo, "cpu");
        // The first of 601, 603, 604 and 620 found anywhere in the "cpu" value wins, so "604e"
        // gives 604; a PowerPC value with none of them gives 0.
        for (DWORD t : {601u, 603u, 604u, 620u})
            if (cpu.find(std::to_string(t)) != std::string::npos) return t;
        return 0;
    }
    if (Machine.rfind("mips", 0) == 0) return 4000;
    if (Machine == "alpha") return 21064;
    return 0;
}

void GetSystemInfo(SYSTEM_INFO* Info) {
    if (!Info) return;
    SYSTEM_INFO s;
    utsname u{};
    uname(&u);
    const std::string machine = u.machine;
    if (machine == "x86_64")
        s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    else if (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0)
        s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    else if (machine == "aarch64")
        s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
    else if (machine.rfind("arm", 0) == 0)
        s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
    else if (machine.rfind("ppc", 0) == 0)
        s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_PPC;
    else if (machine.rfind("mips", 0) == 0)
        s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_MIPS;
    else if (machine == "alpha")
        s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ALPHA;
    else
        s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
    const long page = sysconf(_SC_PAGESIZE);
    // 4096 when sysconf cannot tell the page size.
    s.dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    // At least 64 KiB; only pages larger than that raise the granularity.
    s.dwAllocationGranularity = std::max<DWORD>(s.dwPageSize, 65536);
    s.lpMinimumApplicationAddress = reinterpret_cast<void*>(uintptr_t{65536});
    // Fixed bounds from 64 KiB up to 2^47 - 65537, just below the last 64 KiB of the 128 TiB user
    // space.
    s.lpMaximumApplicationAddress = reinterpret_cast<void*>((uintptr_t{1} << 47) - 65537);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    s.dwNumberOfProcessors = online > 0 ? static_cast<DWORD>(online) : 1;
    const unsigned bits = std::min<unsigned>(s.dwNumberOfProcessors, 64);
    // One bit per online processor (4 processors give 15); at 64 or more every bit is set, which
    // avoids a shift by the full width.
    s.dwActiveProcessorMask = bits >= 64 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << bits) - 1;
    const std::string cpuinfo = ReadFile("/proc/cpuinfo");
    s.dwProcessorType = ProcessorTypeFromCpuInfo(cpuinfo, machine);
    // A missing "cpu family" parses as 0.
    s.wProcessorLevel = static_cast<WORD>(std::strtol(CpuInfoField(cpuinfo, "cpu family").c_str(), nullptr, 10));
    const long model = std::strtol(CpuInfoField(cpuinfo, "model").c_str(), nullptr, 10);
    const long stepping = std::strtol(CpuInfoField(cpuinfo, "stepping").c_str(), nullptr, 10);
    // Model in the high byte, stepping in the low: model 158 with stepping 10 gives 0x9E0A.
    s.wProcessorRevision = static_cast<WORD>(((model & 0xFF) << 8) | (stepping & 0xFF));
    *Info = s;
}

BOOL GetVersionEx(OSVERSIONINFO* Info) {
    if (!Info || Info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) return os::Fail(ERROR_INVALID_PARAMETER);
    utsname u{};
    if (uname(&u) != 0) return os::FailErrno();
    OSVERSIONINFO v;
    unsigned long numbers[3] = {0, 0, 0};
    const char* p = u.release;
    // Reads up to three dot-separated numbers and stops at the first one not followed by a dot:
    // "6.1.0-18-amd64" gives 6, 1, 0 and "5.15" gives 5, 15, 0.
    for (int i = 0; i < 3 && *p; ++i) {
        char* end = nullptr;
        numbers[i] = std::strtoul(p, &end, 10);
        if (end == p || *end != '.') break;
        p = end + 1;
    }
    v.dwMajorVersion = static_cast<DWORD>(numbers[0]);
    v.dwMinorVersion = static_cast<DWORD>(numbers[1]);
    v.dwBuildNumber = static_cast<DWORD>(numbers[2]);
    v.dwPlatformId = VER_PLATFORM_WIN32_NT;
    const std::string csd = std::string(u.release) + " " + u.version;
    // Release and version text are cut to 127 bytes so the NUL always fits.
    const size_t n = std::min(csd.size(), sizeof v.szCSDVersion - 1);
    std::memcpy(v.szCSDVersion, csd.data(), n);
    v.szCSDVersion[n] = '\0';
    *Info = v;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Names and folders

BOOL GetUserName(char* Buffer, DWORD* Size) {
    // The entry of the effective user ID, not the login session's.
    const passwd* pw = Account();
    if (!pw || !pw->pw_name) return os::Fail(ERROR_NOT_SUPPORTED);
    return PutName(pw->pw_name, Buffer, Size);
}

BOOL GetComputerName(char* Buffer, DWORD* Size) {
    char host[256] = {};
    // The buffer is zeroed and gethostname gets one byte less than its size, so the name stays
    // NUL-terminated even when truncated.
    if (gethostname(host, sizeof host - 1) != 0) return os::FailErrno();
    return PutName(host, Buffer, Size);
}

UINT GetWindowsDirectory(char* Buffer, UINT Size) { return PutFolder("/usr", Buffer, Size); }
UINT GetSystemDirectory(char* Buffer, UINT Size) { return PutFolder("/usr/lib", Buffer, Size); }

DWORD GetTempPath(DWORD BufferLength, char* Buffer) {
    std::string t = "/tmp";
    // $TMPDIR counts only when it is absolute; "/var/tmp" becomes "/var/tmp/", length 9, needing
    // 10 bytes.
    if (const char* env = std::getenv("TMPDIR"); env && *env == '/') t = env;
    if (t.back() != '/') t += '/';
    return PutFolder(t, Buffer, BufferLength);
}

std::string HomeDir() {
    // $HOME counts only when absolute; otherwise the account's folder, and "" without an account
    // entry.
    if (const char* h = std::getenv("HOME"); h && *h == '/') return h;
    const passwd* pw = Account();
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string XdgUserDir(const std::string& Name) {
    // Maps each known name to the folder the XDG tools create by default under the home folder.
    static const char* const known[][2] = {{"DESKTOP", "Desktop"},     {"DOCUMENTS", "Documents"},
                                           {"DOWNLOAD", "Downloads"},  {"MUSIC", "Music"},
                                           {"PICTURES", "Pictures"},   {"PUBLICSHARE", "Public"},
                                           {"TEMPLATES", "Templates"}, {"VIDEOS", "Videos"}};
    const char* fallback = nullptr;
    for (const auto& k : known)
        if (Name == k[0]) fallback = k[1];
    const std::string home = HomeDir();
    if (!fallback || home.empty()) return "";
    std::string config = home + "/.config";
    // $XDG_CONFIG_HOME is used only when it is absolute.
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/') config = c;
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_" + Name + "_DIR=";
    // The first matching line whose value, after unquoting and replacing $HOME, is absolute wins;
    // relative values are skipped, and a missing file falls through to the default, so "MUSIC"
    // then gives $HOME/Music.
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
        if (!v.empty() && v[0] == '/') return v;
    }
    return home + "/" + fallback;
}

std::string AccountFullName() {
    const passwd* pw = Account();
    if (!pw || !pw->pw_gecos) return "";
    std::string g = pw->pw_gecos;
    // Without a comma the whole GECOS field is returned.
    return g.substr(0, g.find(','));
}

std::string OsReleaseName() {
    std::string text = ReadFile("/etc/os-release");
    if (text.empty()) text = ReadFile("/usr/lib/os-release");
    std::string pretty = OsReleaseField(text, "PRETTY_NAME");
    if (!pretty.empty()) return pretty;
    std::string name = OsReleaseField(text, "NAME"), version = OsReleaseField(text, "VERSION");
    return version.empty() ? name : name + " " + version;
}

std::vector<TSystemRegistryValue> SystemRegistryValues() {
    // The registry's REG_SZ and REG_BINARY type numbers.
    constexpr DWORD RegSz = 1, RegBinary = 3;
    const std::string cv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    std::vector<TSystemRegistryValue> r;
    std::string owner = AccountFullName();
    // The login name stands in for an empty full name; RegisteredOwner is pushed even when both
    // are empty.
    if (owner.empty())
        if (const passwd* pw = Account(); pw && pw->pw_name) owner = pw->pw_name;
    r.push_back({cv, "RegisteredOwner", RegSz, owner, false});
    if (const std::string org = Organisation(); !org.empty()) r.push_back({cv, "RegisteredOrganization", RegSz, org, false});
    if (const std::string name = OsReleaseName(); !name.empty()) r.push_back({cv, "version", RegSz, name, false});
    r.push_back({cv, "ProgramFilesDir", RegSz, "/opt", false});
    r.push_back({cv, "CommonFilesDir", RegSz, "/usr/share", false});
    struct statx sx {};
    // Used only when the kernel reports a birth time for the root file system (its bit in
    // stx_mask) and that time is positive.
    if (statx(AT_FDCWD, "/", 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) && sx.stx_btime.tv_sec > 0) {
        const time_t t = static_cast<time_t>(sx.stx_btime.tv_sec);
        struct tm local {};
        // The packed year has 7 bits counting from 1980, so only years 1980 to 2107 fit.
        if (localtime_r(&t, &local) && local.tm_year >= 80 && local.tm_year < 80 + 128) {
            // Packed like a classic DOS stamp: date (year - 1980 in bits 9 to 15, month 5 to 8,
            // day 0 to 4) in the high half, time (hour 11 to 15, minute 5 to 10, seconds halved 0
            // to 4) in the low half.
            const uint32_t date = (uint32_t(local.tm_year - 80) << 9) | (uint32_t(local.tm_mon + 1) << 5) |
                                  uint32_t(local.tm_mday);
            const uint32_t time = (uint32_t(local.tm_hour) << 11) | (uint32_t(local.tm_min) << 5) |
                                  uint32_t(local.tm_sec / 2);
            const uint32_t packed = (date << 16) | time;
            std::string data(4, '\0');
            // Stored as four little-endian bytes, the byte order of a binary registry value.
            for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((packed >> (8 * i)) & 0xFF);
            r.push_back({cv, "FirstInstallDateTime", RegBinary, data, false});
        }
    }
    const std::string cpuinfo = ReadFile("/proc/cpuinfo");
    utsname u{};
    uname(&u);
    const std::string machine = u.machine;
    // x86 kernels list features under "flags", ARM ones under "Features"; spaces at both ends let
    // whole-word searches match the first and last entries.
    const std::string flags = " " + CpuInfoField(cpuinfo, "flags") + " ";
    const std::string features = " " + CpuInfoField(cpuinfo, "Features") + " ";
    // x86_64 and aarch64 always count as having a floating-point unit, whatever cpuinfo lists.
    const bool fpu = flags.find(" fpu ") != std::string::npos || features.find(" fp ") != std::string::npos ||
                     features.find(" vfp ") != std::string::npos || machine == "x86_64" || machine == "aarch64";
    if (fpu) r.push_back({"HARDWARE\\DESCRIPTION\\System\\FloatingPointProcessor", "", 0, "", true});
    const std::string cpuKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    // Only the first processor's fields are read, and both go under CentralProcessor\0.
    if (const std::string name = CpuInfoField(cpuinfo, "model name"); !name.empty())
        r.push_back({cpuKey, "ProcessorNameString", RegSz, name, false});
    if (const std::string vendor = CpuInfoField(cpuinfo, "vendor_id"); !vendor.empty())
        r.push_back({cpuKey, "VendorIdentifier", RegSz, vendor, false});
    return r;
}

}  // namespace vcl
