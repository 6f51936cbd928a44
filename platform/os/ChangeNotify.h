// ChangeNotify.h - change notifications on folders, built on inotify.
//
// A notification handle is signalled when a change of the kinds asked for
// happens in the folder (and, with WatchSubtree, in every folder below it;
// folders that appear later are watched as they appear, and what they
// already hold counts as new).  WaitForSingleObject waits for it;
// FindNextChangeNotification re-arms it, so that the next wait sees only
// later changes (several changes between two waits signal once).
//
// What each filter reacts to (changes of the watched folder itself are not
// reported, as the classic system does not):
//   FILE_NOTIFY_CHANGE_FILE_NAME    a file created, deleted or renamed
//   FILE_NOTIFY_CHANGE_DIR_NAME     a folder created, deleted or renamed
//   FILE_NOTIFY_CHANGE_ATTRIBUTES   a change of the permission bits (read-only)
//   FILE_NOTIFY_CHANGE_SIZE         a file whose size changed
//   FILE_NOTIFY_CHANGE_LAST_WRITE   a file written, or its write time set
//   FILE_NOTIFY_CHANGE_LAST_ACCESS  a file read
//   FILE_NOTIFY_CHANGE_CREATION     a file or folder created
//   FILE_NOTIFY_CHANGE_SECURITY     a change of the permission bits, the owner,
//                                   the group or the access control lists
// The kinds are told apart by comparing the entry's status with the one seen
// before, so a write that leaves the size as it was is no size change.
//
// When the watched folder goes away (deleted, or the file system unmounted)
// the watch ends: waits fail and FindNextChangeNotification returns FALSE.
#pragma once

#include "WinBase.h"

namespace vcl {

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x020;
constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x040;
constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x100;

// INVALID_HANDLE_VALUE for a folder that does not exist
// (ERROR_PATH_NOT_FOUND), a filter of 0 or with unknown bits
// (ERROR_INVALID_PARAMETER), or when the system has no watch left.
HANDLE FindFirstChangeNotification(const char* PathName, BOOL WatchSubtree, DWORD NotifyFilter);
BOOL FindNextChangeNotification(HANDLE ChangeHandle);
BOOL FindCloseChangeNotification(HANDLE ChangeHandle);

}  // namespace vcl
