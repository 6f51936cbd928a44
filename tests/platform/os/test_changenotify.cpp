// Change notifications: each filter against each kind of change, with and
// without sub-folders.  inotify queues an event before the call that caused
// it returns, so a wait of 0 ms after the change decides.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "ChangeNotify.h"
#include "TempDir.h"

using namespace vcl;
using corvane_test::TTempDir;

namespace {

// One-letter aliases for the seven filters, used both in the Fires masks and in the filter loop.
constexpr DWORD F = FILE_NOTIFY_CHANGE_FILE_NAME, D = FILE_NOTIFY_CHANGE_DIR_NAME,
                A = FILE_NOTIFY_CHANGE_ATTRIBUTES, S = FILE_NOTIFY_CHANGE_SIZE, W = FILE_NOTIFY_CHANGE_LAST_WRITE,
                C = FILE_NOTIFY_CHANGE_CREATION, X = FILE_NOTIFY_CHANGE_SECURITY;

// Name labels failures; Do makes one change inside the given folder; Fires is the mask of filters
// that must see it.
struct TAction {
    const char* Name;
    std::function<void(const std::string& Dir)> Do;
    DWORD Fires;  // the filters that see it
};

// An ASSERT inside this void helper returns only from the helper; the calling test goes on.
void Append(const std::string& P, const char* Text) {
    const int fd = open(P.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, Text, strlen(Text)), ssize_t(strlen(Text)));
    close(fd);
}

// Writes over "abc" in place, so the size stays 3 and only last-write is expected.
void Overwrite(const std::string& P) {
    const int fd = open(P.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "xyz", 3, 0), 3);  // the same three bytes' room: no size change
    close(fd);
}

const std::vector<TAction>& Actions() {
    static const std::vector<TAction> actions = {
        {"create file",
         [](const std::string& d) {
             // Creating the file and closing it at once gives a new name and a creation, but no
             // write.
             const int fd = open((d + "/new.txt").c_str(), O_CREAT | O_WRONLY, 0644);
             close(fd);
         },
         F | C},
        {"make folder", [](const std::string& d) { mkdir((d + "/newdir").c_str(), 0755); }, D | C},
        {"append", [](const std::string& d) { Append(d + "/f.txt", "more"); }, W | S},
        {"overwrite", [](const std::string& d) { Overwrite(d + "/f.txt"); }, W},
        {"chmod", [](const std::string& d) { chmod((d + "/f.txt").c_str(), 0444); }, A | X},
        {"set time",
         [](const std::string& d) {
             // Both the access time and the modification time are set, which counts as a
             // last-write change only.
             timespec t[2] = {{1000000000, 0}, {1000000000, 0}};
             utimensat(AT_FDCWD, (d + "/f.txt").c_str(), t, 0);
         },
         W},
        {"rename", [](const std::string& d) { rename((d + "/f.txt").c_str(), (d + "/g.txt").c_str()); }, F},
        {"delete", [](const std::string& d) { unlink((d + "/f.txt").c_str()); }, F},
        {"remove folder", [](const std::string& d) { rmdir((d + "/empty").c_str()); }, D},
    };
    return actions;
}

}  // namespace

// 9 actions × 7 filters × in or out of the sub-folder × subtree or not: 252 passes, each in a
// fresh folder.
TEST(ChangeNotify, EachFilterSeesItsChangesAndNoOthers) {
    for (const TAction& action : Actions()) {
        for (DWORD filter : {F, D, A, S, W, C, X}) {
            for (bool inSub : {false, true}) {
                for (bool subtree : {false, true}) {
                    TTempDir dir("watch");
                    // The same layout at the top and under sub/, so that each action can run in
                    // either place.
                    for (const std::string& sub : {std::string(""), std::string("sub/")}) {
                        dir.Write(sub + "f.txt", "abc");
                        dir.Make(sub + "empty");
                    }
                    // The watch starts after the layout is written, so the setup itself must not
                    // signal it; the next check proves that.
                    HANDLE h = FindFirstChangeNotification(dir.Path().c_str(), subtree, filter);
                    ASSERT_NE(h, INVALID_HANDLE_VALUE);
                    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
                    action.Do(inSub ? dir / "sub" : dir.Path());
                    // Example: append in sub with filter S and no subtree gives false, so the wait
                    // must time out.
                    const bool expected = (action.Fires & filter) && (!inSub || subtree);
                    EXPECT_EQ(WaitForSingleObject(h, 0), expected ? WAIT_OBJECT_0 : WAIT_TIMEOUT)
                        << action.Name << " filter " << filter << (inSub ? " in sub" : "")
                        << (subtree ? " subtree" : "");
                    // Re-arming consumes what is pending; with no new change, the next wait times
                    // out.
                    EXPECT_TRUE(FindNextChangeNotification(h));
                    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT) << "re-armed: " << action.Name;
                    EXPECT_TRUE(FindCloseChangeNotification(h));
                }
            }
        }
    }
}

TEST(ChangeNotify, OwnerChangesAreSecurityOnly) {
    if (geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
    TTempDir dir("watch");
    const std::string f = dir.Write("f.txt", "abc");
    // Raised before each chown, giving owners 2, 3 and 4, so every call changes the owner.
    uid_t owner = 1;
    for (auto [filter, fires] : {std::pair{X, true}, std::pair{A, false}, std::pair{W, false}}) {
        HANDLE h = FindFirstChangeNotification(dir.Path().c_str(), FALSE, filter);
        ++owner;
        ASSERT_EQ(chown(f.c_str(), owner, owner), 0);
        EXPECT_EQ(WaitForSingleObject(h, 0), fires ? WAIT_OBJECT_0 : WAIT_TIMEOUT) << filter;
        FindCloseChangeNotification(h);
    }
}

TEST(ChangeNotify, NewSubfoldersAreWatchedToo) {
    TTempDir dir("watch");
    // A subtree watch on file names only.
    HANDLE h = FindFirstChangeNotification(dir.Path().c_str(), TRUE, F);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    mkdir((dir / "a").c_str(), 0755);
    // A new folder alone matches only the folder-name filter.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);  // a folder is no file
    mkdir((dir / "a/b").c_str(), 0755);
    // A file two levels inside folders made after the watch began must still signal it.
    dir.Write("a/b/deep.txt", "x");
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    FindNextChangeNotification(h);
    // A folder moved in with files in it: its files are new here.
    TTempDir outside("watch-out");
    outside.Write("moved/inner.txt", "y");
    // Renamed in from outside the watched tree.
    ASSERT_EQ(rename((outside / "moved").c_str(), (dir / "moved").c_str()), 0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    FindNextChangeNotification(h);
    // Files later made inside the moved-in folder must signal as well.
    dir.Write("moved/later.txt", "z");
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    FindCloseChangeNotification(h);
}

TEST(ChangeNotify, BadArgumentsAndAVanishingFolder) {
    TTempDir dir("watch");
    // A missing folder, an empty filter and a value no filter uses are all refused.
    EXPECT_EQ(FindFirstChangeNotification((dir / "missing").c_str(), FALSE, F), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstChangeNotification(dir.Path().c_str(), FALSE, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstChangeNotification(dir.Path().c_str(), FALSE, 0x8000), INVALID_HANDLE_VALUE);
    const std::string gone = dir.Make("gone");
    HANDLE h = FindFirstChangeNotification(gone.c_str(), FALSE, F);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    rmdir(gone.c_str());
    // Once the watched folder is gone, the wait reports failure instead of timing out, and
    // re-arming fails.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_FALSE(FindNextChangeNotification(h));
    FindCloseChangeNotification(h);
    EXPECT_FALSE(FindNextChangeNotification(h));  // a closed handle stays dead
}
