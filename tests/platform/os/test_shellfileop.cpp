// SHFileOperation on real files: copy, move, rename and delete with the
// flags, collisions and their questions, read-only targets, failures part
// way (a full disk), cancelling, and the trash.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ShellFileOp.h"
#include "TempDir.h"
#include "Trash.h"

using namespace vcl;
using corvane_test::ReadAll;
using corvane_test::TTempDir;
namespace fs = std::filesystem;

namespace {

// Builds a double-NUL-terminated name list: each name is followed by one '\0' and one more '\0'
// closes the list, so {"a", "b"} gives "a\0b\0\0". The std::string keeps the embedded zeros, and
// c_str() adds its own terminator after them.
std::string List(std::initializer_list<std::string> Names) {
    std::string r;
    for (const std::string& n : Names) r += n + '\0';
    return r + '\0';
}

// Records the questions and answers them from a queue (then with Default).
struct TRecordingUI {
    // Every question passed to Ask, in the order it was asked.
    std::vector<TShellQuestion> Questions;
    // Consumed front first, one per question; once the queue is empty every further question gets
    // Default.
    std::vector<TShellAnswer> Answers;
    TShellAnswer Default = TShellAnswer::Yes;
    // Every progress report, in order; the tests read the first and last entries and count them.
    std::vector<TShellProgress> Progress;
    std::vector<std::string> Errors;
    // -1 never cancels; a value N makes the Nth report return false. With 3, reports 1 and 2
    // return true and report 3 returns false, since 3 < 3 fails.
    int CancelAtProgress = -1;

    // Installs the three callbacks as the process-wide shell UI and keeps the one it replaced. The
    // destructor puts that one back, so a TRecordingUI is active exactly for its own scope.
    TRecordingUI() {
        TShellOperationUI ui;
        // Captures this, so the callbacks must not outlive the object; the destructor's restore
        // takes care of that.
        ui.Ask = [this](const TShellQuestion& Q) {
            Questions.push_back(Q);
            if (Answers.empty()) return Default;
            const TShellAnswer a = Answers.front();
            Answers.erase(Answers.begin());
            return a;
        };
        ui.Progress = [this](const TShellProgress& P) {
            Progress.push_back(P);
            // A false return cancels the operation, as ProgressAndCancel checks through
            // ERROR_CANCELLED.
            return CancelAtProgress < 0 || int(Progress.size()) < CancelAtProgress;
        };
        // Only the message text is kept; the first and last arguments are ignored.
        ui.Error = [this](const std::string&, const std::string& Text, void*) { Errors.push_back(Text); };
        FPrevious = SetShellOperationUI(ui);
    }
    ~TRecordingUI() { SetShellOperationUI(FPrevious); }

private:
    // The UI that was installed before this one, put back by the destructor.
    TShellOperationUI FPrevious;
};

// Fills one SHFILEOPSTRUCT and runs it. pFrom and pTo point into From and To, which outlive the
// call. An empty To becomes a null pTo, as the delete tests need. Out receives a copy of the
// struct after the call so a test can read fAnyOperationsAborted.
int Op(UINT Func, const std::string& From, const std::string& To, WORD Flags, SHFILEOPSTRUCT* Out = nullptr) {
    SHFILEOPSTRUCT op;
    op.wFunc = Func;
    op.pFrom = From.c_str();
    op.pTo = To.empty() ? nullptr : To.c_str();
    op.fFlags = Flags;
    const int rc = SHFileOperation(&op);
    if (Out) *Out = op;
    return rc;
}

// Files left behind by an interrupted copy.
int TemporaryFiles(const std::string& Dir) {
    // Walks Dir recursively and counts every entry whose file name contains ".corvane-". The tests
    // expect zero after both finished and failed copies.
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(Dir))
        if (e.path().filename().string().find(".corvane-") != std::string::npos) ++n;
    return n;
}

// A small tmpfs mounted for one test, unmounted however the test ends.
struct TSmallVolume {
    // Mounts a tmpfs with the given size option, such as "size=64k". Mounted stays false when the
    // mount fails, for example without the privilege to mount, and the tests that use it then
    // skip.
    explicit TSmallVolume(const std::string& At, const char* Size) : Path(At) {
        Mounted = mount("tmpfs", At.c_str(), "tmpfs", 0, Size) == 0;
    }
    ~TSmallVolume() {
        // A detaching unmount, so the volume goes away even if something below it is still open.
        if (Mounted) umount2(Path.c_str(), MNT_DETACH);
    }
    std::string Path;
    bool Mounted = false;
};

}  // namespace

TEST(ShellFileOp, CopiesFilesAndFoldersWithWildcards) {
    TTempDir dir("shell");
    dir.Write("src/a.txt", "A");
    dir.Write("src/b.txt", "B");
    dir.Write("src/c.log", "C");
    dir.Write("src/sub/d.txt", "D");
    // Mode 0640 on b.txt is checked on the copy below: owner read/write and group read must come
    // through.
    chmod((dir / "src/b.txt").c_str(), 0640);
    TRecordingUI ui;
    // Into a folder that does not exist: made after the question.
    EXPECT_EQ(Op(FO_COPY, List({dir / "src/*.txt"}), List({dir / "out"}), 0), 0);
    // Exactly one question: the make-folder question for "out", asked because FOF_NOCONFIRMMKDIR
    // is not set.
    ASSERT_EQ(ui.Questions.size(), 1u);
    EXPECT_EQ(ui.Questions[0].Kind, TShellQuestionKind::MakeFolder);
    EXPECT_EQ(ReadAll(dir / "out/a.txt"), "A");
    EXPECT_EQ(ReadAll(dir / "out/b.txt"), "B");
    // c.log does not match "*.txt".
    EXPECT_FALSE(fs::exists(dir / "out/c.log"));
    EXPECT_EQ(fs::status(dir / "out/b.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // "*" takes folders too unless FOF_FILESONLY.
    EXPECT_EQ(Op(FO_COPY, List({dir / "src/*"}), List({dir / "all"}), FOF_NOCONFIRMMKDIR | FOF_FILESONLY), 0);
    EXPECT_FALSE(fs::exists(dir / "all/sub"));
    EXPECT_EQ(Op(FO_COPY, List({dir / "src/*"}), List({dir / "all2"}), FOF_NOCONFIRMMKDIR), 0);
    // Without FOF_FILESONLY the sub-folder is copied with its contents.
    EXPECT_EQ(ReadAll(dir / "all2/sub/d.txt"), "D");
    // One source to a new name, with missing folders on the way.
    EXPECT_EQ(Op(FO_COPY, List({dir / "src"}), List({dir / "deep/er/copy"}), FOF_NOCONFIRMMKDIR), 0);
    EXPECT_EQ(ReadAll(dir / "deep/er/copy/sub/d.txt"), "D");
    // Several destinations.
    EXPECT_EQ(Op(FO_COPY, List({dir / "src/a.txt", dir / "src/c.log"}), List({dir / "x1", dir / "x2"}),
                  FOF_MULTIDESTFILES),
              0);
    EXPECT_EQ(ReadAll(dir / "x1"), "A");
    EXPECT_EQ(ReadAll(dir / "x2"), "C");
    EXPECT_EQ(ReadAll(dir / "src/a.txt"), "A");  // sources stay
    // No temporary copy files are left anywhere under the test folder.
    EXPECT_EQ(TemporaryFiles(dir.Path()), 0);
    EXPECT_TRUE(ui.Errors.empty());
}

TEST(ShellFileOp, CollisionsAskRenameOrReplace) {
    TTempDir dir("shell");
    dir.Write("src/a.txt", "new A");
    dir.Write("src/b.txt", "new B");
    dir.Write("dst/a.txt", "old A");
    dir.Write("dst/b.txt", "old B");
    // The read-only target makes the second question a ReplaceReadOnlyFile rather than a
    // ReplaceFile.
    chmod((dir / "dst/b.txt").c_str(), 0444);
    {
        TRecordingUI ui;
        // Answers are used in question order: No for a.txt, then Yes for the read-only b.txt.
        ui.Answers = {TShellAnswer::No, TShellAnswer::Yes};
        EXPECT_EQ(Op(FO_COPY, List({dir / "src/a.txt", dir / "src/b.txt"}), List({dir / "dst"}), 0), 0);
        ASSERT_EQ(ui.Questions.size(), 2u);
        EXPECT_EQ(ui.Questions[0].Kind, TShellQuestionKind::ReplaceFile);
        // Multiple is set because the operation has more than one source.
        EXPECT_TRUE(ui.Questions[0].Multiple);
        EXPECT_EQ(ui.Questions[1].Kind, TShellQuestionKind::ReplaceReadOnlyFile);
        EXPECT_EQ(ReadAll(dir / "dst/a.txt"), "old A");  // No: kept
        EXPECT_EQ(ReadAll(dir / "dst/b.txt"), "new B");  // Yes: replaced
    }
    {
        TRecordingUI ui;
        // No answers are queued, so the replace question gets Cancel. The call returns
        // ERROR_CANCELLED, sets fAnyOperationsAborted and leaves the target as it was.
        ui.Default = TShellAnswer::Cancel;
        SHFILEOPSTRUCT op;
        EXPECT_EQ(Op(FO_COPY, List({dir / "src/a.txt"}), List({dir / "dst"}), 0, &op), int(ERROR_CANCELLED));
        EXPECT_TRUE(op.fAnyOperationsAborted);
        EXPECT_EQ(ReadAll(dir / "dst/a.txt"), "old A");
    }
    // Rename on collision, also a copy onto itself.
    EXPECT_EQ(Op(FO_COPY, List({dir / "src/a.txt"}), List({dir / "dst"}), FOF_RENAMEONCOLLISION), 0);
    EXPECT_EQ(Op(FO_COPY, List({dir / "src/a.txt"}), List({dir / "dst"}), FOF_RENAMEONCOLLISION), 0);
    EXPECT_EQ(ReadAll(dir / "dst/a (copy).txt"), "new A");
    EXPECT_EQ(ReadAll(dir / "dst/a (copy 2).txt"), "new A");
    // A copy onto itself with FOF_RENAMEONCOLLISION puts a renamed copy next to the source.
    EXPECT_EQ(Op(FO_COPY, List({dir / "src/a.txt"}), List({dir / "src"}), FOF_RENAMEONCOLLISION), 0);
    EXPECT_EQ(ReadAll(dir / "src/a (copy).txt"), "new A");
    // Without the rename flag, a copy onto itself fails with DE_SAMEFILE even though no question
    // would be asked.
    EXPECT_EQ(Op(FO_COPY, List({dir / "src/a.txt"}), List({dir / "src"}), FOF_NOCONFIRMATION), DE_SAMEFILE);
    // Without any user interface every question is answered No: skipped.
    const TShellOperationUI forms = SetShellOperationUI({});
    EXPECT_EQ(Op(FO_COPY, List({dir / "src/a.txt"}), List({dir / "dst"}), 0), 0);
    SetShellOperationUI(forms);
    EXPECT_EQ(ReadAll(dir / "dst/a.txt"), "old A");
    // FOF_NOCONFIRMATION replaces the existing target without any question.
    EXPECT_EQ(Op(FO_COPY, List({dir / "src/a.txt"}), List({dir / "dst"}), FOF_NOCONFIRMATION), 0);
    EXPECT_EQ(ReadAll(dir / "dst/a.txt"), "new A");
}

TEST(ShellFileOp, MovesRenamesAndFoldersIntoThemselves) {
    TTempDir dir("shell");
    dir.Write("src/sub/d.txt", "D");
    dir.Write("src/e.txt", "E");
    dir.Make("dst");
    // Moving a folder into an existing folder keeps its name, dst/sub, and removes the source.
    EXPECT_EQ(Op(FO_MOVE, List({dir / "src/sub"}), List({dir / "dst"}), 0), 0);
    EXPECT_EQ(ReadAll(dir / "dst/sub/d.txt"), "D");
    EXPECT_FALSE(fs::exists(dir / "src/sub"));
    // The FO_RENAME target is a bare name, taken in the source's folder: src/e.txt becomes
    // src/f.txt.
    EXPECT_EQ(Op(FO_RENAME, List({dir / "src/e.txt"}), List({"f.txt"}), 0), 0);
    EXPECT_EQ(ReadAll(dir / "src/f.txt"), "E");
    dir.Write("src/g.txt", "G");
    // A rename onto an existing name fails with ERROR_ALREADY_EXISTS even with FOF_NOCONFIRMATION,
    // and f.txt keeps its contents.
    EXPECT_EQ(Op(FO_RENAME, List({dir / "src/g.txt"}), List({"f.txt"}), FOF_NOCONFIRMATION),
              int(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadAll(dir / "src/f.txt"), "E");
    // Copying a folder into its own sub-folder is refused with DE_DESTSUBTREE.
    EXPECT_EQ(Op(FO_COPY, List({dir / "dst"}), List({dir / "dst/sub"}), FOF_NOCONFIRMATION), DE_DESTSUBTREE);
    // The missing source comes first in the list. The whole move fails before anything is done,
    // and ShellLastFailure names that source.
    EXPECT_EQ(Op(FO_MOVE, List({dir / "missing.txt", dir / "src/f.txt"}), List({dir / "dst"}), 0),
              int(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ReadAll(dir / "src/f.txt"), "E");  // nothing done when a source is missing
    EXPECT_EQ(ShellLastFailure().Path, dir / "missing.txt");
    // Merging a folder into one of the same name.
    dir.Write("m1/same/x.txt", "1");
    dir.Write("m2/same/y.txt", "2");
    // The existing m2/same is merged with the moved folder: both x.txt and y.txt end up in it, and
    // m1/same is gone.
    EXPECT_EQ(Op(FO_MOVE, List({dir / "m1/same"}), List({dir / "m2"}), FOF_NOCONFIRMATION), 0);
    EXPECT_EQ(ReadAll(dir / "m2/same/x.txt"), "1");
    EXPECT_EQ(ReadAll(dir / "m2/same/y.txt"), "2");
    EXPECT_FALSE(fs::exists(dir / "m1/same"));
}

TEST(ShellFileOp, AFailurePartWayLeavesEveryFileWholeOrUntouched) {
    TTempDir dir("shell");
    dir.Write("src/1.bin", std::string(3000, '1'));
    dir.Write("src/2.bin", std::string(3000, '2'));
    dir.Write("src/3.bin", std::string(3000, '3'));
    dir.Write("dst/2.bin", "old two");
    // The second file's write fails as on a full disk.
    SetShellWriteFaultHook([](const std::string& Target, uint64_t) { return Target.ends_with("2.bin") ? ENOSPC : 0; });
    TRecordingUI ui;
    const int rc = Op(FO_COPY, List({dir / "src/*.bin"}), List({dir / "dst"}), FOF_NOCONFIRMATION);
    // Cleared at once, before any ASSERT can leave the test, so no later test sees the fault.
    SetShellWriteFaultHook(nullptr);
    // The injected ENOSPC is reported as ERROR_DISK_FULL, with the failing target as the failure's
    // path and its name in the message.
    EXPECT_EQ(rc, int(ERROR_DISK_FULL));
    EXPECT_EQ(ShellLastFailure().Path, dir / "dst/2.bin");
    EXPECT_NE(ShellLastFailure().Message.find("2.bin"), std::string::npos);
    // One error report only, since FOF_NOERRORUI is not set and the operation stops at its first
    // failure.
    ASSERT_EQ(ui.Errors.size(), 1u);
    ASSERT_FALSE(ui.Progress.empty());
    EXPECT_TRUE(ui.Progress.back().Finished);  // the progress window goes with the failure
    // 1.bin was copied fully before the fault, 2.bin kept its old contents, and 3.bin was never
    // started, so the copy stops at the failure.
    EXPECT_EQ(ReadAll(dir / "dst/1.bin"), std::string(3000, '1'));  // completed
    EXPECT_EQ(ReadAll(dir / "dst/2.bin"), "old two");                // untouched
    EXPECT_FALSE(fs::exists(dir / "dst/3.bin"));                     // not begun
    EXPECT_EQ(TemporaryFiles(dir.Path()), 0);
}

TEST(ShellFileOp, AFullTmpfs) {
    TTempDir dir("shell");
    // A 64 KiB tmpfs: tiny.txt fits and the 200000-byte file cannot.
    const std::string small = dir.Make("small");
    TSmallVolume volume(small, "size=64k");
    if (!volume.Mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
    dir.Write("big.bin", std::string(200000, 'b'));
    dir.Write("tiny.txt", "t");
    // This is a real ENOSPC from the file system rather than the hook. FOF_NOERRORUI keeps the
    // error out of the UI, and no TRecordingUI is installed here.
    const int rc = Op(FO_COPY, List({dir / "tiny.txt", dir / "big.bin"}), List({small}),
                       FOF_NOCONFIRMATION | FOF_NOERRORUI);
    EXPECT_EQ(rc, int(ERROR_DISK_FULL));
    EXPECT_EQ(ReadAll(small + "/tiny.txt"), "t");
    // The partly written big.bin is removed, and no temporary file is left on the volume.
    EXPECT_FALSE(fs::exists(small + "/big.bin"));
    EXPECT_EQ(TemporaryFiles(small), 0);
}

TEST(ShellFileOp, DeleteAsksAndReadOnlyFoldersFail) {
    TTempDir dir("shell");
    dir.Write("a.txt", "a");
    dir.Write("tree/x/y.txt", "y");
    {
        TRecordingUI ui;
        // The single delete confirmation is answered No, so the call returns ERROR_CANCELLED and
        // nothing is deleted.
        ui.Default = TShellAnswer::No;
        SHFILEOPSTRUCT op;
        EXPECT_EQ(Op(FO_DELETE, List({dir / "a.txt", dir / "tree"}), "", 0, &op), int(ERROR_CANCELLED));
        ASSERT_EQ(ui.Questions.size(), 1u);
        // One question covers both items, and its text gives their count.
        EXPECT_EQ(ui.Questions[0].Text, "Are you sure you want to delete these 2 items?");
        EXPECT_TRUE(fs::exists(dir / "a.txt"));
    }
    EXPECT_EQ(Op(FO_DELETE, List({dir / "a.txt", dir / "tree"}), "", FOF_NOCONFIRMATION), 0);
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_FALSE(fs::exists(dir / "tree"));
    // Root ignores folder permissions, so the access-denied case is run only for other users.
    if (geteuid() != 0) {
        dir.Write("locked/f.txt", "f");
        // A folder of mode 0555 allows no removal of its entries, so deleting f.txt inside it
        // fails with ERROR_ACCESS_DENIED.
        chmod((dir / "locked").c_str(), 0555);
        EXPECT_EQ(Op(FO_DELETE, List({dir / "locked/f.txt"}), "", FOF_NOCONFIRMATION | FOF_NOERRORUI),
                  int(ERROR_ACCESS_DENIED));
    }
}

TEST(ShellFileOp, ProgressAndCancel) {
    TTempDir dir("shell");
    for (int i = 0; i < 5; ++i) dir.Write("src/f" + std::to_string(i), std::string(100, 'x'));
    {
        TRecordingUI ui;
        EXPECT_EQ(Op(FO_COPY, List({dir / "src/*"}), List({dir / "a"}), FOF_NOCONFIRMMKDIR), 0);
        // At least six reports: the start plus one for each of the five files.
        ASSERT_GE(ui.Progress.size(), 6u);
        EXPECT_EQ(ui.Progress.front().Title, "Copying...");
        EXPECT_EQ(ui.Progress.front().TotalItems, 5u);
        // Five files of 100 bytes give a total of 500 bytes.
        EXPECT_EQ(ui.Progress.front().TotalBytes, 500u);
        // Report 1 is the first file's, and its action text names f0.
        EXPECT_NE(ui.Progress[1].Action.find("f0"), std::string::npos);
        EXPECT_TRUE(ui.Progress.back().Finished);
        EXPECT_EQ(ui.Progress.back().DoneBytes, 500u);
    }
    {
        TRecordingUI ui;
        // The third report returns false, so only f0 is copied before the cancel.
        ui.CancelAtProgress = 3;  // the start, the first file, then cancel at the second
        SHFILEOPSTRUCT op;
        EXPECT_EQ(Op(FO_COPY, List({dir / "src/*"}), List({dir / "b"}), FOF_NOCONFIRMMKDIR | FOF_SIMPLEPROGRESS, &op),
                  int(ERROR_CANCELLED));
        EXPECT_TRUE(op.fAnyOperationsAborted);
        EXPECT_TRUE(ui.Progress[1].Action.empty());  // simple progress: no names
        EXPECT_TRUE(fs::exists(dir / "b/f0"));
        EXPECT_FALSE(fs::exists(dir / "b/f1"));
    }
    {
        TRecordingUI ui;
        // FOF_SILENT suppresses progress reports entirely.
        EXPECT_EQ(Op(FO_COPY, List({dir / "src/f0"}), List({dir / "c"}), FOF_SILENT | FOF_NOCONFIRMMKDIR), 0);
        EXPECT_TRUE(ui.Progress.empty());
    }
}

TEST(ShellFileOp, DeleteWithUndoGoesToTheTrash) {
    TTempDir dir("shell");
    const std::string data = dir.Make("data");
    // XDG_DATA_HOME is pointed into the test folder, so the home trash is data/Trash, as
    // HomeTrashDir confirms below.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    dir.Write("docs/my notes.txt", "1");
    dir.Write("docs/folder/inner.txt", "2");
    // With FOF_ALLOWUNDO a delete moves the items into the trash's files folder instead of
    // removing them; folders go in whole.
    EXPECT_EQ(Op(FO_DELETE, List({dir / "docs/my notes.txt", dir / "docs/folder"}), "",
                  FOF_ALLOWUNDO | FOF_NOCONFIRMATION),
              0);
    const std::string trash = data + "/Trash";
    EXPECT_EQ(HomeTrashDir(), trash);
    EXPECT_EQ(ReadAll(trash + "/files/my notes.txt"), "1");
    EXPECT_EQ(ReadAll(trash + "/files/folder/inner.txt"), "2");
    // The info file is named after the trashed name plus ".trashinfo". It starts with the header
    // and a Path line encoded by TrashPathEncode, which writes the space as %20.
    const std::string info = ReadAll(trash + "/info/my notes.txt.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + TrashPathEncode(dir / "docs/my notes.txt") + "\nDeletionDate=", 0), 0u)
        << info;
    EXPECT_NE(info.find("my%20notes.txt"), std::string::npos);
    // DeletionDate=YYYY-MM-DDThh:mm:ss
    const size_t d = info.find("DeletionDate=") + 13;
    EXPECT_EQ(info.size() - d, 20u);
    EXPECT_EQ(info[d + 10], 'T');
    // The same name again: numbered.
    dir.Write("docs/my notes.txt", "3");
    EXPECT_EQ(Op(FO_DELETE, List({dir / "docs/my notes.txt"}), "", FOF_ALLOWUNDO | FOF_NOCONFIRMATION), 0);
    // A second item with a name already in the trash gets a number before its extension, "my
    // notes.2.txt", and a matching info file.
    EXPECT_EQ(ReadAll(trash + "/files/my notes.2.txt"), "3");
    EXPECT_TRUE(fs::exists(trash + "/info/my notes.2.txt.trashinfo"));
    unsetenv("XDG_DATA_HOME");
}

TEST(ShellFileOp, AVolumesOwnTrash) {
    TTempDir dir("shell");
    const std::string data = dir.Make("data");
    const std::string volume = dir.Make("volume");
    // A separate 1 MiB tmpfs, so a file on it is trashed on that volume and not in the home trash.
    TSmallVolume mounted(volume, "size=1m");
    if (!mounted.Mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    std::string trashDir, top;
    dir.Write("volume/sub/v.txt", "v");
    // TrashDirFor gives the trash folder and the volume's top folder (its mount point) for a path
    // on the volume.
    ASSERT_TRUE(TrashDirFor(volume + "/sub/v.txt", trashDir, top));
    EXPECT_EQ(top, volume);
    // With no .Trash folder on the volume, the per-user "$top/.Trash-<uid>" is used.
    EXPECT_EQ(trashDir, volume + "/.Trash-" + std::to_string(getuid()));
    std::string name;
    // The second argument receives the name the file got in the trash; it is not checked here.
    ASSERT_TRUE(MoveToTrash(volume + "/sub/v.txt", &name));
    EXPECT_EQ(ReadAll(trashDir + "/files/v.txt"), "v");
    // Relative to the volume's top folder.
    EXPECT_NE(ReadAll(trashDir + "/info/v.txt.trashinfo").find("\nPath=sub/v.txt\n"), std::string::npos);
    // An administrator's .Trash with the sticky bit is used first.
    mkdir((volume + "/.Trash").c_str(), 01777);
    dir.Write("volume/w.txt", "w");
    ASSERT_TRUE(TrashDirFor(volume + "/w.txt", trashDir, top));
    EXPECT_EQ(trashDir, volume + "/.Trash/" + std::to_string(getuid()));
    unsetenv("XDG_DATA_HOME");
}
