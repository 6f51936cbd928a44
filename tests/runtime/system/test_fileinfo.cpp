// TCvFileInfo and TCvDriveInfo on real files and mounts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>

#include "CvDriveInfo.h"
#include "CvFileInfo.h"
#include "DateTime.h"
#include "FileApi.h"
#include "FileInfoSupport.h"
#include "TempDir.h"

using namespace corvane;
using namespace vcl;
using corvane_test::TTempDir;

// Loading an existing file and then a missing one checks that the second load clears every text
// and the attributes left by the first, instead of keeping stale values.
TEST(FileInfo, MissingFileEmptiesEverything) {
    TTempDir dir("fileinfo");
    TCvFileInfo info(nullptr);
    info.SetFilename(dir.Write("a.txt", "hello"));
    ASSERT_FALSE(info.Filename().empty());
    info.SetFilename(dir / "missing.txt");
    EXPECT_EQ(info.Filename(), "");
    // Each getter yields a reference (its address is taken), so the list compares the stored
    // strings themselves.
    for (const std::string* s : {&info.Displayname(), &info.Typename(), &info.CreationDate(), &info.LastWriteDate(),
                                 &info.Filesize(), &info.FullPathName(), &info.ShortPathName(), &info.UNCFilename()})
        EXPECT_EQ(*s, "");
    EXPECT_TRUE(info.Attributes() == TCvFileAttributes());
}

TEST(FileInfo, NamesSizesTimesAndAttributes) {
    TTempDir dir("fileinfo");
    // The zone is pinned so that the expected local date text, built below from the same instant,
    // matches on any machine.
    corvane_test::TZoneScope utc("UTC");
    const std::string file = dir.Write("notes.txt", "hello, world\n");
    // Last write 2021-03-04 05:06:07 UTC.
    timespec times[2] = {{1614834367, 0}, {1614834367, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // Mode 0444 clears every write bit, which must show as faReadOnly; a regular file also carries
    // faArchive, so faNormal must be absent.
    chmod(file.c_str(), 0444);
    TCvFileInfo info(nullptr);
    info.SetFilename(file);
    EXPECT_EQ(info.Filename(), file);
    EXPECT_EQ(info.Displayname(), "notes.txt");
    EXPECT_EQ(info.Typename(), "plain text document");
    // "hello, world\n" is 5 + 2 + 5 + 1 = 13 bytes.
    EXPECT_EQ(info.Filesize(), "13 Bytes");
    EXPECT_EQ(info.LastWriteDate(), DateTimeToStr(EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 0)));
    EXPECT_EQ(info.FullPathName(), file);
    EXPECT_EQ(info.ShortPathName(), file);
    EXPECT_TRUE(info.Attributes().Contains(faReadOnly));
    EXPECT_TRUE(info.Attributes().Contains(faArchive));
    EXPECT_FALSE(info.Attributes().Contains(faNormal));

    // The next file's attributes are its own.
    const std::string writable = dir.Write(".hidden", "x");
    // A name with a leading dot must give faHidden, and faReadOnly from the previous file must not
    // carry over.
    info.SetFilename(writable);
    EXPECT_FALSE(info.Attributes().Contains(faReadOnly));
    EXPECT_TRUE(info.Attributes().Contains(faHidden));
    // The temporary folder itself is loaded to check the directory attribute and type text.
    info.SetFilename(dir.Path());
    EXPECT_TRUE(info.Attributes().Contains(faDirectory));
    EXPECT_EQ(info.Typename(), "folder");
}

TEST(FileInfo, SizesAbove4GBAndRelativeNames) {
    TTempDir dir("fileinfo");
    const std::string big = dir / "big.bin";
    const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 5 << 30 is 5,368,709,120, plus 3 gives 5,368,709,123, which is past 32 bits, so the size
    // text shows whether the full 64-bit length is kept.
    ASSERT_EQ(ftruncate(fd, (off_t{5} << 30) + 3), 0);  // sparse: takes no room
    close(fd);
    TCvFileInfo info(nullptr);
    info.SetFilename(big);
    EXPECT_EQ(info.Filesize(), "5,368,709,123 Bytes");

    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // The relative name below is resolved against the working directory, which is restored
    // afterwards so later tests are unaffected.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    // The sub folder does not exist, yet the expected name is the plain absolute path, so the .
    // and .. parts are removed without needing sub on disk.
    info.SetFilename("./sub/../big.bin");
    EXPECT_EQ(info.Filename(), big);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(DriveInfo, LettersTypesAndSizes) {
    TCvDriveInfo drive(nullptr);
    EXPECT_EQ(drive.Drive(), "C");
    EXPECT_TRUE(drive.DiskInDrive());
    EXPECT_FALSE(drive.FileSystem().empty());
    struct statvfs vs;
    ASSERT_EQ(statvfs("/", &vs), 0);
    // The total of the root file system in bytes, grouped: the digits must
    // be those of the 64-bit product.
    std::string digits;
    for (char c : drive.TotalSpace())
        if (isdigit(static_cast<unsigned char>(c))) digits += c;
    // Only digits are kept, so thousands separators do not matter; the product is formed in
    // uint64_t so large disks cannot wrap before the comparison.
    EXPECT_EQ(digits, std::to_string(uint64_t{vs.f_blocks} * vs.f_frsize));
    EXPECT_TRUE(drive.DriveFlags().Contains(CASE_SENSITIVE));

    drive.SetDrive("d:");  // two characters select C
    EXPECT_EQ(drive.Drive(), "C");
    // A letter with no mapping is still stored upper-cased, and every reading of it then reports
    // no drive.
    drive.SetDrive("q");  // no entry in the table
    EXPECT_EQ(drive.Drive(), "Q");
    EXPECT_EQ(drive.DriveType(), "NoDrive");
    EXPECT_FALSE(drive.DiskInDrive());
    EXPECT_EQ(drive.FileSystem(), "");

    // A drive on a RAM disk.
    struct stat st;
    // The RAM-disk checks run only where /dev/shm exists and is mounted as tmpfs; elsewhere this
    // part is skipped silently.
    if (stat("/dev/shm", &st) == 0) {
        TMountInfo m;
        if (FindMount("/dev/shm", m) && m.FileSystem == "tmpfs") {
            // Maps letter R to /dev/shm so the drive can be selected; the mapping is reset after
            // the checks so it does not outlive this test.
            ASSERT_TRUE(SetDriveRoot('R', "/dev/shm"));
            drive.SetDrive("r");
            EXPECT_EQ(drive.DriveType(), "RAM-Drive");
            EXPECT_EQ(drive.FileSystem(), "tmpfs");
            EXPECT_EQ(drive.BytesPerSector(), "512 Bytes");
            SetDriveRoot('R', "");
        }
    }
}
