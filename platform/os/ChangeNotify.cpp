/*
 * Emulates Windows folder change notifications on Linux with inotify. FindFirstChangeNotification
 * checks the path and filter, opens a non-blocking inotify descriptor and wraps it in a
 * TChangeNotification, which watches the root and, with a subtree, every folder below. Wait drains
 * queued events under the lock, and Handle turns each one into filter bits; a matching bit sets
 * Signalled, which stays set until FindNextChangeNotification calls Rearm. A per-entry stat table
 * separates size, time, mode and owner changes that inotify reports only as IN_ATTRIB or
 * IN_MODIFY. Close writes to an eventfd so that a Wait blocked in another thread wakes and fails.
 */
#include "ChangeNotify.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "FileApi.h"
#include "OsInternal.h"

namespace vcl {

namespace {

// FindFirstChangeNotification rejects a filter with any bit outside this set.
constexpr DWORD AllFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                             FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                             FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                             FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;
// While any of these bits is requested, a stat snapshot is kept for every entry seen.
constexpr DWORD StatusFilters = FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SECURITY;
constexpr uint32_t NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// What the filters compare between two looks at an entry.
struct TStatus {
    off_t Size = 0;
    mode_t Mode = 0;
    uid_t Uid = 0;
    gid_t Gid = 0;
    timespec MTime{};
};

bool SameTime(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }
bool operator==(const TStatus& A, const TStatus& B) {
    return A.Size == B.Size && A.Mode == B.Mode && A.Uid == B.Uid && A.Gid == B.Gid && SameTime(A.MTime, B.MTime);
}

class TChangeNotification : public os::TKernelObject {
public:
    TChangeNotification(int AFd, DWORD AFilter, bool ASubtree) : Fd(AFd), Filter(AFilter), Subtree(ASubtree) {
        // If eventfd fails, Cancel stays negative and Close cannot wake a blocked Wait.
        Cancel = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    ~TChangeNotification() override {
        ::close(Fd);
        if (Cancel >= 0) ::close(Cancel);
    }

    uint32_t Mask() const {
        // For example, a filter of only LAST_WRITE gives IN_ATTRIB, IN_MODIFY, IN_CLOSE_WRITE and,
        // since it is a status filter, NameEvents as well.
        uint32_t m = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        if (Filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) m |= NameEvents;
        if (Filter & FILE_NOTIFY_CHANGE_CREATION) m |= IN_CREATE | IN_MOVED_TO;
        if (Filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY | FILE_NOTIFY_CHANGE_LAST_WRITE |
                      FILE_NOTIFY_CHANGE_SIZE))
            m |= IN_ATTRIB;
        if (Filter & (FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE)) m |= IN_MODIFY | IN_CLOSE_WRITE;
        if (Filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) m |= IN_ACCESS;
        // Entries appear and go: the status table and the sub-folders follow them.
        if (Subtree || (Filter & StatusFilters)) m |= NameEvents;
        return m;
    }

    // Watches Path (relative to the root, "" for the root) and, with
    // Subtree, the folders below.  New marks what it finds as changes.
    bool AddWatch(const std::string& Rel, bool New) {
        const std::string path = Join(Rel);
        const int wd = inotify_add_watch(Fd, path.c_str(), Mask());
        // Only the root's result reaches the caller; a subfolder that cannot be watched is skipped
        // by the recursion.
        if (wd < 0) return false;
        Dirs[wd] = Rel;
        DIR* d = opendir(path.c_str());
        if (!d) return true;
        std::vector<std::string> subdirs;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            struct stat st;
            // With AT_SYMLINK_NOFOLLOW, a link to a folder counts as a file and is not recursed
            // into.
            if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (Filter & StatusFilters) Status[Key(wd, name)] = StatusOf(st);
            if (S_ISDIR(st.st_mode)) subdirs.push_back(Rel.empty() ? name : Rel + "/" + name);
            // A folder that appears later may already hold entries that inotify will never report,
            // so each of them counts as a change.
            if (New) Note(S_ISDIR(st.st_mode) ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME);
            if (New) Note(FILE_NOTIFY_CHANGE_CREATION);
        }
        closedir(d);
        if (Subtree)
            for (const std::string& s : subdirs) AddWatch(s, New);
        return true;
    }

    DWORD Wait(DWORD TimeoutMs) override {
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + std::chrono::milliseconds(TimeoutMs);
        for (;;) {
            {
                std::lock_guard lock(Lock);
                // Checked before draining, so a closed handle fails even while events are still
                // queued.
                if (Closed || Broken) return os::Fail(ERROR_INVALID_HANDLE), WAIT_FAILED;
                Drain();
                if (Signalled) return WAIT_OBJECT_0;
                // Drain can set Broken when the root's watch is dropped, but a change found in the
                // same pass still wins.
                if (Broken) return os::Fail(ERROR_INVALID_HANDLE), WAIT_FAILED;
            }
            DWORD left = INFINITE;
            if (TimeoutMs != INFINITE) {
                // Remaining time is recomputed on every pass, so wakeups with nothing matching do
                // not extend the timeout.
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
                if (ms <= 0) return WAIT_TIMEOUT;
                left = static_cast<DWORD>(ms);
            }
            // A positive result means events or a cancel arrived; the loop goes back to drain or
            // to see Closed.
            const int r = os::WaitReadable(Fd, Cancel, left);
            if (r == 0) return WAIT_TIMEOUT;
            if (r < 0) return os::Fail(ERROR_INVALID_HANDLE), WAIT_FAILED;
        }
    }

    BOOL Rearm() {
        std::lock_guard lock(Lock);
        if (Closed || Broken) return os::Fail(ERROR_INVALID_HANDLE);
        // Events that came after the last Wait are still queued in inotify and are counted by the
        // next Wait.
        Signalled = false;
        return TRUE;
    }

    void Close() override {
        std::lock_guard lock(Lock);
        Closed = true;
        const uint64_t one = 1;
        if (Cancel >= 0) (void)::write(Cancel, &one, sizeof one);
    }

    std::string RootPath;

private:
    // For example, root "/" with "a" gives "/a", and root "/x" with "a/b" gives "/x/a/b".
    std::string Join(const std::string& Rel) const {
        if (Rel.empty()) return RootPath;
        return RootPath == "/" ? "/" + Rel : RootPath + "/" + Rel;
    }
    // Watch descriptor plus name, e.g. 3 and "f" give "3/f", so equal names in different folders
    // stay apart.
    static std::string Key(int Wd, const std::string& Name) { return std::to_string(Wd) + "/" + Name; }
    static TStatus StatusOf(const struct stat& St) {
        return TStatus{St.st_size, St.st_mode, St.st_uid, St.st_gid, St.st_mtim};
    }
    void Note(DWORD Kind) {
        if (Filter & Kind) Signalled = true;
    }

    // Reads every event waiting now (lock held).
    void Drain() {
        alignas(inotify_event) char buf[16384];
        for (;;) {
            const ssize_t n = ::read(Fd, buf, sizeof buf);
            // The descriptor is non-blocking, so an empty queue ends the loop with -1.
            if (n <= 0) return;
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                // The name field is NUL-padded to len bytes, so the string stops at the first NUL.
                Handle(*e, e->len ? std::string(e->name) : std::string());
                at += sizeof(inotify_event) + e->len;
            }
        }
    }

    void Handle(const inotify_event& E, const std::string& Name) {
        // An overflow names no watch, so it is handled before the Dirs lookup.
        if (E.mask & IN_Q_OVERFLOW) {
            Signalled = true;  // events were lost: something changed
            return;
        }
        auto dir = Dirs.find(E.wd);
        // Events can still arrive for a watch that DropBelow has already removed.
        if (dir == Dirs.end()) return;
        const std::string rel = dir->second;
        // IN_IGNORED follows removal of a watch by inotify_rm_watch or because its folder was
        // deleted.
        if (E.mask & IN_IGNORED) {
            Dirs.erase(dir);
            if (rel.empty()) Broken = true;  // the watched folder itself is gone
            return;
        }
        if (Name.empty()) return;  // the folder itself: reported by its parent, if watched
        const bool isDir = E.mask & IN_ISDIR;
        const std::string key = Key(E.wd, Name);
        const std::string childRel = rel.empty() ? Name : rel + "/" + Name;
        const std::string full = Join(childRel);
        if (E.mask & (IN_CREATE | IN_MOVED_TO)) {
            Note(isDir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME);
            if (E.mask & IN_CREATE) Note(FILE_NOTIFY_CHANGE_CREATION);
            struct stat st;
            if ((Filter & StatusFilters) && lstat(full.c_str(), &st) == 0) Status[key] = StatusOf(st);
            // Watching with New=true counts everything already inside the new folder.
            if (isDir && Subtree) AddWatch(childRel, true);
            return;
        }
        if (E.mask & (IN_DELETE | IN_MOVED_FROM)) {
            Note(isDir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME);
            Status.erase(key);
            // The folder's own watch and all watches below it are removed from Dirs.
            if (isDir && Subtree) DropBelow(childRel);
            return;
        }
        if (E.mask & IN_ACCESS) Note(FILE_NOTIFY_CHANGE_LAST_ACCESS);
        if (E.mask & (IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE)) {
            struct stat st;
            // The entry may already be gone when the event is read; its delete event will report
            // that.
            if (lstat(full.c_str(), &st) != 0) return;
            const TStatus now = StatusOf(st);
            auto old = Status.find(key);
            if (old == Status.end()) {
                // Never seen: report what the event says.
                if (E.mask & IN_MODIFY) Note(FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE);
                if (E.mask & IN_ATTRIB) Note(FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY);
            } else {
                const TStatus& was = old->second;
                // A modify event counts even if the time stamp did not move within its resolution.
                if (E.mask & IN_MODIFY || !SameTime(was.MTime, now.MTime)) Note(FILE_NOTIFY_CHANGE_LAST_WRITE);
                if (was.Size != now.Size) Note(FILE_NOTIFY_CHANGE_SIZE);
                // Only permission, setuid, setgid and sticky bits are compared, so a change of
                // file type is not counted here.
                if ((was.Mode & 07777) != (now.Mode & 07777))
                    Note(FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY);
                if (was.Uid != now.Uid || was.Gid != now.Gid) Note(FILE_NOTIFY_CHANGE_SECURITY);
                // Nothing stat shows changed: extended attributes, where the
                // access control lists live.
                if ((E.mask & IN_ATTRIB) && was == now) Note(FILE_NOTIFY_CHANGE_SECURITY);
            }
            // Without status filters the table stays empty, so every event takes the never-seen
            // branch.
            if (Filter & StatusFilters) Status[key] = now;
        }
    }

    void DropBelow(const std::string& Rel) {
        for (auto it = Dirs.begin(); it != Dirs.end();) {
            // The "/" is appended so removing "a" also drops "a/b" but not "ab".
            if (it->second == Rel || it->second.rfind(Rel + "/", 0) == 0) {
                inotify_rm_watch(Fd, it->first);
                it = Dirs.erase(it);
            } else {
                ++it;
            }
        }
    }

    const int Fd;
    const DWORD Filter;
    const bool Subtree;
    int Cancel = -1;
    std::mutex Lock;
    bool Signalled = false;
    bool Broken = false;
    bool Closed = false;
    // Watch descriptor to path relative to the root; the root is "".
    std::map<int, std::string> Dirs;
    // Last stat per entry, keyed as in Key; filled only while status filters are requested.
    std::unordered_map<std::string, TStatus> Status;
};

}  // namespace

HANDLE FindFirstChangeNotification(const char* PathName, BOOL WatchSubtree, DWORD NotifyFilter) {
    if (!PathName || NotifyFilter == 0 || (NotifyFilter & ~AllFilters))
        return os::Fail(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
    std::string root = ExpandFileName(PathName);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty() || !DirectoryExists(root)) return os::Fail(ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return os::FailErrno(), INVALID_HANDLE_VALUE;
    auto n = std::make_shared<TChangeNotification>(fd, NotifyFilter, WatchSubtree != FALSE);
    n->RootPath = root;
    // On failure the shared object is destroyed, and its destructor closes the inotify descriptor.
    if (!n->AddWatch("", false)) return os::FailErrno(), INVALID_HANDLE_VALUE;
    return os::AddObject(n);
}

BOOL FindNextChangeNotification(HANDLE ChangeHandle) {
    auto n = os::FindObjectAs<TChangeNotification>(ChangeHandle);
    return n ? n->Rearm() : FALSE;
}

// The type check makes this fail for handles that are not change notifications, instead of closing
// them.
BOOL FindCloseChangeNotification(HANDLE ChangeHandle) {
    if (!os::FindObjectAs<TChangeNotification>(ChangeHandle)) return FALSE;
    return CloseHandle(ChangeHandle);
}

}  // namespace vcl
