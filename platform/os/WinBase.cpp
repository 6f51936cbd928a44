/*
 * Keeps each thread's last error, a process-wide table from handle numbers to shared kernel
 * objects, and conversions between file times, calendar fields, local time and UNIX time.
 * AddObject hands out a handle number under the table lock. FindObject returns a shared reference,
 * which WaitForSingleObject holds while it waits. CloseHandle removes the entry before calling
 * Close. Failing calls set the last error through Fail or FailErrno and return FALSE. WaitReadable
 * polls a descriptor, plus an optional cancel descriptor, against a deadline.
 */
#include "WinBase.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "OsInternal.h"

namespace vcl {

namespace {

// Being thread_local gives each thread its own value.
thread_local DWORD tLastError = 0;

struct TObjectTable {
    std::mutex Lock;
    // Handles count up from a base that no pseudo-handle uses; 4 apart, so
    // that a handle never looks like a small number or -1.
    uintptr_t Next = 0x10000;
    // Shared ownership lets a waiter's reference keep the object alive after CloseHandle erases
    // its entry.
    std::unordered_map<uintptr_t, std::shared_ptr<os::TKernelObject>> Objects;
};

TObjectTable& Table() {
    static TObjectTable* t = new TObjectTable;  // outlives every static destructor
    return *t;
}

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t UnixEpochTicks = 116444736000000000LL;
constexpr int64_t TicksPerSecond = 10000000;

// For example, 1900 is not a leap year and 2000 is.
bool IsLeap(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }
int DaysInMonth(int Y, int M) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // M must lie in 1..12.
    return M == 2 && IsLeap(Y) ? 29 : d[M - 1];
}
// Days from 1601-01-01 to the first of the month (proleptic Gregorian).
int64_t DaysFrom1601(int Y, int M, int D) {
    // Leap years are counted over the years 1601 to Y-1. For 1970-01-01, y = 369 gives 134685 + 92
    // - 3 = 134774 days, and 134774 × 86400 × 10^7 equals UnixEpochTicks.
    const int64_t y = Y - 1601;
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < M; ++m) days += DaysInMonth(Y, m);
    return days + D - 1;
}

// The offset of local time from UTC, in seconds, at the UTC moment T
// (seconds since 1970).
long UtcOffsetAt(int64_t T) {
    const time_t t = static_cast<time_t>(T);
    struct tm local {};
    // If the conversion fails, the offset is taken as 0 (UTC). tm_gmtoff is in seconds east of
    // UTC.
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

}  // namespace

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD Code) { tLastError = Code; }

DWORD ErrnoToWinError(int Errno) {
    switch (Errno) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case EACCES:
        case EPERM:
        case EROFS: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
        case EBUSY:
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        // The cast is needed because the constant is declared LONG.
        case EINVAL: return static_cast<DWORD>(ERROR_INVALID_PARAMETER);
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case EISDIR: return ERROR_DIRECTORY;
        case EIO: return ERROR_WRITE_FAULT;
        case ENOTSUP: return ERROR_NOT_SUPPORTED;
        case ECANCELED: return ERROR_CANCELLED;
        default: return ERROR_INVALID_FUNCTION;
    }
}

namespace os {

// This default is for objects that cannot be waited on.
DWORD TKernelObject::Wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE AddObject(std::shared_ptr<TKernelObject> Object) {
    TObjectTable& t = Table();
    std::lock_guard lock(t.Lock);
    // Next only grows, so a closed handle number is never handed out again.
    const uintptr_t h = t.Next;
    t.Next += 4;
    t.Objects.emplace(h, std::move(Object));
    return reinterpret_cast<HANDLE>(h);
}

std::shared_ptr<TKernelObject> FindObject(HANDLE Handle) {
    TObjectTable& t = Table();
    std::lock_guard lock(t.Lock);
    auto it = t.Objects.find(reinterpret_cast<uintptr_t>(Handle));
    if (it == t.Objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

BOOL Fail(DWORD Code) {
    SetLastError(Code);
    return FALSE;
}

BOOL FailErrno() { return Fail(ErrnoToWinError(errno)); }

// Returns 1 if Fd is readable or hung up, 0 on timeout, and -1 on error or when CancelFd fires.
int WaitReadable(int Fd, int CancelFd, DWORD TimeoutMs) {
    TExternalWait outside;
    using clock = std::chrono::steady_clock;
    // The deadline is fixed once, so retries after EINTR do not extend the wait.
    const auto deadline = clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        pollfd fds[2] = {{Fd, POLLIN, 0}, {CancelFd, POLLIN, 0}};
        int timeout = -1;
        if (TimeoutMs != INFINITE) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            // Clamped to 1 << 30 ms so the value fits in an int; a passed deadline gives 0, which
            // just polls.
            timeout = left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
        }
        // A negative CancelFd means only Fd is polled.
        const int n = poll(fds, CancelFd >= 0 ? 2 : 1, timeout);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) return 0;
        // Any event on the cancel descriptor is checked before data, so cancellation wins.
        if (CancelFd >= 0 && fds[1].revents) return -1;
        if (fds[0].revents & (POLLIN | POLLHUP)) return 1;
        if (fds[0].revents & (POLLERR | POLLNVAL)) return -1;
    }
}

}  // namespace os

DWORD WaitForSingleObject(HANDLE Handle, DWORD TimeoutMs) {
    std::shared_ptr<os::TKernelObject> object = os::FindObject(Handle);
    if (!object) return WAIT_FAILED;
    return object->Wait(TimeoutMs);
}

BOOL CloseHandle(HANDLE Handle) {
    std::shared_ptr<os::TKernelObject> object;
    {
        TObjectTable& t = Table();
        std::lock_guard lock(t.Lock);
        auto it = t.Objects.find(reinterpret_cast<uintptr_t>(Handle));
        if (it == t.Objects.end()) return os::Fail(ERROR_INVALID_HANDLE);
        object = std::move(it->second);
        t.Objects.erase(it);
    }
    // Close runs after the lock is released. A non-recursive mutex would otherwise deadlock if
    // Close used the table, and other threads can use the table meanwhile.
    object->Close();
    return TRUE;
}

// ---------------------------------------------------------------------------
// File times

BOOL FileTimeToSystemTime(const FILETIME* FileTime, SYSTEMTIME* SystemTime) {
    if (!FileTime || !SystemTime) return os::Fail(ERROR_INVALID_PARAMETER);
    const uint64_t v = FileTimeToUInt64(*FileTime);
    // The top bit is refused so the value fits the signed day count below.
    if (v >> 63) return os::Fail(ERROR_INVALID_PARAMETER);
    const uint64_t ms = v / 10000;
    int64_t days = static_cast<int64_t>(ms / 86400000);
    const uint64_t msOfDay = ms % 86400000;
    SYSTEMTIME st;
    // v = 0 gives day 0, 1601-01-01, with wDayOfWeek 1.
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    int y = 1601;
    // Whole 400-year cycles first, so that the loop below stays short.
    constexpr int64_t DaysPer400 = 146097;
    // 146097 days make 400 years, and 1601 starts a cycle, so whole cycles map straight to years.
    y += static_cast<int>(days / DaysPer400) * 400;
    days %= DaysPer400;
    while (days >= (IsLeap(y) ? 366 : 365)) days -= IsLeap(y++) ? 366 : 365;
    int m = 1;
    while (days >= DaysInMonth(y, m)) days -= DaysInMonth(y, m++);
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(days + 1);
    st.wHour = static_cast<WORD>(msOfDay / 3600000);
    st.wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    *SystemTime = st;
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* SystemTime, FILETIME* FileTime) {
    if (!SystemTime || !FileTime) return os::Fail(ERROR_INVALID_PARAMETER);
    const SYSTEMTIME& s = *SystemTime;
    // Day limits follow the month and year, so 1900-02-29 is rejected.
    if (s.wYear < 1601 || s.wYear > 30827 || s.wMonth < 1 || s.wMonth > 12 || s.wDay < 1 ||
        s.wDay > DaysInMonth(s.wYear, s.wMonth) || s.wHour > 23 || s.wMinute > 59 || s.wSecond > 59 ||
        s.wMilliseconds > 999)
        return os::Fail(ERROR_INVALID_PARAMETER);
    const int64_t days = DaysFrom1601(s.wYear, s.wMonth, s.wDay);
    const int64_t ms = ((days * 24 + s.wHour) * 60 + s.wMinute) * 60000LL + s.wSecond * 1000LL + s.wMilliseconds;
    *FileTime = UInt64ToFileTime(static_cast<uint64_t>(ms) * 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* FileTime, FILETIME* LocalFileTime) {
    if (!FileTime || !LocalFileTime) return os::Fail(ERROR_INVALID_PARAMETER);
    const int64_t v = static_cast<int64_t>(FileTimeToUInt64(*FileTime));
    // The offset in seconds is taken at this UTC moment and converted to ticks.
    const int64_t off = int64_t{UtcOffsetAt((v - UnixEpochTicks) / TicksPerSecond)} * TicksPerSecond;
    // Fails if adding the offset would overflow or go before 1601.
    if ((off > 0 && v > INT64_MAX - off) || v + off < 0) return os::Fail(ERROR_INVALID_PARAMETER);
    *LocalFileTime = UInt64ToFileTime(static_cast<uint64_t>(v + off));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* LocalFileTime, FILETIME* FileTime) {
    if (!LocalFileTime || !FileTime) return os::Fail(ERROR_INVALID_PARAMETER);
    const int64_t v = static_cast<int64_t>(FileTimeToUInt64(*LocalFileTime));
    // The offset at the local moment read as UTC, corrected once: right
    // except in the hour a clock change repeats or skips.
    int64_t off = int64_t{UtcOffsetAt((v - UnixEpochTicks) / TicksPerSecond)} * TicksPerSecond;
    // The second lookup uses the UTC guess from the first, so a zone whose offset differs between
    // those two moments is still handled.
    off = int64_t{UtcOffsetAt((v - off - UnixEpochTicks) / TicksPerSecond)} * TicksPerSecond;
    if (v - off < 0) return os::Fail(ERROR_INVALID_PARAMETER);
    *FileTime = UInt64ToFileTime(static_cast<uint64_t>(v - off));
    return TRUE;
}

FILETIME UnixTimeToFileTime(int64_t Seconds, long Nanoseconds) {
    // Nanoseconds are truncated to 100-ns ticks. Times before 1601 are clamped to 0.
    const int64_t ticks = Seconds * TicksPerSecond + Nanoseconds / 100 + UnixEpochTicks;
    return UInt64ToFileTime(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
}

}  // namespace vcl
