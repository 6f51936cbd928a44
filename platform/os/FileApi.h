// FileApi.h - paths, the drive table, files and drives.
//
// Paths.  Every function takes native paths ("/home/ann/a.txt") and the
// classic forms: a drive letter ("C:\Data\a.txt", "d:notes.txt") is looked up
// in the drive table, and backslashes are path delimiters, as in the rest of
// the platform.  The drive table maps C: to "/" unless configured; further
// drives come from SetDriveRoot or from $CORVANE_DRIVES, a list such as
// "D=/mnt/data;E=/media/cdrom".  A letter without an entry names no drive.
//
// Drives are classified from the kernel's mount table
// (/proc/self/mountinfo): network file systems give DRIVE_REMOTE, tmpfs and
// ramfs DRIVE_RAMDISK, ISO 9660 and UDF DRIVE_CDROM, a block device that
// the kernel marks removable DRIVE_REMOVABLE, the rest DRIVE_FIXED.  Sizes
// come from statvfs and are 64-bit throughout (the cluster counts of
// GetDiskFreeSpace stop at 0xFFFFFFFF; use GetDiskFreeSpaceEx for sizes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "WinBase.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Paths and the drive table

// The native form of Path: a drive prefix replaced by the drive's folder,
// backslashes turned into slashes.  Empty when Path names a drive without an
// entry (or is empty).  Relative paths stay relative.
std::string NativePath(const std::string& Path);
// Maps Letter (A to Z, any case) to a native folder; an empty Folder removes
// the entry.  False for a letter out of range or a relative folder.
bool SetDriveRoot(char Letter, const std::string& Folder);
// The folder of a drive, or "" when the letter has no entry.
std::string DriveRoot(char Letter);
// Back to the table of $CORVANE_DRIVES (C: at "/" unless it says otherwise).
void ResetDriveTable();

// The absolute native form of FileName (relative names against the current
// folder), with "." and ".." resolved and repeated delimiters removed;
// symbolic links are not followed.  "" for "".
std::string ExpandFileName(const std::string& FileName);
// The same, but a file on a CIFS or SMB share is named by the share
// ("//server/share/dir/file").
std::string ExpandUNCFileName(const std::string& FileName);
// True for an existing file that is not a folder (links are followed).
bool FileExists(const std::string& FileName);
bool DirectoryExists(const std::string& Name);

// The packed date and time of a file (date in the high word: years since
// 1980 in bits 9-15, month 5-8, day 0-4; time in the low word: hour 11-15,
// minute 5-10, seconds / 2 0-4) as a TDateTime.  EConvertError for a value
// that is no valid date or time.
TDateTime FileDateToDateTime(int32_t FileDate);

// Buffer conventions of the classic functions: the result is the length of
// the text written, without its NUL, when Buffer has room for text and NUL;
// otherwise nothing is written and the result is the size needed, NUL
// included.  0 on failure, with GetLastError set.
DWORD GetFullPathName(const char* FileName, DWORD BufferLength, char* Buffer, char** FilePart);
// There are no 8.3 names on this platform: the short and the long form of a
// path are its full form, given only for a path that exists.
DWORD GetShortPathName(const char* LongPath, char* ShortPath, DWORD BufferLength);
DWORD GetLongPathName(const char* ShortPath, char* LongPath, DWORD BufferLength);

// ---------------------------------------------------------------------------
// File attributes and information

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;   // no write permission for anybody
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;     // the name starts with '.'
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;     // a device, pipe or socket
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;   // every regular file
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_SPARSE_FILE = 0x200;    // fewer blocks than the size needs
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;  // a symbolic link
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The attributes of a file or folder (links followed; a dangling link gives
// those of the link); INVALID_FILE_ATTRIBUTES when it does not exist.
DWORD GetFileAttributes(const char* FileName);

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;  // needed to open a folder

// Opens a file (a folder with FILE_FLAG_BACKUP_SEMANTICS) as a kernel
// object; INVALID_HANDLE_VALUE on failure.  Share modes are accepted and
// have no effect.  Opening never blocks (pipes are opened non-blocking).
HANDLE CreateFile(const char* FileName, DWORD DesiredAccess, DWORD ShareMode, void* SecurityAttributes,
                  DWORD CreationDisposition, DWORD FlagsAndAttributes, HANDLE TemplateFile);

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;    // the birth time where the file system keeps one, else zero
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber = 0;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD nNumberOfLinks = 0;
    DWORD nFileIndexHigh = 0;
    DWORD nFileIndexLow = 0;
};

BOOL GetFileInformationByHandle(HANDLE File, BY_HANDLE_FILE_INFORMATION* Info);
BOOL GetFileTime(HANDLE File, FILETIME* CreationTime, FILETIME* LastAccessTime, FILETIME* LastWriteTime);
BOOL GetFileSizeEx(HANDLE File, int64_t* FileSize);

// ---------------------------------------------------------------------------
// Drives

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// The bits of the drives that have an entry: bit 0 A:, bit 2 C: ...
DWORD GetLogicalDrives();
// RootPath: "C:\", "C:", or a native folder; null means the current folder.
UINT GetDriveType(const char* RootPath);

constexpr DWORD FS_CASE_SENSITIVE = 0x1;
constexpr DWORD FS_CASE_IS_PRESERVED = 0x2;
constexpr DWORD FS_UNICODE_STORED_ON_DISK = 0x4;
constexpr DWORD FS_PERSISTENT_ACLS = 0x8;
constexpr DWORD FS_FILE_COMPRESSION = 0x10;
constexpr DWORD FS_VOL_IS_COMPRESSED = 0x8000;
constexpr DWORD FILE_READ_ONLY_VOLUME = 0x80000;

// The volume label (from /dev/disk/by-label, "" when it has none), a serial
// number (the file system id), the longest name the file system takes, its
// flags and its name as the kernel calls it ("ext4", "tmpfs").  Every output
// may be null; texts are cut to their buffer (with the NUL).
BOOL GetVolumeInformation(const char* RootPath, char* VolumeName, DWORD VolumeNameSize, DWORD* SerialNumber,
                          DWORD* MaxComponentLength, DWORD* FileSystemFlags, char* FileSystemName,
                          DWORD FileSystemNameSize);
// Clusters are the file system's fragments, sectors 512 bytes.
BOOL GetDiskFreeSpace(const char* RootPath, DWORD* SectorsPerCluster, DWORD* BytesPerSector,
                      DWORD* NumberOfFreeClusters, DWORD* TotalNumberOfClusters);
// Bytes: free to the caller, total, free in all.
BOOL GetDiskFreeSpaceEx(const char* DirectoryName, uint64_t* FreeBytesAvailable, uint64_t* TotalNumberOfBytes,
                        uint64_t* TotalNumberOfFreeBytes);

// The mount that holds a native path: its mount point, file system type,
// source and device numbers, read from /proc/self/mountinfo.
struct TMountInfo {
    std::string MountPoint;
    std::string FileSystem;
    std::string Source;
    std::string Options;  // the mount's and the super block's options, comma-separated
    unsigned Major = 0;
    unsigned Minor = 0;
};
bool FindMount(const std::string& NativeFolder, TMountInfo& Info);
// Classifies a mount as GetDriveType does.
UINT ClassifyMount(const TMountInfo& Info);

}  // namespace vcl
