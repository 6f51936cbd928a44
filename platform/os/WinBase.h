// WinBase.h - the kernel's basic types, the calling thread's last error,
// kernel object handles and the file-time records.
//
// Kernel objects (change notifications, processes, file mappings) are named
// by handles that are never handed out twice, so a stale handle stays dead:
// every call on it fails with ERROR_INVALID_HANDLE and changes nothing.
// INVALID_HANDLE_VALUE and the null handle name no object.  A handle may be
// used from any thread; closing it while another thread waits on the object
// ends that wait with WAIT_FAILED.
#pragma once

#include <cstdint>

#include "Sleep.h"
#include "System.h"

namespace vcl {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using SHORT = int16_t;
using LONG = int32_t;
using UINT = uint32_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using ULONGLONG = uint64_t;
using BOOL = int32_t;
using HANDLE = void*;

#ifndef TRUE
constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
constexpr BOOL FALSE = 0;
#endif

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(intptr_t(-1));

// ---------------------------------------------------------------------------
// Error codes (GetLastError).  The registry functions return them as LONG.

constexpr LONG ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_INVALID_DRIVE = 15;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// The last error of the calling thread.
DWORD GetLastError();
void SetLastError(DWORD Code);
// The error code for an errno value (ENOENT -> ERROR_FILE_NOT_FOUND ...);
// codes without a counterpart give ERROR_INVALID_FUNCTION.
DWORD ErrnoToWinError(int Errno);

// ---------------------------------------------------------------------------
// Waiting and closing

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Waits until the object is signalled (a process that ended, a change
// notification that saw a change) or TimeoutMs of real time passed
// (INFINITE: no limit; 0: only tests).  Objects that cannot be waited on,
// and dead handles, give WAIT_FAILED with GetLastError set.
DWORD WaitForSingleObject(HANDLE Handle, DWORD TimeoutMs);
// Closes a handle of any kernel object; FALSE (ERROR_INVALID_HANDLE) for a
// dead or unknown handle.  The object goes once its last handle is closed
// and nobody waits on it.
BOOL CloseHandle(HANDLE Handle);

// ---------------------------------------------------------------------------
// File times: 100-nanosecond intervals since 1601-01-01 UTC.

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// Converts between the two records.  FileTimeToSystemTime fails for times
// from the year 30828 on (the top bit set); SystemTimeToFileTime for fields
// out of range.
BOOL FileTimeToSystemTime(const FILETIME* FileTime, SYSTEMTIME* SystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* SystemTime, FILETIME* FileTime);
// UTC to local time and back, with the offset of the zone in force at that
// moment (summer time included).
BOOL FileTimeToLocalFileTime(const FILETIME* FileTime, FILETIME* LocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* LocalFileTime, FILETIME* FileTime);
// 64-bit helpers.
inline uint64_t FileTimeToUInt64(const FILETIME& T) { return (uint64_t{T.dwHighDateTime} << 32) | T.dwLowDateTime; }
inline FILETIME UInt64ToFileTime(uint64_t V) {
    return FILETIME{static_cast<DWORD>(V & 0xFFFFFFFFu), static_cast<DWORD>(V >> 32)};
}
// A UNIX time (seconds and nanoseconds since 1970) as a file time.
FILETIME UnixTimeToFileTime(int64_t Seconds, long Nanoseconds);

}  // namespace vcl
