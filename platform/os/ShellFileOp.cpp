/*
 * Carries out the classic shell file operations (move, copy, delete, rename) that a SHFILEOPSTRUCT
 * describes. SHFileOperation copies the installed UI callbacks and write-fault hook and hands them
 * to a TOperation. Its Run expands wildcards, pairs sources with targets or lists the deletes,
 * asks for confirmation, then transfers or removes each item and reports progress through the UI.
 * The first failure is kept in the thread-local tFailure for ShellLastFailure and stops the
 * operation. New files are written unnamed or under a temporary name and get their final name only
 * when complete.
 */
#include "ShellFileOp.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "FileApi.h"
#include "OsInternal.h"
#include "Trash.h"

namespace vcl {

namespace {

// Kept per thread, so operations on different threads each keep their own last failure; reset at
// the start of every Run.
thread_local TShellFailure tFailure;

// Made on first use: the forms layer may install its hooks while the
// libraries are still being loaded.
struct THooks {
    std::mutex Lock;
    // An empty callback skips that interaction: without Ask every question is answered No unless
    // FOF_NOCONFIRMATION is set, without Error nothing is shown, and without Progress the
    // operation simply goes on.
    TShellOperationUI Ui;
    TShellWriteFaultHook Fault;
};

THooks& Hooks() {
    static THooks* h = new THooks;
    return *h;
}

// Splits a double-NUL-terminated list, e.g. "a\0b\0\0" into "a" and "b"; null gives an empty list.
std::vector<std::string> SplitList(const char* List) {
    std::vector<std::string> r;
    if (!List) return r;
    for (const char* p = List; *p; p += std::strlen(p) + 1) r.emplace_back(p);
    return r;
}

std::string BaseName(const std::string& P) {
    const size_t s = P.find_last_of('/');
    return s == std::string::npos ? P : P.substr(s + 1);
}

// The parent of a path: "/x" gives "/", and a bare name gives ".".
std::string DirName(const std::string& P) {
    const size_t s = P.find_last_of('/');
    if (s == std::string::npos) return ".";
    return s == 0 ? "/" : P.substr(0, s);
}

// Avoids a double slash when joining onto the root.
std::string Join(const std::string& Dir, const std::string& Name) {
    return Dir == "/" ? "/" + Name : Dir + "/" + Name;
}

// Uses lstat, so a symbolic link counts as existing even when dangling and is not followed; IsDir
// below does follow links.
bool Exists(const std::string& P, struct stat* St = nullptr) {
    struct stat st;
    const bool r = lstat(P.c_str(), &st) == 0;
    if (r && St) *St = st;
    return r;
}

bool IsDir(const std::string& P) {
    struct stat st;
    return stat(P.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when Path is Folder or lies below it at a component boundary, so "/a/bc" is not inside
// "/a".
bool Inside(const std::string& Path, const std::string& Folder) {
    return Path == Folder || (Path.size() > Folder.size() && Path.compare(0, Folder.size(), Folder) == 0 &&
                              (Folder == "/" || Path[Folder.size()] == '/'));
}

// Sorted so that copies, merges and removals visit entries in a fixed order; an unreadable folder
// gives an empty list.
std::vector<std::string> ListDir(const std::string& Dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(Dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            names.emplace_back(e->d_name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The size and item count of a tree, for the progress.
void Measure(const std::string& P, uint64_t& Bytes, uint32_t& Items) {
    struct stat st;
    // With lstat, a symbolic link counts as an item but adds no bytes and is not followed.
    if (lstat(P.c_str(), &st) != 0) return;
    ++Items;
    if (S_ISDIR(st.st_mode)) {
        for (const std::string& n : ListDir(P)) Measure(Join(P, n), Bytes, Items);
    } else if (S_ISREG(st.st_mode)) {
        Bytes += static_cast<uint64_t>(st.st_size);
    }
}

const char* Verb(UINT Func) {
    switch (Func) {
        case FO_MOVE: return "move";
        case FO_COPY: return "copy";
        case FO_DELETE: return "delete";
        default: return "rename";
    }
}

// Holds one call's state: the pairs or deletes to process, sticky to-all answers, cancel and
// rename flags, and the byte and item counters fed to progress. It writes fAnyOperationsAborted
// and hNameMappings back through Op.
class TOperation {
public:
    TOperation(SHFILEOPSTRUCT& AOp, TShellOperationUI AUi, TShellWriteFaultHook AFault)
        : Op(AOp), Flags(AOp.fFlags), Ui(std::move(AUi)), Fault(std::move(AFault)) {}

    int Run();
    // Closes the progress when a report opened it and no last one followed
    // (an operation that failed or was refused on the way).
    void Finish() {
        if (ProgressOpen) Report("", true);
    }

private:
    struct TPair {
        std::string Source, Target;
    };

    // Failure bookkeeping: records the first failure, shows it, stops.
    int Failure(int Code, const std::string& Path, const std::string& Why) {
        // A cancel is recorded with no error dialog.
        if (Code == int(ERROR_CANCELLED)) return Cancelled();
        tFailure.Code = Code;
        tFailure.Path = Path;
        tFailure.Message = "Cannot " + std::string(Verb(Op.wFunc)) + " '" + BaseName(Path) + "': " + Why;
        // Error dialogs are suppressed by FOF_NOERRORUI, or by FOF_SILENT together with
        // FOF_NOCONFIRMATION.
        const bool quiet = (Flags & FOF_NOERRORUI) || ((Flags & FOF_SILENT) && (Flags & FOF_NOCONFIRMATION));
        if (!quiet && Ui.Error) Ui.Error(ErrorCaption(), tFailure.Message, Op.hwnd);
        return Code;
    }
    int Errno(int Err, const std::string& Path) {
        return Failure(static_cast<int>(ErrnoToWinError(Err)), Path, std::strerror(Err));
    }
    int Cancelled() {
        Op.fAnyOperationsAborted = TRUE;
        tFailure.Code = static_cast<int>(ERROR_CANCELLED);
        tFailure.Message = "The operation was cancelled";
        return static_cast<int>(ERROR_CANCELLED);
    }

    TShellAnswer Ask(TShellQuestionKind Kind, const std::string& Caption, const std::string& Text,
                     const std::string& Path) {
        // FOF_NOCONFIRMATION answers every question YesToAll; with no Ask callback the answer is
        // No, which callers treat as a skip or a cancel.
        if (Flags & FOF_NOCONFIRMATION) return TShellAnswer::YesToAll;
        if (!Ui.Ask) return TShellAnswer::No;
        TShellQuestion q;
        q.Kind = Kind;
        q.Caption = Caption;
        q.Text = Text;
        q.Path = Path;
        // Tells the UI whether to offer the to-all answers; two sources give true.
        q.Multiple = Pairs.size() > 1 || Deletes.size() > 1;
        q.Owner = Op.hwnd;
        return Ui.Ask(q);
    }

    // Reports progress; false when the user cancelled.
    bool Report(const std::string& Action, bool Finished = false) {
        // Silent operations and a missing callback always go on.
        if ((Flags & FOF_SILENT) || !Ui.Progress) return true;
        TShellProgress p;
        p.Title = Op.lpszProgressTitle ? Op.lpszProgressTitle : Title();
        p.Simple = Flags & FOF_SIMPLEPROGRESS;
        p.Action = p.Simple ? "" : Action;
        p.DoneBytes = DoneBytes;
        p.TotalBytes = TotalBytes;
        p.DoneItems = DoneItems;
        p.TotalItems = TotalItems;
        p.Finished = Finished;
        p.Owner = Op.hwnd;
        const bool go = Ui.Progress(p);
        // ProgressOpen records whether Finish must still send a closing report; a refusal marks
        // the whole operation as cancelled.
        ProgressOpen = !Finished && go;
        if (!go) UserCancelled = true;
        return go;
    }
    std::string ErrorCaption() const {
        switch (Op.wFunc) {
            case FO_MOVE: return "Error Moving File or Folder";
            case FO_COPY: return "Error Copying File or Folder";
            case FO_DELETE: return "Error Deleting File or Folder";
            default: return "Error Renaming File or Folder";
        }
    }
    std::string Title() const {
        switch (Op.wFunc) {
            case FO_MOVE: return "Moving...";
            case FO_COPY: return "Copying...";
            case FO_DELETE: return (Flags & FOF_ALLOWUNDO) ? "Moving to the Trash..." : "Deleting...";
            default: return "Renaming...";
        }
    }

    int Expand(std::vector<std::string>& Sources);
    int MakePairs(const std::vector<std::string>& Sources, bool Wildcards);
    int EnsureFolder(const std::string& Folder);
    int Transfer(const std::string& Source, const std::string& Target, bool Move);
    int TransferFile(const std::string& Source, const struct stat& St, const std::string& Target, bool Replace,
                     bool Move);
    int CopyData(int In, int Out, const std::string& Target);
    int Delete(const std::string& Path);
    int RemoveTree(const std::string& Path);

    SHFILEOPSTRUCT& Op;
    const WORD Flags;
    TShellOperationUI Ui;
    TShellWriteFaultHook Fault;
    std::vector<TPair> Pairs;
    std::vector<std::string> Deletes;
    bool ReplaceAll = false, MergeAll = false;
    bool UserCancelled = false;
    bool Renamed = false;
    bool ProgressOpen = false;
    uint64_t DoneBytes = 0, TotalBytes = 0;
    uint32_t DoneItems = 0, TotalItems = 0;
};

int TOperation::Expand(std::vector<std::string>& Sources) {
    std::vector<std::string> out;
    for (const std::string& raw : Sources) {
        const std::string full = ExpandFileName(raw);
        if (full.empty()) return Failure(static_cast<int>(ERROR_PATH_NOT_FOUND), raw, "No such drive");
        const std::string base = BaseName(full);
        if (base.find_first_of("*?") == std::string::npos) {
            if (!Exists(full)) return Failure(ERROR_FILE_NOT_FOUND, full, "No such file or folder");
            out.push_back(full);
            continue;
        }
        const std::string dir = DirName(full);
        // "*.*" is every name, as it always was.
        const std::string pattern = base == "*.*" ? "*" : base;
        for (const std::string& n : ListDir(dir)) {
            // fnmatch with flags 0 lets * match a leading dot, so hidden entries are included.
            if (fnmatch(pattern.c_str(), n.c_str(), 0) != 0) continue;
            const std::string p = Join(dir, n);
            if ((Flags & FOF_FILESONLY) && IsDir(p)) continue;
            out.push_back(p);
        }
    }
    Sources = std::move(out);
    return 0;
}

// Makes sure Folder is a folder, asking once before creating it; No or Cancel cancels the whole
// operation, and a file of that name fails it.
int TOperation::EnsureFolder(const std::string& Folder) {
    if (IsDir(Folder)) return 0;
    if (Exists(Folder)) return Failure(static_cast<int>(ERROR_ALREADY_EXISTS), Folder, "A file of that name exists");
    if (!(Flags & FOF_NOCONFIRMMKDIR)) {
        const TShellAnswer a = Ask(TShellQuestionKind::MakeFolder, "Confirm Folder Create",
                                   "The folder '" + Folder + "' does not exist.\n\nDo you want to create it?", Folder);
        if (a == TShellAnswer::Cancel || a == TShellAnswer::No) return Cancelled();
    }
    const std::string parent = DirName(Folder);
    if (parent != Folder && !IsDir(parent)) {
        // The question was asked for the folder itself; its parents follow.
        std::string missing = Folder;
        std::vector<std::string> chain;
        while (!IsDir(missing) && missing != "/" && missing != ".") {
            chain.push_back(missing);
            missing = DirName(missing);
        }
        // Creates the missing chain from the top down: for /a/b/c with only /a present it makes
        // /a/b, then /a/b/c. EEXIST from a concurrent creator is accepted.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            if (mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) return Errno(errno, *it);
        return 0;
    }
    if (mkdir(Folder.c_str(), 0777) != 0 && errno != EEXIST) return Errno(errno, Folder);
    return 0;
}

// Targets are made absolute and stripped of trailing slashes. FOF_MULTIDESTFILES pairs the two
// lists one to one; otherwise a single target, by default the current folder, receives each source
// under its own name.
int TOperation::MakePairs(const std::vector<std::string>& Sources, bool Wildcards) {
    std::vector<std::string> to = SplitList(Op.pTo);
    for (std::string& t : to) {
        t = ExpandFileName(t);
        if (t.empty()) return Failure(static_cast<int>(ERROR_PATH_NOT_FOUND), "", "No such drive");
        while (t.size() > 1 && t.back() == '/') t.pop_back();
    }
    if (Flags & FOF_MULTIDESTFILES) {
        if (to.size() != Sources.size())
            return Failure(static_cast<int>(ERROR_INVALID_PARAMETER), "", "The lists of sources and targets differ in length");
        for (size_t i = 0; i < Sources.size(); ++i) Pairs.push_back({Sources[i], to[i]});
        return 0;
    }
    if (to.size() > 1) return Failure(static_cast<int>(ERROR_INVALID_PARAMETER), "", "More than one target folder");
    const std::string dest = to.empty() ? ExpandFileName(".") : to[0];
    if (Op.wFunc == FO_RENAME) {
        if (Sources.size() != 1) return Failure(static_cast<int>(ERROR_INVALID_PARAMETER), "", "Rename one file at a time");
        // A bare name stays in the source's folder.
        const std::string raw = to.empty() ? "" : SplitList(Op.pTo)[0];
        // A target with no '/', '\\' or ':' is a bare new name and is joined to the source's
        // folder rather than the current one.
        const std::string target = raw.find_first_of("/\\:") == std::string::npos ? Join(DirName(Sources[0]), raw) : dest;
        Pairs.push_back({Sources[0], target});
        return 0;
    }
    if (IsDir(dest)) {
        for (const std::string& s : Sources) Pairs.push_back({s, Join(dest, BaseName(s))});
        return 0;
    }
    // One source without wildcards onto a path that is not a folder is copied or moved under that
    // new name; its parent folder is created when needed.
    if (Sources.size() == 1 && !Wildcards) {
        if (const int rc = EnsureFolder(DirName(dest))) return rc;
        Pairs.push_back({Sources[0], dest});
        return 0;
    }
    // Several sources onto a missing folder: the folder is created and receives them all.
    if (const int rc = EnsureFolder(dest)) return rc;
    for (const std::string& s : Sources) Pairs.push_back({s, Join(dest, BaseName(s))});
    return 0;
}

// Runs the whole operation up to the final progress report and returns 0 or the first failure's
// code; the caller's Finish closes any progress left open.
int TOperation::Run() {
    tFailure = TShellFailure();
    Op.fAnyOperationsAborted = FALSE;
    // Rejects any wFunc outside FO_MOVE..FO_RENAME.
    if (Op.wFunc < FO_MOVE || Op.wFunc > FO_RENAME)
        return Failure(static_cast<int>(ERROR_INVALID_PARAMETER), "", "Unknown operation");
    std::vector<std::string> sources = SplitList(Op.pFrom);
    bool wildcards = false;
    // Wildcards are noted before Expand replaces the names, because MakePairs uses them to decide
    // whether a single match may take a new name.
    for (const std::string& s : sources) wildcards |= BaseName(s).find_first_of("*?") != std::string::npos;
    if (const int rc = Expand(sources)) return rc;
    // A wildcard that matched nothing ends the operation with success and nothing done.
    if (sources.empty()) return 0;

    if (Op.wFunc == FO_DELETE) {
        Deletes = sources;
        if (!(Flags & FOF_SILENT))
            for (const std::string& s : Deletes) Measure(s, TotalBytes, TotalItems);
        // FOF_ALLOWUNDO sends the items to the Trash instead of removing them, and changes the
        // question asked.
        const bool trash = Flags & FOF_ALLOWUNDO;
        const std::string what = Deletes.size() == 1 ? "'" + BaseName(Deletes[0]) + "'"
                                                     : "these " + std::to_string(Deletes.size()) + " items";
        const TShellAnswer a =
            trash ? Ask(TShellQuestionKind::Trash, "Confirm File Delete",
                        "Are you sure you want to move " + what + " to the Trash?", Deletes[0])
                  : Ask(TShellQuestionKind::Delete, "Confirm File Delete",
                        "Are you sure you want to delete " + what + "?", Deletes[0]);
        if (a == TShellAnswer::No || a == TShellAnswer::Cancel) return Cancelled();
        if (!Report("")) return Cancelled();
        for (const std::string& s : Deletes) {
            if (!Report("Deleting '" + BaseName(s) + "'")) return Cancelled();
            if (const int rc = Delete(s)) return rc;
        }
        Report("", true);
        return 0;
    }

    if (const int rc = MakePairs(sources, wildcards)) return rc;
    // Checked before anything is done: a folder into itself, a file onto itself.
    for (const TPair& p : Pairs) {
        // Copying /a into /a/b is refused before anything is touched; a target equal to its source
        // passes here and is caught in Transfer as the same file.
        if (IsDir(p.Source) && Inside(p.Target, p.Source) && p.Target != p.Source)
            return Failure(DE_DESTSUBTREE, p.Source, "The destination folder is inside the source folder");
        // The totals are for the progress only.
        if (!(Flags & FOF_SILENT)) Measure(p.Source, TotalBytes, TotalItems);
    }
    if (!Report("")) return Cancelled();
    for (const TPair& p : Pairs) {
        // A copy keeps its sources; a move or a rename removes them.
        const int rc = Transfer(p.Source, p.Target, Op.wFunc != FO_COPY);
        if (rc) return rc;
        if (UserCancelled) return Cancelled();
    }
    // Only a marker that some target was renamed on collision; no mapping list is built.
    if ((Flags & FOF_WANTMAPPINGHANDLE) && Renamed) Op.hNameMappings = reinterpret_cast<void*>(uintptr_t{1});
    Report("", true);
    return 0;
}

// Transfers one item, recursing into folders. A collision is settled first: a rename fails unless
// the target is the same item, FOF_RENAMEONCOLLISION picks a free copy name, a folder onto a
// folder merges after a question, a file onto a file asks before replacing, and a file-folder mix
// fails.
int TOperation::Transfer(const std::string& Source, const std::string& TargetIn, bool Move) {
    std::string target = TargetIn;
    struct stat src;
    if (lstat(Source.c_str(), &src) != 0) return Errno(errno, Source);
    if (!Report(std::string(Op.wFunc == FO_COPY ? "Copying" : "Moving") + " '" + BaseName(Source) + "' to '" +
                DirName(target) + "'"))
        return Cancelled();
    const bool srcDir = S_ISDIR(src.st_mode);
    bool replace = false;
    struct stat dst;
    if (Exists(target, &dst)) {
        // The same device and inode means the target is the source itself under another name.
        const bool same = dst.st_dev == src.st_dev && dst.st_ino == src.st_ino;
        // A rename onto another existing item fails; onto the same item it goes on.
        if (Op.wFunc == FO_RENAME) {
            if (!same) return Failure(static_cast<int>(ERROR_ALREADY_EXISTS), target, "A file of that name exists");
        } else if (Flags & FOF_RENAMEONCOLLISION) {
            target = ShellCopyName(target);
            Renamed = true;
        } else if (same) {
            return Failure(DE_SAMEFILE, Source, "The source and the destination are the same file");
        } else if (srcDir && S_ISDIR(dst.st_mode)) {
            if (!MergeAll) {
                const TShellAnswer a = Ask(TShellQuestionKind::MergeFolder, "Confirm Folder Replace",
                                           "This folder already contains a folder named '" + BaseName(target) +
                                               "'.\n\nIf the files in the existing folder have the same name as files "
                                               "in the folder you are moving or copying, they will be replaced. Do "
                                               "you still want to move or copy the folder?",
                                           target);
                if (a == TShellAnswer::Cancel) return Cancelled();
                if (a == TShellAnswer::No) {
                    // A skipped folder counts as one item done.
                    DoneItems += 1;
                    return 0;
                }
                if (a == TShellAnswer::YesToAll) MergeAll = true;
            }
            // Merge: each entry in turn, then the emptied source folder.
            for (const std::string& n : ListDir(Source)) {
                if (const int rc = Transfer(Join(Source, n), Join(target, n), Move)) return rc;
                if (UserCancelled) return Cancelled();
            }
            // After a merge the source folder may still hold skipped entries; ENOTEMPTY and EEXIST
            // leave it in place without failing.
            if (Move && rmdir(Source.c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST) return Errno(errno, Source);
            return 0;
        } else if (srcDir || S_ISDIR(dst.st_mode)) {
            return Failure(static_cast<int>(ERROR_ALREADY_EXISTS), target,
                           srcDir ? "A file of that name exists" : "A folder of that name exists");
        } else {
            if (!ReplaceAll) {
                // Read-only here means no write bit for anyone; it only changes the question
                // shown.
                const bool readOnly = (dst.st_mode & 0222) == 0;
                const TShellAnswer a = Ask(
                    readOnly ? TShellQuestionKind::ReplaceReadOnlyFile : TShellQuestionKind::ReplaceFile,
                    "Confirm File Replace",
                    "This folder already contains a " + std::string(readOnly ? "read-only " : "") + "file named '" +
                        BaseName(target) + "'.\n\nWould you like to replace the existing file?",
                    target);
                if (a == TShellAnswer::Cancel) return Cancelled();
                if (a == TShellAnswer::No) {
                    DoneItems += 1;
                    DoneBytes += S_ISREG(src.st_mode) ? uint64_t(src.st_size) : 0;
                    return 0;
                }
                if (a == TShellAnswer::YesToAll) ReplaceAll = true;
            }
            replace = true;
        }
    }

    // A rename moves the whole item at once where the file system allows.
    if (Move) {
        // RENAME_NOREPLACE makes the rename fail rather than overwrite anything that appeared
        // after the checks; only an agreed replace overwrites.
        const unsigned noReplace = replace ? 0 : RENAME_NOREPLACE;
        if (renameat2(AT_FDCWD, Source.c_str(), AT_FDCWD, target.c_str(), noReplace) == 0) {
            if (!(Flags & FOF_SILENT)) {
                uint64_t bytes = 0;
                uint32_t items = 0;
                // The moved item is measured at its new place, because the source name is gone.
                Measure(target, bytes, items);
                DoneBytes += bytes;
                DoneItems += items;
            }
            return 0;
        }
        // Only a cross-device move falls back to copy and delete; a rename never does and fails
        // with EXDEV.
        if (errno != EXDEV) return Errno(errno, Source);
        if (Op.wFunc == FO_RENAME) return Errno(EXDEV, Source);
    }
    if (!srcDir) return TransferFile(Source, src, target, replace, Move);

    // A folder: made, filled entry by entry, then given the source's mode
    // and times.
    if (mkdir(target.c_str(), 0700) != 0) return Errno(errno, target);
    ++DoneItems;
    for (const std::string& n : ListDir(Source)) {
        if (const int rc = Transfer(Join(Source, n), Join(target, n), Move)) return rc;
        if (UserCancelled) return Cancelled();
    }
    // The source's mode is applied only after filling, since the folder was created owner-only
    // (0700) so that entries can be written into it even when the source folder is read-only.
    chmod(target.c_str(), src.st_mode & 07777);
    const timespec times[2] = {src.st_atim, src.st_mtim};
    utimensat(AT_FDCWD, target.c_str(), times, 0);
    // A move removes the source folder once all of its entries are moved; any leftover entry makes
    // this fail.
    if (Move && rmdir(Source.c_str()) != 0) return Errno(errno, Source);
    return 0;
}

// Copies In to Out until the end of input, calling the fault hook before each step with the bytes
// written so far. It tries copy_file_range in 8 MiB chunks and falls back to 1 MiB reads and
// writes when that call is unsupported. Returns 0 or an errno value, ECANCELED when the user
// stopped at a progress report.
int TOperation::CopyData(int In, int Out, const std::string& Target) {
    constexpr size_t Chunk = 8 << 20;
    uint64_t written = 0;
    bool ranges = true;
    std::vector<char> buffer;
    for (;;) {
        if (Fault)
            if (const int err = Fault(Target, written)) return err;
        ssize_t n = -1;
        if (ranges) {
            n = copy_file_range(In, nullptr, Out, nullptr, Chunk, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                ranges = false;
                // Repeats the step with plain reads; the failed call copied nothing.
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(1 << 20);
            n = ::read(In, buffer.data(), buffer.size());
            // Writes the whole buffer, resuming after short or interrupted writes.
            for (ssize_t at = 0; n > 0 && at < n;) {
                const ssize_t w = ::write(Out, buffer.data() + at, size_t(n - at));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    return errno;
                }
                at += w;
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        written += uint64_t(n);
        DoneBytes += uint64_t(n);
        // Progress is reported only when a call moved a full 8 MiB chunk.
        if (n == ssize_t(Chunk) && !Report("")) return ECANCELED;
    }
}

// Copies one file or symbolic link to Target and, for a move, then removes Source. The data goes
// to an unnamed file or to a temporary name in the target's folder, which is linked or renamed
// into place only when complete.
int TOperation::TransferFile(const std::string& Source, const struct stat& St, const std::string& Target,
                             bool Replace, bool Move) {
    static std::atomic<unsigned> counter{0};
    // A hidden temporary name in the target's folder, e.g. "/d/.x.txt" plus a fixed suffix, the
    // pid and a counter for /d/x.txt, so the final rename stays on one file system.
    const std::string tmp = Join(DirName(Target), "." + BaseName(Target) + ".corvane-" + std::to_string(getpid()) +
                                                      "-" + std::to_string(counter++));
    int err = 0;
    if (S_ISLNK(St.st_mode)) {
        // Sized from the link's recorded length plus spare room; readlink does not add a
        // terminator, hence the explicit NUL.
        std::vector<char> link(size_t(St.st_size) + 256);
        const ssize_t n = readlink(Source.c_str(), link.data(), link.size() - 1);
        if (n < 0) return Errno(errno, Source);
        link[size_t(n)] = '\0';
        if (symlink(link.data(), tmp.c_str()) != 0) return Errno(errno, Target);
    } else if (S_ISREG(St.st_mode)) {
        const int in = ::open(Source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (in < 0) return Errno(errno, Source);
        // A new target is written as a file without a name, which gets its
        // name only when complete: nothing half-written is ever visible, not
        // even after a crash, and a name that appeared meanwhile is kept.
        if (!Replace) {
            // O_TMPFILE needs file system support; when the open fails, the temporary-name path
            // below is used.
            const int anon = ::open(DirName(Target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (anon >= 0) {
                err = CopyData(in, anon, Target);
                if (!err && fchmod(anon, St.st_mode & 07777) != 0) err = errno;
                const timespec times[2] = {St.st_atim, St.st_mtim};
                if (!err) futimens(anon, times);
                if (!err) {
                    const std::string self = "/proc/self/fd/" + std::to_string(anon);
                    // Linking the descriptor through /proc gives the finished file its name;
                    // linkat fails with EEXIST rather than replace a file that appeared meanwhile.
                    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, Target.c_str(), AT_SYMLINK_FOLLOW) != 0) err = errno;
                }
                ::close(anon);
                ::close(in);
                if (err == ECANCELED) return Cancelled();
                // Space, quota, I/O and name-clash errors are blamed on the target, others on the
                // source.
                if (err) return Errno(err, err == ENOSPC || err == EDQUOT || err == EIO || err == EEXIST ? Target : Source);
                ++DoneItems;
                if (Move && unlink(Source.c_str()) != 0) return Errno(errno, Source);
                return 0;
            }
            // File systems without unnamed files: a temporary name.
        }
        const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            err = errno;
            ::close(in);
            return Errno(err, Target);
        }
        err = CopyData(in, out, Target);
        if (!err && fchmod(out, St.st_mode & 07777) != 0) err = errno;
        const timespec times[2] = {St.st_atim, St.st_mtim};
        if (!err) futimens(out, times);
        // A close error can report a deferred write failure, so it counts unless an earlier error
        // is already kept.
        if (::close(out) != 0 && !err) err = errno;
        ::close(in);
        if (err) {
            unlink(tmp.c_str());
            if (err == ECANCELED) return Cancelled();
            return Errno(err, err == ENOSPC || err == EDQUOT || err == EIO ? Target : Source);
        }
    } else {
        // Devices, pipes and sockets are refused.
        return Failure(static_cast<int>(ERROR_NOT_SUPPORTED), Source, "Not a file or folder");
    }
    // Into place: over the target only where replacing was agreed, else only
    // where nothing has appeared meanwhile.
    if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, Target.c_str(), Replace ? 0 : RENAME_NOREPLACE) != 0) {
        err = errno;
        unlink(tmp.c_str());
        return Errno(err, Target);
    }
    ++DoneItems;
    if (Move && unlink(Source.c_str()) != 0) return Errno(errno, Source);
    return 0;
}

int TOperation::RemoveTree(const std::string& Path) {
    struct stat st;
    // An entry that is already gone counts as removed.
    if (lstat(Path.c_str(), &st) != 0) return errno == ENOENT ? 0 : Errno(errno, Path);
    if (S_ISDIR(st.st_mode)) {
        for (const std::string& n : ListDir(Path))
            if (const int rc = RemoveTree(Join(Path, n))) return rc;
        if (rmdir(Path.c_str()) != 0) return Errno(errno, Path);
    } else {
        if (unlink(Path.c_str()) != 0) return Errno(errno, Path);
        // Bytes are added only for regular files; a symbolic link is removed, not followed.
        DoneBytes += S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    }
    ++DoneItems;
    return 0;
}

int TOperation::Delete(const std::string& Path) {
    // The root folder is refused outright.
    if (Path == "/") return Failure(static_cast<int>(ERROR_ACCESS_DENIED), Path, "The root folder cannot be deleted");
    // With FOF_ALLOWUNDO the item goes to the Trash, and the Trash's own last error becomes the
    // failure code.
    if (Flags & FOF_ALLOWUNDO) {
        if (!MoveToTrash(Path))
            return Failure(static_cast<int>(GetLastError()), Path, "It cannot be moved to the Trash");
        ++DoneItems;
        return 0;
    }
    return RemoveTree(Path);
}

}  // namespace

// Picks the first free name in the sequence "stem (copy).ext", "stem (copy 2).ext" and so on, so
// /d/a.txt gives /d/a (copy).txt. A leading dot is no extension: ".rc" gives ".rc (copy)".
std::string ShellCopyName(const std::string& Path) {
    const std::string dir = DirName(Path), base = BaseName(Path);
    const size_t dot = base.find_last_of('.');
    const bool hasExt = dot != std::string::npos && dot > 0;
    const std::string stem = hasExt ? base.substr(0, dot) : base;
    const std::string ext = hasExt ? base.substr(dot) : "";
    for (int n = 1;; ++n) {
        const std::string name = stem + (n == 1 ? " (copy)" : " (copy " + std::to_string(n) + ")") + ext;
        const std::string p = Join(dir, name);
        if (!Exists(p)) return p;
    }
}

TShellFailure ShellLastFailure() { return tFailure; }

// Returns the previous callbacks so a caller can restore them; operations already running keep
// their own copy.
TShellOperationUI SetShellOperationUI(TShellOperationUI UI) {
    THooks& h = Hooks();
    std::lock_guard lock(h.Lock);
    TShellOperationUI old = std::move(h.Ui);
    h.Ui = std::move(UI);
    return old;
}

void SetShellWriteFaultHook(TShellWriteFaultHook Hook) {
    THooks& h = Hooks();
    std::lock_guard lock(h.Lock);
    h.Fault = std::move(Hook);
}

// The hooks are copied under the lock and used without it, so a long operation never blocks
// installing new ones. Finish runs after Run whatever its result, closing a progress display left
// open.
int SHFileOperation(SHFILEOPSTRUCT* FileOp) {
    if (!FileOp) return static_cast<int>(ERROR_INVALID_PARAMETER);
    TShellOperationUI ui;
    TShellWriteFaultHook fault;
    {
        THooks& h = Hooks();
        std::lock_guard lock(h.Lock);
        ui = h.Ui;
        fault = h.Fault;
    }
    TOperation op(*FileOp, std::move(ui), std::move(fault));
    const int rc = op.Run();
    op.Finish();
    return rc;
}

}  // namespace vcl
