/*
 * Emulates the classic paging-file mapping calls with shared-memory files. CreateFileMapping and
 * OpenFileMapping turn a name into a file below /dev/shm, or make an unnamed memfd, and wrap the
 * descriptor in a TMapping entered in the os handle table. Each named handle keeps a shared flock
 * on its file, and TMapping's destructor removes the name only when it can take the exclusive
 * lock, so the lock stands for every holder in every process. MapViewOfFile maps a checked range
 * of the descriptor and records the view's length in a process-wide table, which UnmapViewOfFile
 * needs because munmap takes a length its caller never passes.
 */
#include "FileMapping.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "OsInternal.h"

namespace vcl {

namespace {

// The folder every named mapping lives in; the trailing slash lets an encoded name be appended
// directly.
const char* const ShmDir = "/dev/shm/";

// Owns one mapping descriptor. Name is the encoded object name of a named mapping and is empty for
// an unnamed memfd one, which has no file to remove.
class TMapping : public os::TKernelObject {
public:
    TMapping(int AFd, bool AWritable, std::string AName) : Fd(AFd), Writable(AWritable), Name(std::move(AName)) {}
    ~TMapping() override {
        // The last holder anywhere removes the name.
        if (!Name.empty() && flock(Fd, LOCK_EX | LOCK_NB) == 0) {
            // The exclusive lock is granted only when no other descriptor, here or in another
            // process, holds the shared lock. The inode check then makes sure the path still names
            // this block and not a newer one made under the same name after a takeover.
            struct stat a, b;
            const std::string path = ShmDir + Name;
            if (fstat(Fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev)
                unlink(path.c_str());
        }
        ::close(Fd);
    }
    // Reads the size from the file each time, so it is the size the creator set and not what an
    // opener asked for; 0 when fstat fails.
    uint64_t Size() const {
        struct stat st;
        return fstat(Fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }
    const int Fd;
    const bool Writable;
    const std::string Name;
};

// Maps the base address of every live view in this process to its mapped length, guarded by Lock;
// MapViewOfFile adds entries and UnmapViewOfFile removes them.
struct TViews {
    std::mutex Lock;
    std::map<uintptr_t, size_t> Sizes;
};

// The table is never destroyed, so it stays usable from code that runs during static destruction.
TViews& Views() {
    static TViews* v = new TViews;
    return *v;
}

// 64-bit FNV-1a with a seed, twice, for the digest of long names.
uint64_t Fnv(const std::string& S, uint64_t Seed) {
    uint64_t h = 0xcbf29ce484222325ULL ^ Seed;
    for (unsigned char c : S) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

// Opens the named file and takes a shared lock on it, making sure the name
// still names that file afterwards (a last holder may have removed it in
// between).  -1 with errno when there is none.
int OpenExisting(const std::string& Path, bool Writable) {
    // Each round is lost only when the name was removed or replaced between the open and the
    // checks; after 100 lost rounds it gives up with EAGAIN.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(Path.c_str(), (Writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return -1;
        struct stat a, b;
        // flock waits while a last holder keeps the exclusive lock during removal. Once it is
        // granted, comparing the inodes of descriptor and path rejects a file unlinked meanwhile,
        // and S_ISREG rejects anything but a regular file.
        if (flock(fd, LOCK_SH) == 0 && fstat(fd, &a) == 0 && stat(Path.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
            a.st_dev == b.st_dev && S_ISREG(a.st_mode))
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Sets the last error and returns the null handle, so a failure needs one line.
HANDLE Fail0(DWORD Code) {
    SetLastError(Code);
    return nullptr;
}

}  // namespace

// Encodes a mapping name as a per-user file name: with uid 1000, "a b" becomes the fixed prefix
// followed by "-1000-a%20b". Because '%' is itself encoded, distinct names give distinct encodings
// until the length cut.
std::string FileMappingObjectName(const std::string& Name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string enc;
    for (unsigned char c : Name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
            c == '-') {
            enc += static_cast<char>(c);
        } else {
            enc += '%';
            enc += hex[c >> 4];
            enc += hex[c & 15];
        }
    }
    // A leading '.' would hide the file; '%' never starts a name otherwise.
    if (!enc.empty() && enc[0] == '.') enc = "%2E" + enc.substr(1);
    // An encoded name over 180 characters keeps its first 140 and gains '~' plus two 16-digit hex
    // FNV hashes with different seeds (33 characters), so at most 173 remain; two long names
    // collide only when both hashes match.
    if (enc.size() > 180) {
        char digest[40];
        std::snprintf(digest, sizeof digest, "~%016llx%016llx", static_cast<unsigned long long>(Fnv(Name, 1)),
                      static_cast<unsigned long long>(Fnv(Name, 0x9E3779B97F4A7C15ULL)));
        enc = enc.substr(0, 140) + digest;
    }
    return "corvane-" + std::to_string(getuid()) + "-" + enc;
}

// File must be INVALID_HANDLE_VALUE, and only PAGE_READWRITE and PAGE_READONLY are accepted. The
// size is High:Low, e.g. High 1 and Low 0 give 4 GiB.
HANDLE CreateFileMapping(HANDLE File, void*, DWORD Protect, DWORD MaximumSizeHigh, DWORD MaximumSizeLow,
                         const char* Name) {
    if (File != INVALID_HANDLE_VALUE) return Fail0(ERROR_NOT_SUPPORTED);
    const bool writable = Protect == PAGE_READWRITE;
    if (!writable && Protect != PAGE_READONLY) return Fail0(ERROR_INVALID_PARAMETER);
    const uint64_t size = (uint64_t{MaximumSizeHigh} << 32) | MaximumSizeLow;
    if (!Name || !*Name) {
        if (size == 0) return Fail0(ERROR_INVALID_PARAMETER);
        // An unnamed mapping is a memfd: there is no name to share or remove, and its TMapping is
        // made writable whatever Protect says.
        const int fd = memfd_create("corvane-mapping", MFD_CLOEXEC);
        if (fd < 0) return Fail0(ErrnoToWinError(errno));
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
            const int err = errno;
            ::close(fd);
            return Fail0(ErrnoToWinError(err));
        }
        SetLastError(0);
        return os::AddObject(std::make_shared<TMapping>(fd, true, ""));
    }
    const std::string object = FileMappingObjectName(Name);
    const std::string path = ShmDir + object;
    // Up to 10 rounds, each of which opens an existing block, takes over an abandoned one or races
    // to create one; losing every round ends with ERROR_ACCESS_DENIED.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int existing = OpenExisting(path, true);
        if (existing >= 0) {
            // A block nobody holds was left by a process that died: take
            // it over as new.
            if (flock(existing, LOCK_EX | LOCK_NB) == 0) {
                unlink(path.c_str());
                ::close(existing);
                continue;
            }
            // An existing block keeps its creator's size and the requested size is ignored; this
            // caller's Protect still decides whether its views may write.
            SetLastError(ERROR_ALREADY_EXISTS);
            return os::AddObject(std::make_shared<TMapping>(existing, writable, object));
        }
        // Only a missing name leads to creation; any other open error, such as EACCES, is returned
        // as it is.
        if (errno != ENOENT) return Fail0(ErrnoToWinError(errno));
        if (size == 0) return Fail0(ERROR_INVALID_PARAMETER);
        // Sized under a private name first, then linked: the name never
        // shows a block smaller than asked for.
        static std::atomic<unsigned> counter{0};
        // A temporary name unique per process and call, e.g. the path plus ".new-4242-0"; O_EXCL
        // makes a clash fail instead of sharing a file.
        const std::string tmp = path + ".new-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return Fail0(ErrnoToWinError(errno));
        // The shared lock is taken before linking, so the block is held from the moment its name
        // appears; a concurrent creator therefore cannot find it unlocked and take it over.
        if (ftruncate(fd, static_cast<off_t>(size)) != 0 || flock(fd, LOCK_SH) != 0) {
            const int err = errno;
            ::close(fd);
            unlink(tmp.c_str());
            return Fail0(ErrnoToWinError(err));
        }
        // link fails with EEXIST instead of replacing, so two racing creators cannot both install
        // a block; the temporary name is removed either way.
        const int linked = link(tmp.c_str(), path.c_str());
        const int err = errno;
        unlink(tmp.c_str());
        if (linked == 0) {
            SetLastError(0);
            return os::AddObject(std::make_shared<TMapping>(fd, writable, object));
        }
        ::close(fd);
        if (err != EEXIST) return Fail0(ErrnoToWinError(err));
        // Someone else made it meanwhile: open theirs.
    }
    return Fail0(ERROR_ACCESS_DENIED);
}

HANDLE OpenFileMapping(DWORD DesiredAccess, BOOL, const char* Name) {
    if (!Name || !*Name) return Fail0(ERROR_INVALID_PARAMETER);
    // Without FILE_MAP_WRITE the descriptor is opened read-only and the mapping is marked
    // unwritable, so a later write view is refused.
    const bool writable = (DesiredAccess & FILE_MAP_WRITE) != 0;
    const std::string object = FileMappingObjectName(Name);
    const int fd = OpenExisting(ShmDir + object, writable);
    if (fd < 0) return Fail0(errno == ENOENT ? DWORD(ERROR_FILE_NOT_FOUND) : ErrnoToWinError(errno));
    SetLastError(0);
    return os::AddObject(std::make_shared<TMapping>(fd, writable, object));
}

// Checks run in order: handle, write access, page-aligned offset, offset inside the block, length
// inside the block. With 4096-byte pages and a 10000-byte block, offset 8192 with Bytes 0 maps
// 1808 bytes, and Bytes 2000 is refused.
void* MapViewOfFile(HANDLE Mapping, DWORD DesiredAccess, DWORD OffsetHigh, DWORD OffsetLow, size_t Bytes) {
    auto m = os::FindObjectAs<TMapping>(Mapping);
    if (!m) return nullptr;
    // FILE_MAP_COPY gives a private copy-on-write view: it is writable even on a read-only
    // mapping, and its writes never reach the block.
    const bool write = (DesiredAccess & FILE_MAP_WRITE) != 0 && DesiredAccess != FILE_MAP_COPY;
    if (write && !m->Writable) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
    const uint64_t offset = (uint64_t{OffsetHigh} << 32) | OffsetLow;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || offset % static_cast<uint64_t>(page) != 0) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    const uint64_t size = m->Size();
    // Checked before the subtraction below, so size - offset cannot wrap.
    if (offset >= size) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
    const uint64_t bytes = Bytes ? Bytes : size - offset;
    if (bytes > size - offset) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
    const int prot = PROT_READ | (write || DesiredAccess == FILE_MAP_COPY ? PROT_WRITE : 0);
    const int flags = DesiredAccess == FILE_MAP_COPY ? MAP_PRIVATE : MAP_SHARED;
    void* p = mmap(nullptr, bytes, prot, flags, m->Fd, static_cast<off_t>(offset));
    if (p == MAP_FAILED) return SetLastError(ErrnoToWinError(errno)), nullptr;
    TViews& v = Views();
    std::lock_guard lock(v.Lock);
    // Keyed by the returned address, so UnmapViewOfFile accepts only that exact address.
    v.Sizes[reinterpret_cast<uintptr_t>(p)] = bytes;
    return p;
}

// The entry is removed under the lock before unmapping, so an address is unmapped at most once; an
// unknown or inner address fails with ERROR_INVALID_ADDRESS.
BOOL UnmapViewOfFile(const void* BaseAddress) {
    size_t bytes = 0;
    {
        TViews& v = Views();
        std::lock_guard lock(v.Lock);
        auto it = v.Sizes.find(reinterpret_cast<uintptr_t>(BaseAddress));
        if (it == v.Sizes.end()) return os::Fail(ERROR_INVALID_ADDRESS);
        bytes = it->second;
        v.Sizes.erase(it);
    }
    if (munmap(const_cast<void*>(BaseAddress), bytes) != 0) return os::FailErrno();
    return TRUE;
}

uint64_t FileMappingSize(HANDLE Mapping) {
    auto m = os::FindObjectAs<TMapping>(Mapping);
    return m ? m->Size() : 0;
}

}  // namespace vcl
