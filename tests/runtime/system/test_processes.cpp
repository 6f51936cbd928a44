// TCvExecuteApp, TCvExitWindows, TCvSharedMem and TCvStringListComponent
// with real processes.  TCvExitWindows only ever reaches a recording
// session handler.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "CvExecuteApp.h"
#include "CvExitWindows.h"
#include "CvSharedMem.h"
#include "CvStringlistComponent.h"
#include "FileMapping.h"
#include "Filer.h"
#include "Forms.h"
#include "Processes.h"
#include "TempDir.h"
#include "Windows.h"

using namespace corvane;
using namespace vcl;
using corvane_test::TTempDir;

namespace {

// A script that writes its arguments, one per line, into args.txt beside it.
std::string ArgsScript(const TTempDir& Dir, const std::string& Name) {
    // The output path is built from dirname "$0", so args.txt lands beside the script even when
    // its folder name has a blank; "$@" in quotes keeps each argument whole.
    const std::string path = Dir.Write(Name, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n");
    chmod(path.c_str(), 0755);
    return path;
}

// pidfd_open gives a descriptor that becomes readable once the process ends; poll waits up to Ms
// milliseconds, so Ms of 0 only checks whether it has ended already.
bool EndsWithin(pid_t Pid, int Ms) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, Pid, 0));
    if (fd < 0) return true;  // gone and reaped already
    pollfd p{fd, POLLIN, 0};
    const bool ended = poll(&p, 1, Ms) == 1;
    close(fd);
    return ended;
}

}  // namespace

TEST(ExecuteApp, QuotedProgramsLongLinesAndWaiting) {
    TTempDir dir("exec");
    // The blank in the folder name makes the command line quote the program path.
    const std::string script = ArgsScript(dir, "my tools/run args.sh");  // blanks in the path
    TCvExecuteApp app(nullptr);
    app.SetAppName(script);
    const std::string longArg(5000, 'x');
    // The quoted "two words" must arrive as one argument, and the 5000-character argument checks
    // that long command lines are not cut.
    app.SetAppParam("one \"two words\" " + longArg);
    app.SetWait(true);
    std::vector<std::string> events;
    app.SetOnExecute([&](TObject* S) { events.push_back(S == &app ? "execute" : "?"); });
    app.SetOnClose([&](TObject* S) {
        events.push_back(S == &app ? "close" : "?");
        // Waited for: the program has written its file already.
        events.push_back(corvane_test::ReadAll(dir / "my tools/args.txt").substr(0, 14));
    });
    app.Execute();
    // OnExecute fires before the program runs and, with Wait set, OnClose fires only after it has
    // ended.
    EXPECT_EQ(events, (std::vector<std::string>{"execute", "close", "one\ntwo words\n"}));
    EXPECT_EQ(corvane_test::ReadAll(dir / "my tools/args.txt"), "one\ntwo words\n" + longArg + "\n");
    DWORD code = 1;
    GetExitCodeProcess(app.ProcessHandle(), &code);
    EXPECT_EQ(code, 0u);

    app.SetAppParam("");
    // With no parameters the command line is the quoted program followed by a single blank.
    EXPECT_EQ(app.CommandLine(), "\"" + script + "\" ");  // the program and one blank
}

TEST(ExecuteApp, FailuresAndTheNextOnClose) {
    TCvExecuteApp app(nullptr);
    app.ExitApp();  // nothing started: nothing to end (and this process lives on)
    // With no process started the handle stays INVALID_HANDLE_VALUE.
    EXPECT_EQ(app.ProcessHandle(), INVALID_HANDLE_VALUE);
    app.SetAppName("/no/such/program");
    int closes = 0;
    app.SetOnClose([&](TObject*) { ++closes; });
    try {
        app.Execute();
        FAIL() << "no exception";
    } catch (const ECvExecuteAppWinExec& e) {
        // A start that fails throws with the error number in its message, stores the same number
        // in LastError and does not call OnClose.
        EXPECT_EQ(e.Message(), "Error No.: 2 occured!");
    }
    EXPECT_EQ(app.LastError(), 2u);
    EXPECT_EQ(closes, 0);
    // A start after the failure reports its close, without waiting too.
    app.SetAppName("true");
    app.Execute();
    // OnClose is counted once even though Wait is off.
    EXPECT_EQ(closes, 1);
    // Waiting here keeps the started program from outliving the test.
    WaitForSingleObject(app.ProcessHandle(), INFINITE);
}

TEST(ExecuteApp, DestroyingEndsTheProgramAndShowTypesMap) {
    auto* app = new TCvExecuteApp(nullptr);
    app->SetAppName("sleep");
    app->SetAppParam("30");
    app->SetShowType(cvsa_SHOWMAXIMIZED);
    app->Execute();
    // ProcessShowCommand reads back the show command the process was started with.
    EXPECT_EQ(ProcessShowCommand(app->ProcessHandle()), SW_SHOWMAXIMIZED);
    const pid_t pid = static_cast<pid_t>(GetProcessId(app->ProcessHandle()));
    ASSERT_GT(pid, 0);
    // A zero timeout only checks that sleep is still running.
    EXPECT_FALSE(EndsWithin(pid, 0));
    // Deleting the component must end the program, which is then expected to exit within ten
    // seconds.
    delete app;
    EXPECT_TRUE(EndsWithin(pid, 10000));

    const std::pair<TCvShowType, int> shows[] = {{cvsa_HIDE, 0},          {cvsa_MINIMIZE, 6},
                                                 {cvsa_RESTORE, 9},       {cvsa_SHOW, 5},
                                                 {cvsa_SHOWMAXIMIZED, 3}, {cvsa_SHOWMINIMIZED, 2},
                                                 {cvsa_SHOWMINNOACTIVE, 7}, {cvsa_SHOWNA, 8},
                                                 {cvsa_SHOWNOACTIVATE, 4}, {cvsa_SHOWNORMAL, 1}};
    // ShowCommand maps each show type to its numeric SW_ value, checked pair by pair.
    for (const auto& [type, cmd] : shows) EXPECT_EQ(TCvExecuteApp::ShowCommand(type), cmd);
}

TEST(ExecuteApp, ChangeDirectoryToTheProgramsFolder) {
    TTempDir dir("exec");
    const std::string script = dir.Write("bin/where.sh", "#!/bin/sh\npwd > /dev/null\n");
    chmod(script.c_str(), 0755);
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    TCvExecuteApp app(nullptr);
    app.SetAppName(script);
    // With ChangeDirectory set, this process's own working directory moves to the program's
    // folder, as the getcwd below shows; it is restored afterwards.
    app.SetChangeDirectory(true);
    app.SetWait(true);
    app.Execute();
    char now[4096];
    ASSERT_TRUE(getcwd(now, sizeof now));
    EXPECT_EQ(std::string(now), dir / "bin");
    ASSERT_EQ(chdir(cwd), 0);
    app.SetAppName(dir / "gone/prog");
    // A program inside a missing folder makes the directory change fail, which surfaces as
    // EInOutError.
    EXPECT_THROW(app.Execute(), EInOutError);
}

TEST(ExitWindows, ModesAndTheQuestion) {
    std::vector<UINT> requests;
    // The handler records the flags and returns TRUE, so no real session ends; the returned
    // previous handler is restored below.
    TSessionHandler previous = SetSessionHandler([&](UINT Flags, DWORD) {
        requests.push_back(Flags);
        return TRUE;
    });
    TCvExitWindows bye(nullptr);
    EXPECT_EQ(bye.ConfirmText(), "Are you shure you want to exit Windows?");
    for (TCvExitMode m : {cveReboot, cveLogoff, cveShutDown, cvePowerOff}) {
        bye.SetExitmode(m);
        EXPECT_TRUE(bye.Execute());
    }
    EXPECT_EQ(requests, (std::vector<UINT>{EWX_REBOOT, EWX_LOGOFF, EWX_SHUTDOWN, EWX_POWEROFF}));

    bye.SetConfirmation(true);
    int answer = IDNO;
    std::vector<TMessageBoxRequest> asked;
    TScriptScope scope(nullptr, [&](const TMessageBoxRequest& R) {
        asked.push_back(R);
        return answer;
    });
    // With confirmation on, answering IDNO makes Execute return false without a request; IDYES
    // lets it through.
    EXPECT_FALSE(bye.Execute());
    answer = IDYES;
    EXPECT_TRUE(bye.Execute());
    SetSessionHandler(previous);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Text, "Are you shure you want to exit Windows?");
    EXPECT_EQ(asked[0].Caption, "Confirmation");
    // Five requests: four from the loop and one from the yes answer; the no answer sent none.
    EXPECT_EQ(requests.size(), 5u);
}

// The second process of the shared-memory test: this test program started
// again with CORVANE_SHM_CHILD set to the block's name.
TEST(SharedMemChild, WritesIntoTheBlock) {
    const char* name = std::getenv("CORVANE_SHM_CHILD");
    if (!name) GTEST_SKIP() << "runs only as the child of SharedMem.TwoProcessesShareTheBlock";
    TCvSharedMem shm(nullptr);
    shm.SetBlockSize(4096);
    shm.SetBlockName(name);
    // Exit codes 3 and 4 tell the parent which check failed; _Exit ends at once, so the parent
    // sees a nonzero code.
    if (!shm.BlockExists()) std::_Exit(3);
    char* p = static_cast<char*>(shm.BlockAddress());
    if (std::strcmp(p, "from the parent") != 0) std::_Exit(4);
    std::strcpy(p, "from the child");
}

TEST(SharedMem, TwoProcessesShareTheBlock) {
    // The pid keeps names unique between concurrent runs, while the blank and slash check that
    // such names map to a usable block.
    const std::string name = "Corvane Test/" + std::to_string(getpid());  // a blank and a slash
    TCvSharedMem shm(nullptr);
    shm.SetBlockSize(4096);
    shm.SetBlockName(name);
    ASSERT_NE(shm.BlockAddress(), nullptr);
    // BlockExists is false because this instance created the block rather than opening one.
    EXPECT_FALSE(shm.BlockExists());
    std::strcpy(static_cast<char*>(shm.BlockAddress()), "from the parent");

    // An environment block: NUL-terminated entries followed by one more NUL, giving the child only
    // these two variables.
    const std::string env = "CORVANE_SHM_CHILD=" + name + '\0' + "CORVANE_TEST_TMP=/tmp" + '\0' + '\0';
    // The filter makes the started copy of this program run only the child test.
    const std::string line = "/proc/self/exe --gtest_filter=SharedMemChild.WritesIntoTheBlock";
    char self[4096];
    // readlink does not terminate its result, so one byte is kept free for the terminator added
    // below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcess(self, line.c_str(), nullptr, nullptr, FALSE, 0, env.c_str(), nullptr, nullptr, &pi));
    // The parent waits for the child to end before reading, so the child's write is complete.
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);
    EXPECT_STREQ(static_cast<char*>(shm.BlockAddress()), "from the child");
}

TEST(SharedMem, SizesNamesAndRelease) {
    const std::string name = "sizes-" + std::to_string(getpid());
    TCvSharedMem a(nullptr);
    a.SetBlockSize(0);
    // The block is mapped only once both a name and a nonzero size are set, so setting the size
    // below maps it.
    a.SetBlockName(name);  // size 0: nothing mapped, nothing raised
    EXPECT_EQ(a.BlockAddress(), nullptr);
    a.SetBlockSize(100);
    ASSERT_NE(a.BlockAddress(), nullptr);
    // A second block of the same name asking for more than there is.
    TCvSharedMem b(nullptr);
    b.SetBlockSize(100000);
    try {
        // A second block asking for 100000 bytes under a name already holding 100 throws, and no
        // address is left behind.
        b.SetBlockName(name);
        FAIL() << "a larger block was handed out";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Filemapping open error");
    }
    EXPECT_EQ(b.BlockAddress(), nullptr);
    // Shrinking to 50 bytes opens the existing block, so BlockExists is true and a write through
    // one shows through the other.
    b.SetBlockSize(50);  // fits: shares the block
    EXPECT_TRUE(b.BlockExists());
    static_cast<char*>(a.BlockAddress())[10] = 'z';
    EXPECT_EQ(static_cast<char*>(b.BlockAddress())[10], 'z');
    a.Dealloc();
    b.Dealloc();
    // Nobody holds it: the name is gone.
    EXPECT_EQ(access(("/dev/shm/" + FileMappingObjectName(name)).c_str(), F_OK), -1);
    // A negative size throws.
    EXPECT_THROW(a.SetBlockSize(-1), Exception);
}

TEST(StringListComponent, SortedItemsAndStreaming) {
    TCvStringListComponent list(nullptr);
    list.SetSorted(true);
    list.Items()->Add("pear");
    list.Items()->Add("apple");
    list.Items()->Add("fig");
    EXPECT_EQ(list.Items()->Strings(0), "apple");
    EXPECT_EQ(list.Items()->Strings(2), "pear");
    // With dupIgnore set, adding an existing string is dropped, so the count stays at 3.
    list.SetDuplicates(dupIgnore);
    list.Items()->Add("fig");
    EXPECT_EQ(list.Items()->Count(), 3);
    // The class is registered so the streaming reader can resolve TCvStringListComponent by name.
    RegisterClass(TCvStringListComponent::StaticClass());
    TCvStringListComponent copy(nullptr);
    // A round trip through the text form must keep Sorted and the item text.
    StringToComponent(ComponentToString(&list), &copy);
    EXPECT_TRUE(copy.Sorted());
    EXPECT_EQ(copy.Items()->Text(), list.Items()->Text());
}
