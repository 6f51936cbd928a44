// FileApi: the drive table, path forms, attributes, file objects and the
// classification of mounts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DateTime.h"
#include "Exceptions.h"
#include "FileApi.h"
#include "TempDir.h"

using namespace vcl;
using corvane_test::TTempDir;

TEST(FileApi, DriveTableAndNativePaths) {
    // Starts from the default table, in which C maps to the file system root (see the first case).
    ResetDriveTable();
    ASSERT_TRUE(SetDriveRoot('d', "/mnt/data"));
    // The drive must be a letter and its root an absolute path.
    EXPECT_FALSE(SetDriveRoot('1', "/x"));
    EXPECT_FALSE(SetDriveRoot('E', "relative"));
    // Drive-relative names join the drive's root; an unmapped drive gives "", and paths with no
    // drive only swap separators.
    struct TCase {
        const char* In;
        const char* Out;
    } cases[] = {
        {"C:\\Data\\a.txt", "/Data/a.txt"}, {"c:/Data/a.txt", "/Data/a.txt"}, {"D:\\x\\y", "/mnt/data/x/y"},
        {"d:notes.txt", "/mnt/data/notes.txt"}, {"E:\\nothing", ""},       {"sub\\file", "sub/file"},
        {"/already/native", "/already/native"},  {"", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(NativePath(c.In), c.Out) << c.In;
    // One bit per letter from A = bit 0: C and D give 0b1100.
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3));
    ResetDriveTable();
    EXPECT_EQ(DriveRoot('D'), "");
}

TEST(FileApi, ExpandedNamesAndBufferConventions) {
    // ".", "//" and ".." collapse, and ".." at the root stays at the root.
    EXPECT_EQ(ExpandFileName("/a/./b//c/../d"), "/a/b/d");
    EXPECT_EQ(ExpandFileName("/.."), "/");
    EXPECT_EQ(ExpandFileName("C:\\Windows\\..\\tmp\\"), "/tmp/");
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // A relative name is joined to the working folder, without doubling the slash when that folder
    // is "/".
    EXPECT_EQ(ExpandFileName("x.txt"), std::string(cwd) == "/" ? "/x.txt" : std::string(cwd) + "/x.txt");

    char buf[8];
    char* part = nullptr;
    // Too small: nothing written, the size needed with the NUL.
    EXPECT_EQ(GetFullPathName("/abc/defgh", sizeof buf, buf, &part), 11u);
    char big[64];
    // On success the count leaves out the NUL: 10 characters. The last argument then points at the
    // final component inside big.
    EXPECT_EQ(GetFullPathName("/abc/defgh", sizeof big, big, &part), 10u);
    EXPECT_STREQ(big, "/abc/defgh");
    EXPECT_STREQ(part, "defgh");
    EXPECT_EQ(GetShortPathName("/no/such/file", big, sizeof big), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(FileApi, AttributesAndFileObjects) {
    TTempDir dir("fileapi");
    const std::string f = dir.Write("f.txt", "12345");
    // A plain file reports only ARCHIVE; read-only modes add READONLY.
    EXPECT_EQ(GetFileAttributes(f.c_str()), FILE_ATTRIBUTE_ARCHIVE);
    chmod(f.c_str(), 0444);
    EXPECT_EQ(GetFileAttributes(f.c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributes(dir.Path().c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // A dot-named link to f reports f's flags plus HIDDEN and REPARSE_POINT.
    symlink(f.c_str(), (dir / ".link").c_str());
    EXPECT_EQ(GetFileAttributes((dir / ".link").c_str()),
              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(GetFileAttributes((dir / "none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(FileExists(f));
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_TRUE(DirectoryExists(dir.Path()));

    HANDLE h = CreateFile(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int64_t size = 0;
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size, 5);
    FILETIME write;
    EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &write));
    struct stat st;
    stat(f.c_str(), &st);
    // The write time must equal the stat modification time converted, compared as 64-bit values.
    EXPECT_EQ(FileTimeToUInt64(write), FileTimeToUInt64(UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(GetFileSizeEx(h, &size));  // a closed handle stays dead
    // Folders only with backup semantics.
    EXPECT_EQ(CreateFile(dir.Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    h = CreateFile(dir.Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST(FileApi, MountsAreClassified) {
    struct TCase {
        const char* FileSystem;
        UINT Type;
    } cases[] = {{"nfs4", DRIVE_REMOTE}, {"cifs", DRIVE_REMOTE}, {"tmpfs", DRIVE_RAMDISK},
                 {"iso9660", DRIVE_CDROM}, {"ext4", DRIVE_FIXED}};
    for (const TCase& c : cases) {
        // Only the file system name is set; classification depends on nothing else.
        TMountInfo m;
        m.FileSystem = c.FileSystem;
        EXPECT_EQ(ClassifyMount(m), c.Type) << c.FileSystem;
    }
    // C maps to "/" by default, so both roots classify the same.
    EXPECT_EQ(GetDriveType("C:\\"), GetDriveType("/"));
    EXPECT_EQ(GetDriveType("Q:\\"), DRIVE_NO_ROOT_DIR);
    DWORD sectors = 0, bytes = 0, freeC = 0, totalC = 0;
    EXPECT_TRUE(GetDiskFreeSpace("C:", &sectors, &bytes, &freeC, &totalC));
    EXPECT_EQ(bytes, 512u);
    EXPECT_GT(totalC, 0u);
}

TEST(FileApi, PackedFileDates) {
    // DOS-packed: the date word holds year 21 (2001), month 2 and day 3; the time word holds 4:05
    // and 3 two-second units, which is 6 seconds.
    const int32_t packed = int32_t(((21u << 9 | 2u << 5 | 3u) << 16) | (4u << 11 | 5u << 5 | 3u));
    EXPECT_DOUBLE_EQ(FileDateToDateTime(packed), EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0));
    EXPECT_THROW(FileDateToDateTime(-1), EConvertError);  // month 15
}
