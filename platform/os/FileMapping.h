// FileMapping.h - named blocks of memory shared between processes
// (mappings of the paging file).
//
// A named mapping is a file in /dev/shm named "corvane-<uid>-<name>", the
// name written in a safe form that keeps different names apart (letters,
// digits, '.', '_' and '-' as they are, every other byte as %XX; a very long
// name is cut and completed with a 128-bit digest).  Each handle holds a
// shared lock on it; when the last handle of the last process closes, the
// name goes, as the classic system forgets a mapping nobody holds.  A
// mapping left by a process that died (nobody holds a lock) is taken over
// as new.  The creator sizes the block before its name appears, so an
// opener never sees a block smaller than it was made.
//
// Views are never larger than the mapping really is: MapViewOfFile checks
// the size of the block, and a mapping opened by name has the size its
// creator gave it, whatever size the opener asked for.
#pragma once

#include <cstdint>
#include <string>

#include "WinBase.h"

namespace vcl {

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_COPY = 0x01;
constexpr DWORD FILE_MAP_WRITE = 0x02;
constexpr DWORD FILE_MAP_READ = 0x04;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0xF001F;
constexpr DWORD ERROR_INVALID_ADDRESS = 487;

// Creates a mapping of the paging file (File must be INVALID_HANDLE_VALUE;
// other files give ERROR_NOT_SUPPORTED) of MaximumSizeHigh:Low bytes, named
// Name (null: unnamed).  When a mapping of that name exists, its handle is
// returned and GetLastError gives ERROR_ALREADY_EXISTS (otherwise 0).  Null
// on failure; a size of 0 for a new mapping is ERROR_INVALID_PARAMETER.
HANDLE CreateFileMapping(HANDLE File, void* Attributes, DWORD Protect, DWORD MaximumSizeHigh, DWORD MaximumSizeLow,
                         const char* Name);
// Opens an existing named mapping; null with ERROR_FILE_NOT_FOUND when there
// is none.
HANDLE OpenFileMapping(DWORD DesiredAccess, BOOL InheritHandle, const char* Name);
// Maps Bytes (0: all from the offset) of the mapping at the offset; null
// when that reaches beyond the mapping (ERROR_ACCESS_DENIED) or the access
// is not allowed.  A view stays valid after its mapping's handle is closed.
void* MapViewOfFile(HANDLE Mapping, DWORD DesiredAccess, DWORD OffsetHigh, DWORD OffsetLow, size_t Bytes);
BOOL UnmapViewOfFile(const void* BaseAddress);
// The size of a mapping in bytes (0 for a handle that is none).
uint64_t FileMappingSize(HANDLE Mapping);
// The file name a mapping name is kept under (below /dev/shm).
std::string FileMappingObjectName(const std::string& Name);

}  // namespace vcl
