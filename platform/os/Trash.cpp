/*
 * Moves files into a freedesktop.org trash. TrashDirFor picks the home trash when the file shares
 * its device, and otherwise the mount's .Trash/$uid or .Trash-$uid. MoveToTrash then reserves a
 * name by creating the .trashinfo exclusively, writes and syncs it, and only then renames the file
 * into files/, removing the info again when the move fails. Errors are reported through the last
 * error.
 */
#include "Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "FileApi.h"
#include "OsInternal.h"
#include "SysInfo.h"

namespace vcl {

namespace {

// A path that exists succeeds only when it is a folder; missing parents are made first with the
// same mode, and EEXIST is accepted for a folder made meanwhile.
bool MakeDirs(const std::string& Path, mode_t Mode) {
    struct stat st;
    if (stat(Path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = Path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirs(Path.substr(0, slash), Mode)) return false;
    return mkdir(Path.c_str(), Mode) == 0 || errno == EEXIST;
}

// The device of a path, or of its nearest existing ancestor.
bool DeviceOf(std::string Path, dev_t& Dev) {
    // Walks up by dropping the last component until something exists, so a trash folder not made
    // yet is judged by its nearest existing parent; a relative path without a slash gives false.
    struct stat st;
    while (!Path.empty()) {
        if (stat(Path.c_str(), &st) == 0) {
            Dev = st.st_dev;
            return true;
        }
        const size_t slash = Path.find_last_of('/');
        if (slash == std::string::npos) break;
        Path = slash == 0 ? "/" : Path.substr(0, slash);
        if (Path == "/") {
            if (stat("/", &st) != 0) return false;
            Dev = st.st_dev;
            return true;
        }
    }
    return false;
}

bool UsableTrash(const std::string& Dir) {
    // Missing parents of the trash folder are also made with mode 0700.
    return MakeDirs(Dir + "/files", 0700) && MakeDirs(Dir + "/info", 0700);
}

std::string LocalTimestamp() {
    const time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char buf[32];
    // Local time without a zone, in the spec's form; its 19 characters fit the buffer.
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &t);
    return buf;
}

}  // namespace

std::string TrashPathEncode(const std::string& Path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string r;
    // unsigned char keeps c >> 4 within 0 to 15; "my file" becomes "my%20file", and each byte of a
    // multi-byte character gets its own escape.
    for (unsigned char c : Path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~' || c == '/') {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

std::string HomeTrashDir() {
    if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d == '/') return std::string(d) + "/Trash";
    const std::string home = HomeDir();
    return home.empty() ? "" : home + "/.local/share/Trash";
}

bool TrashDirFor(const std::string& Path, std::string& TrashDir, std::string& TopDir) {
    TrashDir.clear();
    TopDir.clear();
    struct stat st;
    // lstat judges a link by the link's own device, not its target's, and the outputs are cleared
    // first so a failure leaves them empty.
    if (lstat(Path.c_str(), &st) != 0) return os::FailErrno();
    const std::string home = HomeTrashDir();
    dev_t homeDev;
    // The home trash keeps TopDir empty, so its Path= values stay absolute.
    if (!home.empty() && DeviceOf(home, homeDev) && homeDev == st.st_dev) {
        TrashDir = home;
        return true;
    }
    // The file system's own trash, at its top folder.
    const size_t slash = Path.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : Path.substr(0, slash);
    TMountInfo m;
    if (!FindMount(parent, m)) return os::Fail(ERROR_PATH_NOT_FOUND);
    const std::string top = m.MountPoint;
    const std::string uid = std::to_string(getuid());
    // A mount at "/" gives "/.Trash", not "//.Trash".
    const std::string shared = (top == "/" ? "" : top) + "/.Trash";
    struct stat ts;
    // The shared trash is used only as a real folder (lstat rejects a link) with the sticky bit;
    // otherwise, or when the per-user folder in it cannot be made, .Trash-$uid is used.
    if (lstat(shared.c_str(), &ts) == 0 && S_ISDIR(ts.st_mode) && (ts.st_mode & S_ISVTX)) {
        const std::string mine = shared + "/" + uid;
        if (UsableTrash(mine)) {
            TrashDir = mine;
            TopDir = top;
            return true;
        }
    }
    const std::string own = (top == "/" ? "" : top) + "/.Trash-" + uid;
    // An existing .Trash-$uid must be a folder owned by this user.
    if (lstat(own.c_str(), &ts) == 0 && (!S_ISDIR(ts.st_mode) || ts.st_uid != getuid()))
        return os::Fail(ERROR_ACCESS_DENIED);
    if (!UsableTrash(own)) return os::FailErrno();
    TrashDir = own;
    TopDir = top;
    return true;
}

BOOL MoveToTrash(const std::string& Path, std::string* TrashedName) {
    const std::string full = ExpandFileName(Path);
    // The root folder and paths that do not expand are refused.
    if (full.empty() || full == "/") return os::Fail(ERROR_INVALID_PARAMETER);
    std::string trash, top;
    if (!TrashDirFor(full, trash, top)) return FALSE;
    // Refuses to move the trash, or anything inside it, into itself.
    if (trash == full || full.rfind(trash + "/", 0) == 0) return os::Fail(ERROR_INVALID_PARAMETER);
    // TrashDirFor only makes the file system trashes, so this makes files/ and info/ of the home
    // trash.
    if (!UsableTrash(trash)) return os::FailErrno();
    std::string rel = full;
    // With top "/mnt/usb", "/mnt/usb/a/b.txt" is recorded as "a/b.txt"; with top "/" only the
    // leading slash goes, and the home trash keeps the full path.
    if (!top.empty() && top != "/") rel = full.substr(top.size() + 1);
    else if (!top.empty()) rel = full.substr(1);
    const std::string info = "[Trash Info]\nPath=" + TrashPathEncode(rel) + "\nDeletionDate=" + LocalTimestamp() + "\n";

    const size_t slash = full.find_last_of('/');
    const std::string base = full.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    // A leading dot is not an extension: ".bashrc" keeps its whole name as the stem, and
    // "archive.tar.gz" becomes "archive.tar.2.gz".
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
    for (int n = 1; n < 100000; ++n) {
        const std::string name = n == 1 ? base : stem + "." + std::to_string(n) + ext;
        const std::string infoPath = trash + "/info/" + name + ".trashinfo";
        // O_EXCL reserves the name atomically; a name already taken moves on to the next number.
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return os::FailErrno();
        }
        // The info must be fully written and synced before the file moves, so a trashed file is
        // never without its info.
        const bool written = ::write(fd, info.data(), info.size()) == ssize_t(info.size()) && ::fsync(fd) == 0;
        ::close(fd);
        const std::string target = trash + "/files/" + name;
        struct stat st;
        // The target must not exist, so the rename never replaces a file already in files/.
        if (written && lstat(target.c_str(), &st) != 0 && ::rename(full.c_str(), target.c_str()) == 0) {
            if (TrashedName) *TrashedName = name;
            return TRUE;
        }
        // errno is saved before unlink can change it.
        const int err = errno;
        unlink(infoPath.c_str());
        if (!written) return os::Fail(ErrnoToWinError(err));
        if (lstat(target.c_str(), &st) == 0) continue;  // a stray file without info: take the next name
        // EXDEV means the trash is on another file system; no copy is made, so the file stays
        // where it was.
        return os::Fail(err == EXDEV ? DWORD(ERROR_NOT_SUPPORTED) : ErrnoToWinError(err));
    }
    // Every name up to number 99999 is taken.
    return os::Fail(ERROR_FILE_EXISTS);
}

}  // namespace vcl
