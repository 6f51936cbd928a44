/*
 * Maps classic drive-letter paths onto native paths and implements the classic path, file,
 * attribute and volume functions on POSIX calls. Paths go through NativePath, which consults a
 * drive table loaded lazily from the environment and guarded by a mutex; ExpandFileName then joins
 * relative names to the current folder and resolves them as text. Volume functions turn a root
 * argument into a folder with RootFolder, find the mount that holds it by reading
 * /proc/self/mountinfo, and describe or classify that mount. File handles are TFileObject kernel
 * objects that own a descriptor: os::AddObject registers them and os::FindObjectAs finds them
 * again. Failures set the last error through os::Fail or os::FailErrno and return the classic
 * failure value.
 */
#include "FileApi.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "DateTime.h"
#include "Exceptions.h"
#include "OsInternal.h"

namespace vcl {

namespace {

// ---------------------------------------------------------------------------
// The drive table

struct TDriveTable {
    // Guards Roots and Loaded; every reader and writer of the table takes it, including the first
    // load.
    std::mutex Lock;
    // One entry per letter from A to Z; an empty string means the letter names no drive.
    std::array<std::string, 26> Roots;
    // False until the first access under the lock, which loads the environment's table before any
    // read or change is applied.
    bool Loaded = false;
};

TDriveTable& Drives() {
    // Allocated once and never deleted, so the table is never destroyed and stays reachable from
    // code that runs while other statics are being destroyed.
    static TDriveTable* t = new TDriveTable;
    return *t;
}

// The caller must hold T.Lock. The table is rebuilt from scratch: C: at "/", then each
// ';'-separated "X=/folder" item overrides its letter. For example, "d=/mnt/data;E=rel;F=" sets D:
// to /mnt/data, skips E because its folder is relative, and skips F because it is shorter than
// three characters.
void LoadDrivesLocked(TDriveTable& T) {
    T.Roots.fill("");
    T.Roots['C' - 'A'] = "/";
    if (const char* env = std::getenv("CORVANE_DRIVES")) {
        std::stringstream in(env);
        std::string item;
        while (std::getline(in, item, ';')) {
            if (item.size() < 3 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0]))) continue;
            const std::string folder = item.substr(2);
            if (folder.empty() || folder[0] != '/') continue;
            T.Roots[std::toupper(static_cast<unsigned char>(item[0])) - 'A'] = folder;
        }
    }
    T.Loaded = true;
}

// Either case is accepted; -1 for anything that is not a letter.
int DriveIndex(char Letter) {
    const int c = std::toupper(static_cast<unsigned char>(Letter));
    return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

// Only a letter followed by a colon is checked, so "C:" and "c:\x" both count, while "1:" and "C"
// do not.
bool HasDrivePrefix(const std::string& P) {
    return P.size() >= 2 && P[1] == ':' && std::isalpha(static_cast<unsigned char>(P[0]));
}

// Copies Text into a classic buffer (see FileApi.h).
DWORD PutText(const std::string& Text, char* Buffer, DWORD Size) {
    // With "abc" and Size 5, four bytes are written and 3 is returned; with Size 3 (no room for
    // the NUL) nothing is written and 4, the size needed, is returned.
    if (!Buffer || Size <= Text.size()) return static_cast<DWORD>(Text.size() + 1);
    std::memcpy(Buffer, Text.c_str(), Text.size() + 1);
    return static_cast<DWORD>(Text.size());
}

// Unlike PutText, this cuts the text to fit and always ends it with a NUL when Size is above 0:
// "ext4" into Size 4 gives "ext".
void PutCut(const std::string& Text, char* Buffer, DWORD Size) {
    if (!Buffer || Size == 0) return;
    const size_t n = std::min<size_t>(Text.size(), Size - 1);
    std::memcpy(Buffer, Text.data(), n);
    Buffer[n] = '\0';
}

// Resolves "." and ".." and repeated delimiters of an absolute path.
std::string Normalise(const std::string& Abs) {
    // Splits at each '/', drops empty and "." parts, and lets ".." remove the last kept part, so
    // ".." at the root stays there. For example, "/a//b/../c/./" keeps a and c and gives "/a/c/",
    // with the trailing slash kept.
    std::vector<std::string> parts;
    size_t i = 0;
    // Uses <= so that the part after the last slash is read as well, even when it is empty.
    while (i <= Abs.size()) {
        size_t j = Abs.find('/', i);
        if (j == std::string::npos) j = Abs.size();
        const std::string part = Abs.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string r;
    for (const std::string& p : parts) r += "/" + p;
    if (r.empty()) r = "/";
    if (Abs.size() > 1 && Abs.back() == '/' && r != "/") r += '/';
    return r;
}

std::string CurrentDir() {
    char buf[PATH_MAX];
    // Falls back to "/" when getcwd fails.
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

// The mount table: one entry per line of mountinfo.
std::vector<TMountInfo> ReadMounts() {
    // Each mountinfo line holds id, parent, major:minor, root, mount point and mount options, then
    // optional fields up to "-", then the file system type, the source and the super block
    // options.
    std::vector<TMountInfo> mounts;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    // Turns octal escapes such as \040 back into bytes; a backslash needs three following
    // characters to count as one.
    auto unescape = [](const std::string& s) {
        std::string r;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
                r += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
                i += 3;
            } else {
                r += s[i];
            }
        }
        return r;
    };
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string id, parent, dev, root, point, opts;
        // Lines with fewer than six leading fields are skipped.
        if (!(f >> id >> parent >> dev >> root >> point >> opts)) continue;
        std::string tok;
        while (f >> tok && tok != "-") {
        }
        TMountInfo m;
        std::string superOpts;
        f >> m.FileSystem >> m.Source >> superOpts;
        m.MountPoint = unescape(point);
        m.Source = unescape(m.Source);
        // Joins both option lists so that HasOption sees mount and super block options alike.
        m.Options = opts + "," + superOpts;
        // A device field such as "8:1" gives Major 8 and Minor 1.
        std::sscanf(dev.c_str(), "%u:%u", &m.Major, &m.Minor);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

bool HasOption(const std::string& Options, const char* Name) {
    // Matches whole comma-separated items only, so "noacl" does not match "acl".
    std::stringstream in(Options);
    std::string o;
    while (std::getline(in, o, ','))
        if (o == Name) return true;
    return false;
}

// The native folder a root argument names.
std::string RootFolder(const char* RootPath) {
    // A null root means the current folder; a bare drive such as "D:" becomes the drive's root
    // folder, "/mnt/data/" for D=/mnt/data.
    if (!RootPath) return CurrentDir();
    std::string r = RootPath;
    if (r.size() == 2 && HasDrivePrefix(r)) r += '\\';
    return NativePath(r);
}

// The volume label of a block device, from the links in /dev/disk/by-label.
std::string VolumeLabel(const TMountInfo& M) {
    // Looks for a by-label link that resolves to a block device with the mount's device numbers;
    // no folder or no match gives "".
    DIR* d = opendir("/dev/disk/by-label");
    if (!d) return "";
    std::string label;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string link = std::string("/dev/disk/by-label/") + e->d_name;
        struct stat st;
        if (stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && major(st.st_rdev) == M.Major &&
            minor(st.st_rdev) == M.Minor) {
            // udev escapes blanks and other bytes as \xHH.
            const std::string n = e->d_name;
            for (size_t i = 0; i < n.size(); ++i) {
                if (n[i] == '\\' && i + 3 < n.size() && n[i + 1] == 'x') {
                    // Each \xHH becomes one byte, so "My\x20Disk" gives "My Disk".
                    label += static_cast<char>(std::strtol(n.substr(i + 2, 2).c_str(), nullptr, 16));
                    i += 3;
                } else {
                    label += n[i];
                }
            }
            break;
        }
    }
    closedir(d);
    return label;
}

bool IsRemovableDevice(unsigned Major, unsigned Minor) {
    // A partition's own folder has no "removable"; its disk (the parent) has.
    const std::string base = "/sys/dev/block/" + std::to_string(Major) + ":" + std::to_string(Minor);
    // The first readable value decides, and only 1 means removable; the partition's folder is
    // tried first, then its disk.
    for (const std::string& p : {base + "/removable", base + "/../removable"}) {
        std::ifstream f(p);
        int v = 0;
        if (f >> v) return v == 1;
    }
    return false;
}

// ---------------------------------------------------------------------------
// File objects

class TFileObject : public os::TKernelObject {
public:
    // Owns the descriptor and closes it when the kernel object is destroyed; a negative Fd means
    // there is nothing to close.
    explicit TFileObject(int AFd) : Fd(AFd) {}
    ~TFileObject() override {
        if (Fd >= 0) ::close(Fd);
    }
    int Fd;
};

DWORD AttributesOf(const struct stat& St, const std::string& Name, bool IsLink) {
    DWORD a = 0;
    // Read-only only when no write bit is set for the owner, the group or others (mode & 0222).
    if ((St.st_mode & 0222) == 0) a |= FILE_ATTRIBUTE_READONLY;
    const size_t slash = Name.find_last_of('/');
    const std::string base = slash == std::string::npos ? Name : Name.substr(slash + 1);
    // Hidden for a base name that starts with '.' and is longer than one character, "." and ".."
    // excluded; an empty Name, as GetFileInformationByHandle passes, is never hidden.
    if (base.size() > 1 && base[0] == '.' && base != "..") a |= FILE_ATTRIBUTE_HIDDEN;
    if (S_ISDIR(St.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(St.st_mode))
        a |= FILE_ATTRIBUTE_ARCHIVE;
    else
        a |= FILE_ATTRIBUTE_SYSTEM;
    // Sparse when the allocated bytes (blocks of 512) are fewer than the size: 1 MiB held in 8
    // blocks (4096 bytes) is sparse.
    if (S_ISREG(St.st_mode) && St.st_blocks * 512 < St.st_size && St.st_size > 0) a |= FILE_ATTRIBUTE_SPARSE_FILE;
    if (IsLink) a |= FILE_ATTRIBUTE_REPARSE_POINT;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

// ---------------------------------------------------------------------------
// Paths

std::string NativePath(const std::string& Path) {
    if (Path.empty()) return "";
    std::string rest = Path;
    std::string root;
    if (HasDrivePrefix(Path)) {
        root = DriveRoot(Path[0]);
        // A letter without an entry gives "", which callers treat as an unknown drive.
        if (root.empty()) return "";
        rest = Path.substr(2);
    }
    for (char& c : rest)
        if (c == '\\') c = '/';
    // Without a drive prefix only backslashes change, and relative paths stay relative.
    if (root.empty()) return rest;
    // "C:file" is relative to the drive's root here: there is no current
    // folder per drive.
    if (root.back() != '/') root += '/';
    size_t skip = 0;
    while (skip < rest.size() && rest[skip] == '/') ++skip;
    // Leading slashes are dropped before joining: "D:\x\y" with D=/mnt/data gives "/mnt/data/x/y",
    // and "d:notes.txt" gives "/mnt/data/notes.txt".
    return root + rest.substr(skip);
}

bool SetDriveRoot(char Letter, const std::string& Folder) {
    const int i = DriveIndex(Letter);
    if (i < 0 || (!Folder.empty() && Folder[0] != '/')) return false;
    TDriveTable& t = Drives();
    std::lock_guard lock(t.Lock);
    // Loads first, so that a later first read cannot replace this entry with the environment's
    // table.
    if (!t.Loaded) LoadDrivesLocked(t);
    t.Roots[i] = Folder;
    return true;
}

std::string DriveRoot(char Letter) {
    const int i = DriveIndex(Letter);
    if (i < 0) return "";
    TDriveTable& t = Drives();
    std::lock_guard lock(t.Lock);
    if (!t.Loaded) LoadDrivesLocked(t);
    return t.Roots[i];
}

void ResetDriveTable() {
    TDriveTable& t = Drives();
    std::lock_guard lock(t.Lock);
    // Reloads even when already loaded, dropping every change made by SetDriveRoot.
    LoadDrivesLocked(t);
}

std::string ExpandFileName(const std::string& FileName) {
    if (FileName.empty()) return "";
    std::string p = NativePath(FileName);
    if (p.empty()) return "";
    // Relative names are joined to the current folder, then resolved as text without following
    // links: in /home/u, "..\b.txt" gives "/home/b.txt".
    if (p[0] != '/') p = CurrentDir() + "/" + p;
    return Normalise(p);
}

std::string ExpandUNCFileName(const std::string& FileName) {
    const std::string full = ExpandFileName(FileName);
    TMountInfo m;
    if (!full.empty() && FindMount(full, m) && (m.FileSystem == "cifs" || m.FileSystem == "smb3") &&
        m.Source.rfind("//", 0) == 0) {
        // The part below the mount point is kept; for a share mounted at "/", the whole path is.
        // With //srv/share mounted at /mnt/s, "/mnt/s/d/f" gives "//srv/share/d/f".
        std::string rest = full.substr(m.MountPoint == "/" ? 0 : m.MountPoint.size());
        std::string src = m.Source;
        if (!src.empty() && src.back() == '/') src.pop_back();
        return src + (rest.empty() || rest[0] == '/' ? rest : "/" + rest);
    }
    return full;
}

bool FileExists(const std::string& FileName) {
    const std::string p = NativePath(FileName);
    struct stat st;
    // stat follows links, so a dangling link gives false.
    return !p.empty() && stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& Name) {
    const std::string p = NativePath(Name);
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TDateTime FileDateToDateTime(int32_t FileDate) {
    const uint32_t v = static_cast<uint32_t>(FileDate);
    const uint32_t date = v >> 16, time = v & 0xFFFF;
    TDateTime d = 0, t = 0;
    // 0x58210000 has date 0x5821 (year 44 plus 1980, month 1, day 1) and time 0, which is 1
    // January 2024 at midnight. Seconds are stored halved, so 29 gives 58 s; a month or day of 0
    // fails and throws.
    if (!TryEncodeDate(static_cast<Word>((date >> 9) + 1980), static_cast<Word>((date >> 5) & 15),
                       static_cast<Word>(date & 31), d) ||
        !TryEncodeTime(static_cast<Word>(time >> 11), static_cast<Word>((time >> 5) & 63),
                       static_cast<Word>((time & 31) * 2), 0, t))
        throw EConvertError("Invalid file date " + std::to_string(FileDate));
    // For a negative day number the time is subtracted, so the fraction still moves the value away
    // from zero.
    return d >= 0 ? d + t : d - t;
}

DWORD GetFullPathName(const char* FileName, DWORD BufferLength, char* Buffer, char** FilePart) {
    // An empty name fails with ERROR_INVALID_PARAMETER, and a drive without an entry with
    // ERROR_INVALID_DRIVE.
    if (!FileName || !*FileName) return os::Fail(ERROR_INVALID_PARAMETER), 0;
    const std::string full = ExpandFileName(FileName);
    if (full.empty()) return os::Fail(ERROR_INVALID_DRIVE), 0;
    const DWORD r = PutText(full, Buffer, BufferLength);
    // FilePart is set only when the text was written; it points after the last '/', or is null
    // when the path ends in '/', as in "/a/".
    if (FilePart && r < BufferLength && Buffer) {
        const size_t slash = full.find_last_of('/');
        *FilePart = slash + 1 < full.size() ? Buffer + slash + 1 : nullptr;
    }
    return r;
}

DWORD GetShortPathName(const char* LongPath, char* ShortPath, DWORD BufferLength) {
    if (!LongPath || !*LongPath) return os::Fail(ERROR_INVALID_PARAMETER), 0;
    const std::string full = ExpandFileName(LongPath);
    struct stat st;
    // lstat lets a dangling link count as existing; a failure takes its error from errno.
    if (full.empty() || lstat(full.c_str(), &st) != 0) return os::FailErrno(), 0;
    return PutText(full, ShortPath, BufferLength);
}

DWORD GetLongPathName(const char* ShortPath, char* LongPath, DWORD BufferLength) {
    // Long and short forms are the same here, so both share one implementation.
    return GetShortPathName(ShortPath, LongPath, BufferLength);
}

// ---------------------------------------------------------------------------
// Attributes and file objects

DWORD GetFileAttributes(const char* FileName) {
    if (!FileName) return os::Fail(ERROR_INVALID_PARAMETER), INVALID_FILE_ATTRIBUTES;
    const std::string p = NativePath(FileName);
    struct stat lst, st;
    if (p.empty()) return os::Fail(ERROR_PATH_NOT_FOUND), INVALID_FILE_ATTRIBUTES;
    // lstat first tells whether the name is a link; stat then reads the target, and a missing
    // target leaves the link's own status.
    if (lstat(p.c_str(), &lst) != 0) return os::FailErrno(), INVALID_FILE_ATTRIBUTES;
    const bool link = S_ISLNK(lst.st_mode);
    if (!link || stat(p.c_str(), &st) != 0) st = lst;
    return AttributesOf(st, p, link);
}

HANDLE CreateFile(const char* FileName, DWORD DesiredAccess, DWORD, void*, DWORD CreationDisposition,
                  DWORD FlagsAndAttributes, HANDLE) {
    if (!FileName) return os::Fail(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
    const std::string p = NativePath(FileName);
    if (p.empty()) return os::Fail(ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE;
    // O_NONBLOCK keeps opening a FIFO without a writer from waiting; O_CLOEXEC keeps the
    // descriptor out of programs started by exec.
    int flags = O_CLOEXEC | O_NONBLOCK;
    const bool read = DesiredAccess & GENERIC_READ, write = DesiredAccess & GENERIC_WRITE;
    // Access with neither generic flag opens read-only.
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (CreationDisposition) {
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
        case OPEN_EXISTING: break;
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
        default: return os::Fail(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // A folder needs FILE_FLAG_BACKUP_SEMANTICS, otherwise ERROR_ACCESS_DENIED; it is then opened
    // read-only, and the access and creation flags are dropped.
    if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (!(FlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) return os::Fail(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
        flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    }
    // 0666 applies only to files this call creates, reduced by the umask.
    const int fd = ::open(p.c_str(), flags, 0666);
    if (fd < 0) return os::FailErrno(), INVALID_HANDLE_VALUE;
    return os::AddObject(std::make_shared<TFileObject>(fd));
}

BOOL GetFileInformationByHandle(HANDLE File, BY_HANDLE_FILE_INFORMATION* Info) {
    auto f = os::FindObjectAs<TFileObject>(File);
    if (!f) return FALSE;
    if (!Info) return os::Fail(ERROR_INVALID_PARAMETER);
    struct statx sx {};
    // statx supplies the birth time; stx_mask tells whether the file system gave one, otherwise
    // ftCreationTime keeps its default.
    if (statx(f->Fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return os::FailErrno();
    struct stat st;
    if (fstat(f->Fd, &st) != 0) return os::FailErrno();
    BY_HANDLE_FILE_INFORMATION r;
    r.dwFileAttributes = AttributesOf(st, "", false);
    if (sx.stx_mask & STATX_BTIME) r.ftCreationTime = UnixTimeToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    r.ftLastAccessTime = UnixTimeToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    r.ftLastWriteTime = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    r.dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    r.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    r.nFileSizeLow = static_cast<DWORD>(size);
    r.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    // The inode number is split into two 32-bit halves; with the volume serial it identifies the
    // file.
    r.nFileIndexHigh = static_cast<DWORD>(uint64_t(st.st_ino) >> 32);
    r.nFileIndexLow = static_cast<DWORD>(st.st_ino);
    *Info = r;
    return TRUE;
}

BOOL GetFileTime(HANDLE File, FILETIME* CreationTime, FILETIME* LastAccessTime, FILETIME* LastWriteTime) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(File, &info)) return FALSE;
    if (CreationTime) *CreationTime = info.ftCreationTime;
    if (LastAccessTime) *LastAccessTime = info.ftLastAccessTime;
    if (LastWriteTime) *LastWriteTime = info.ftLastWriteTime;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE File, int64_t* FileSize) {
    auto f = os::FindObjectAs<TFileObject>(File);
    if (!f) return FALSE;
    struct stat st;
    if (!FileSize) return os::Fail(ERROR_INVALID_PARAMETER);
    if (fstat(f->Fd, &st) != 0) return os::FailErrno();
    *FileSize = st.st_size;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Drives

bool FindMount(const std::string& NativeFolder, TMountInfo& Info) {
    char real[PATH_MAX];
    // realpath resolves links, so the folder must exist and is matched by its real location.
    if (!realpath(NativeFolder.c_str(), real)) return false;
    const std::string path = real;
    size_t best = 0;
    bool found = false;
    // Later lines of the table mount over earlier ones at the same point.
    for (TMountInfo& m : ReadMounts()) {
        const std::string& mp = m.MountPoint;
        // A mount point matches only at a '/' boundary, so /mnt/data does not hold /mnt/database.
        const bool inside = mp == "/" || path == mp || (path.rfind(mp, 0) == 0 && path[mp.size()] == '/');
        // The longest matching mount point wins, and >= lets a later line at the same point
        // replace an earlier one.
        if (inside && mp.size() >= best) {
            best = mp.size();
            Info = std::move(m);
            found = true;
        }
    }
    return found;
}

UINT ClassifyMount(const TMountInfo& M) {
    // Checked in order: network file systems, then RAM, then optical, then removable block
    // devices; everything else is fixed.
    static const char* const remote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p",
                                         "fuse.sshfs", "ceph", "glusterfs", "davfs", "fuse.davfs2"};
    for (const char* r : remote)
        if (M.FileSystem == r) return DRIVE_REMOTE;
    if (M.FileSystem == "tmpfs" || M.FileSystem == "ramfs") return DRIVE_RAMDISK;
    if (M.FileSystem == "iso9660" || M.FileSystem == "udf") return DRIVE_CDROM;
    // Major 0 means no block device behind the mount, so the removable check is skipped.
    if (M.Major != 0 && IsRemovableDevice(M.Major, M.Minor)) return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

DWORD GetLogicalDrives() {
    DWORD bits = 0;
    for (char c = 'A'; c <= 'Z'; ++c)
        if (!DriveRoot(c).empty()) bits |= DWORD{1} << (c - 'A');
    return bits;
}

UINT GetDriveType(const char* RootPath) {
    const std::string folder = RootFolder(RootPath);
    struct stat st;
    // A missing root or one that is not a folder gives DRIVE_NO_ROOT_DIR; an unmatched mount gives
    // DRIVE_UNKNOWN.
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DRIVE_NO_ROOT_DIR;
    TMountInfo m;
    if (!FindMount(folder, m)) return DRIVE_UNKNOWN;
    return ClassifyMount(m);
}

BOOL GetVolumeInformation(const char* RootPath, char* VolumeName, DWORD VolumeNameSize, DWORD* SerialNumber,
                          DWORD* MaxComponentLength, DWORD* FileSystemFlags, char* FileSystemName,
                          DWORD FileSystemNameSize) {
    const std::string folder = RootFolder(RootPath);
    if (folder.empty()) return os::Fail(ERROR_INVALID_DRIVE);
    struct statvfs vs;
    if (statvfs(folder.c_str(), &vs) != 0) return os::FailErrno();
    TMountInfo m;
    if (!FindMount(folder, m)) return os::Fail(ERROR_NOT_READY);
    PutCut(VolumeLabel(m), VolumeName, VolumeNameSize);
    PutCut(m.FileSystem, FileSystemName, FileSystemNameSize);
    if (SerialNumber) {
        const uint64_t id = vs.f_fsid;
        // The 64-bit file system id is folded to 32 bits by XOR of its halves; a result of 0 uses
        // the device number instead.
        DWORD serial = static_cast<DWORD>(id ^ (id >> 32));
        if (serial == 0) serial = static_cast<DWORD>(makedev(m.Major, m.Minor));
        *SerialNumber = serial;
    }
    if (MaxComponentLength) *MaxComponentLength = static_cast<DWORD>(vs.f_namemax);
    if (FileSystemFlags) {
        const std::string& fs = m.FileSystem;
        // These file systems compare names without case, so they get no FS_CASE_SENSITIVE.
        const bool foldsCase = fs == "vfat" || fs == "msdos" || fs == "exfat" || fs == "ntfs" || fs == "ntfs3" ||
                               fs == "iso9660" || fs == "fuseblk";
        DWORD f = FS_CASE_IS_PRESERVED | FS_UNICODE_STORED_ON_DISK;
        if (!foldsCase) f |= FS_CASE_SENSITIVE;
        // ACLs count for the listed file systems or an "acl" option, unless a "noacl" option is
        // present.
        const bool acls = fs == "ext2" || fs == "ext3" || fs == "ext4" || fs == "xfs" || fs == "btrfs" ||
                          fs == "tmpfs" || HasOption(m.Options, "acl");
        if (acls && !HasOption(m.Options, "noacl")) f |= FS_PERSISTENT_ACLS;
        if (fs == "btrfs") f |= FS_FILE_COMPRESSION;
        if (fs == "squashfs" || fs == "erofs") f |= FS_VOL_IS_COMPRESSED;
        if (vs.f_flag & ST_RDONLY) f |= FILE_READ_ONLY_VOLUME;
        *FileSystemFlags = f;
    }
    return TRUE;
}

BOOL GetDiskFreeSpace(const char* RootPath, DWORD* SectorsPerCluster, DWORD* BytesPerSector,
                      DWORD* NumberOfFreeClusters, DWORD* TotalNumberOfClusters) {
    const std::string folder = RootFolder(RootPath);
    if (folder.empty()) return os::Fail(ERROR_INVALID_DRIVE);
    struct statvfs vs;
    if (statvfs(folder.c_str(), &vs) != 0) return os::FailErrno();
    // The fragment size is the unit, with the block size used when it is 0.
    const uint64_t cluster = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
    auto clamp = [](uint64_t v) { return static_cast<DWORD>(std::min<uint64_t>(v, 0xFFFFFFFFu)); };
    // A 4096-byte cluster gives 512 bytes per sector and 8 sectors; a 256-byte cluster gives 256
    // and 1.
    if (BytesPerSector) *BytesPerSector = cluster >= 512 ? 512 : static_cast<DWORD>(cluster);
    if (SectorsPerCluster) *SectorsPerCluster = cluster >= 512 ? static_cast<DWORD>(cluster / 512) : 1;
    // f_bavail is the space free to unprivileged callers; counts stop at 0xFFFFFFFF.
    if (NumberOfFreeClusters) *NumberOfFreeClusters = clamp(vs.f_bavail);
    if (TotalNumberOfClusters) *TotalNumberOfClusters = clamp(vs.f_blocks);
    return TRUE;
}

BOOL GetDiskFreeSpaceEx(const char* DirectoryName, uint64_t* FreeBytesAvailable, uint64_t* TotalNumberOfBytes,
                        uint64_t* TotalNumberOfFreeBytes) {
    const std::string folder = RootFolder(DirectoryName);
    if (folder.empty()) return os::Fail(ERROR_INVALID_DRIVE);
    struct statvfs vs;
    if (statvfs(folder.c_str(), &vs) != 0) return os::FailErrno();
    const uint64_t unit = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
    // Available excludes blocks reserved for the superuser, f_bfree includes them; 1000 available
    // blocks of 4096 give 4096000 bytes.
    if (FreeBytesAvailable) *FreeBytesAvailable = uint64_t{vs.f_bavail} * unit;
    if (TotalNumberOfBytes) *TotalNumberOfBytes = uint64_t{vs.f_blocks} * unit;
    if (TotalNumberOfFreeBytes) *TotalNumberOfFreeBytes = uint64_t{vs.f_bfree} * unit;
    return TRUE;
}

}  // namespace vcl
