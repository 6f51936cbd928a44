// ShellFileOp.h - the shell's file operations: copy, move, rename and
// delete lists of files and folders, with the shell's questions and
// progress, and the trash.
//
// Sources (pFrom) and destinations (pTo) are lists of names, each ended by
// a NUL, the list by a second NUL.  Source names may hold the wildcards '*'
// and '?' in their last part.  Without FOF_MULTIDESTFILES pTo names one
// folder: every source goes into it (a single source may also be given a
// new name, when pTo is no existing folder); with it, pTo holds one target
// name per source.  Missing folders of a destination are made, after a
// question unless FOF_NOCONFIRMMKDIR (or FOF_NOCONFIRMATION) is set.
//
// Safety:
// - Before anything is done, every source must exist; a missing one fails
//   the operation with nothing changed.
// - A file is copied to a temporary name beside its target and renamed into
//   place when it is complete, so a target is never half-written: a failure
//   (a full disk, a read error) leaves the target as it was and removes the
//   temporary file.  A file is moved by a rename, or across file systems by
//   such a copy followed by the removal of the source.
// - An existing target is replaced only after the question the flags ask
//   for (Yes, Yes to all, No: skip it, Cancel: stop), or with
//   FOF_NOCONFIRMATION; FOF_RENAMEONCOLLISION gives the copy a new name
//   instead ("notes (copy).txt", "notes (copy 2).txt" ...).
// - The operation stops at the first failure: the files before it are
//   complete, the others untouched.  ShellLastFailure tells which file
//   failed and why.
// - FOF_ALLOWUNDO with FO_DELETE moves to the trash (Trash.h); a file that
//   cannot go to a trash stays where it is.
//
// Questions, progress and errors reach the user through the shell's user
// interface hooks (SetShellOperationUI), which the forms layer installs.
// Without hooks every question is answered No and nothing is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "WinBase.h"

namespace vcl {

constexpr UINT FO_MOVE = 1;
constexpr UINT FO_COPY = 2;
constexpr UINT FO_DELETE = 3;
constexpr UINT FO_RENAME = 4;

constexpr WORD FOF_MULTIDESTFILES = 0x0001;
constexpr WORD FOF_CONFIRMMOUSE = 0x0002;    // accepted, no meaning here
constexpr WORD FOF_SILENT = 0x0004;          // no progress
constexpr WORD FOF_RENAMEONCOLLISION = 0x0008;
constexpr WORD FOF_NOCONFIRMATION = 0x0010;  // every question answered Yes to all
constexpr WORD FOF_WANTMAPPINGHANDLE = 0x0020;  // hNameMappings is set to a non-null value when names were changed
constexpr WORD FOF_ALLOWUNDO = 0x0040;
constexpr WORD FOF_FILESONLY = 0x0080;       // wildcards match files only
constexpr WORD FOF_SIMPLEPROGRESS = 0x0100;  // progress without file names
constexpr WORD FOF_NOCONFIRMMKDIR = 0x0200;
constexpr WORD FOF_NOERRORUI = 0x0400;

// Results besides the system's error codes.
constexpr int DE_SAMEFILE = 0x71;       // a file would be copied or moved onto itself
constexpr int DE_DESTSUBTREE = 0x76;    // a folder would be copied or moved into itself

struct SHFILEOPSTRUCT {
    void* hwnd = nullptr;  // the owner window of the dialogs
    UINT wFunc = 0;
    const char* pFrom = nullptr;
    const char* pTo = nullptr;
    WORD fFlags = 0;
    BOOL fAnyOperationsAborted = FALSE;
    void* hNameMappings = nullptr;
    const char* lpszProgressTitle = nullptr;
};

// 0 when everything was done; ERROR_CANCELLED when the user stopped it
// (fAnyOperationsAborted is then TRUE); otherwise the error code of the
// failure (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL,
// ERROR_ALREADY_EXISTS, DE_SAMEFILE, DE_DESTSUBTREE ...).
int SHFileOperation(SHFILEOPSTRUCT* FileOp);

// The last failure of SHFileOperation on this thread.
struct TShellFailure {
    int Code = 0;
    std::string Path;     // the file that failed
    std::string Message;  // "Cannot copy 'a.txt': No space left on device"
};
TShellFailure ShellLastFailure();

// ---------------------------------------------------------------------------
// The user interface hooks

enum class TShellQuestionKind { ReplaceFile, ReplaceReadOnlyFile, MergeFolder, MakeFolder, Delete, Trash };
enum class TShellAnswer { Yes, YesToAll, No, Cancel };

struct TShellQuestion {
    TShellQuestionKind Kind = TShellQuestionKind::ReplaceFile;
    std::string Caption;  // "Confirm File Replace" ...
    std::string Text;     // the whole question
    std::string Path;     // the file asked about
    bool Multiple = false;  // more items follow: offer Yes to all
    void* Owner = nullptr;
};

struct TShellProgress {
    std::string Title;      // "Copying..." or lpszProgressTitle
    std::string Action;     // "Copying 'a.txt' to '/home/ann'"; empty with FOF_SIMPLEPROGRESS
    uint64_t DoneBytes = 0, TotalBytes = 0;
    uint32_t DoneItems = 0, TotalItems = 0;
    bool Simple = false;
    bool Finished = false;  // the last call: the progress goes away
    void* Owner = nullptr;
};

struct TShellOperationUI {
    std::function<TShellAnswer(const TShellQuestion&)> Ask;
    // Returns false when the user cancelled.
    std::function<bool(const TShellProgress&)> Progress;
    std::function<void(const std::string& Caption, const std::string& Text, void* Owner)> Error;
};

// Installs the hooks (empty members: the defaults) and returns those before.
TShellOperationUI SetShellOperationUI(TShellOperationUI UI);

// A test's way to make a write fail: called before each block written to a
// target with the target's name and the bytes written so far; a non-zero
// errno value fails the write with it.  Empty to remove.
using TShellWriteFaultHook = std::function<int(const std::string& Target, uint64_t Written)>;
void SetShellWriteFaultHook(TShellWriteFaultHook Hook);

// The name a copy gets on a collision: "a (copy).txt", then "a (copy 2).txt" ...
std::string ShellCopyName(const std::string& Path);

}  // namespace vcl
