// WinVer.h - version resources of Windows executables (PE files: .exe,
// .dll, .sys ...).
//
// The reader takes the file as untrusted input: every offset, size and
// count of the PE headers, the section table, the resource directory and
// the version block is checked before use; a file that breaks any rule
// gives no version information (ERROR_RESOURCE_DATA_NOT_FOUND or
// ERROR_BAD_FORMAT), never a crash or a read outside the file.  Version data
// of any size is read (up to the 64 KB a version block can state).
//
// GetFileVersionInfo fills the caller's block with the raw version data
// followed by UTF-8 copies of its texts, so that VerQueryValue can hand out
// pointers into the block: GetFileVersionInfoSize gives the size the block
// needs.  VerQueryValue answers
//     "\"                              the VS_FIXEDFILEINFO record (52 bytes)
//     "\VarFileInfo\Translation"       the language and code page pairs (4 bytes each)
//     "\StringFileInfo\llllcccc\Name"  a text, UTF-8, NUL-terminated; Len is
//                                      its length in bytes without the NUL
// Names compare without regard to ASCII case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "WinBase.h"

namespace vcl {

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

constexpr DWORD VFT_UNKNOWN = 0;
constexpr DWORD VFT_APP = 1;
constexpr DWORD VFT_DLL = 2;
constexpr DWORD VFT_DRV = 3;
constexpr DWORD VFT_FONT = 4;
constexpr DWORD VFT_VXD = 5;
constexpr DWORD VFT_STATIC_LIB = 7;
constexpr DWORD VOS_NT_WINDOWS32 = 0x40004;

// The size of the block GetFileVersionInfo needs; 0 (with the last error
// set) when the file has no readable version resource.  Handle is set to 0.
DWORD GetFileVersionInfoSize(const char* FileName, DWORD* Handle);
// Fills Data (Len bytes) with the block; FALSE when the file has none or
// Len is smaller than GetFileVersionInfoSize says (ERROR_INSUFFICIENT_BUFFER).
BOOL GetFileVersionInfo(const char* FileName, DWORD Handle, DWORD Len, void* Data);
// Finds a value of a block filled by GetFileVersionInfo.  *Buffer points
// into Block; FALSE when the path names nothing.
BOOL VerQueryValue(const void* Block, const char* SubBlock, void** Buffer, UINT* Len);
// The English name of a language identifier ("German (Germany)"), as much
// as fits into Buffer (with the NUL); returns the length written.  Unknown
// identifiers give the name of their primary language, or "Language
// Neutral".
DWORD VerLanguageName(DWORD Lang, char* Buffer, DWORD Size);

// The version resource (RT_VERSION, the first name and language) of a PE
// image in memory: the raw VS_VERSIONINFO block.  False with a reason when
// the image breaks a rule or has none.  For GetFileVersionInfo and the
// fuzzing target.
bool ExtractVersionResource(const uint8_t* Image, size_t Size, std::string& Block, std::string& Why);
// Builds the block of GetFileVersionInfo from a raw VS_VERSIONINFO block;
// empty when the block is malformed.
std::vector<uint8_t> BuildVersionInfoBlock(const std::string& Raw);

}  // namespace vcl
