// Processes: command lines, exit codes, ending, numbers reused, and the
// session handler.  No test ever reaches the real session: the handler is
// always a recording one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "Processes.h"
#include "TempDir.h"

using namespace vcl;
using corvane_test::TTempDir;

namespace {

HANDLE Start(const std::string& CommandLine, DWORD* Pid = nullptr) {
    PROCESS_INFORMATION pi;
    STARTUPINFO si;
    if (!CreateProcess(nullptr, CommandLine.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return nullptr;
    if (Pid) *Pid = pi.dwProcessId;
    return pi.hProcess;
}

DWORD ExitCode(HANDLE H) {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(H, &code));
    return code;
}

}  // namespace

TEST(Processes, CommandLinesSplitAsTheClassicSystemDoes) {
    struct TCase {
        const char* Line;
        std::vector<std::string> Args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\x.exe\" -v", {"C:\\Program Files\\x.exe", "-v"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},      // 3 backslashes + quote: one backslash, a quote
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},   // 2 backslashes + quote: one backslash, quoting
        {"p a\\b\\c", {"p", "a\\b\\c"}},      // backslashes without a quote are literal
        {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
        {"  p\t\t x  ", {"p", "x"}},
        {"", {}},
    };
    for (const TCase& c : cases) EXPECT_EQ(CommandLineToArgv(c.Line), c.Args) << c.Line;
    for (const std::string& a : {std::string("plain"), std::string("two words"), std::string("q\"uote"),
                                 std::string("trail\\"), std::string("a\\\"b"), std::string("")})
        EXPECT_EQ(CommandLineToArgv("p " + QuoteArgument(a)), (std::vector<std::string>{"p", a})) << a;
}

TEST(Processes, ExitCodesAndEndedProcesses) {
    HANDLE h = Start("sh -c \"exit 7\"");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCode(h), 7u);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_FALSE(TerminateProcess(h, 1));                 // it has ended already
    CloseHandle(h);

    h = Start("sleep 30");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    EXPECT_EQ(ExitCode(h), STILL_ACTIVE);
    EXPECT_TRUE(TerminateProcess(h, 42));
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCode(h), 42u);
    CloseHandle(h);
    EXPECT_FALSE(GetExitCodeProcess(h, nullptr));
}

TEST(Processes, AHandleNeverReachesAnotherProcess) {
    // The first child is reaped behind its handle's back, so its number is
    // free for the system to give out again; the handle must not end
    // whatever runs under that number now.
    DWORD pidA = 0;
    HANDLE a = Start("true", &pidA);
    ASSERT_NE(a, nullptr);
    int status;
    ASSERT_EQ(waitpid(static_cast<pid_t>(pidA), &status, 0), static_cast<pid_t>(pidA));
    HANDLE b = Start("sleep 30");
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(TerminateProcess(a, 9));
    EXPECT_EQ(WaitForSingleObject(a, 1000), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCode(b), STILL_ACTIVE);
    // Pseudo and dead handles end nothing.
    for (HANDLE h : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) EXPECT_FALSE(TerminateProcess(h, 0));
    EXPECT_EQ(ExitCode(b), STILL_ACTIVE);
    TerminateProcess(b, 0);
    WaitForSingleObject(b, 10000);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(Processes, StartFailuresAndWorkingFolders) {
    TTempDir dir("proc");
    PROCESS_INFORMATION pi;
    EXPECT_FALSE(CreateProcess(nullptr, "no-such-program-here x", nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    const std::string text = dir.Write("text.txt", "not a program");
    EXPECT_FALSE(CreateProcess(text.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(CreateProcess(nullptr, "true", nullptr, nullptr, FALSE, 0, nullptr, (dir / "none").c_str(), nullptr, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));

    // The working folder and the environment reach the child.
    const std::string env = std::string("GREETING=hallo welt") + '\0' + '\0';
    const std::string line = "sh -c \"pwd > out.txt; echo $GREETING >> out.txt\"";
    STARTUPINFO si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = 3;
    ASSERT_TRUE(CreateProcess(nullptr, line.c_str(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, env.c_str(),
                              dir.Path().c_str(), &si, &pi));
    EXPECT_EQ(ProcessShowCommand(pi.hProcess), 3);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(corvane_test::ReadAll(dir / "out.txt"), dir.Path() + "\nhallo welt\n");
}

TEST(Processes, ClosingAHandleEndsAWaitOnIt) {
    DWORD pid = 0;
    HANDLE h = Start("sleep 30", &pid);
    ASSERT_NE(h, nullptr);
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForSingleObject(h, INFINITE); });
    usleep(50000);  // let it wait; the result is the same if it has not begun yet
    CloseHandle(h);
    waiter.join();
    EXPECT_EQ(result, WAIT_FAILED);
    kill(static_cast<pid_t>(pid), SIGKILL);  // not reaped yet: still this child
}

TEST(Processes, TheSessionHandlerGetsTheRequest) {
    std::vector<UINT> requests;
    TSessionHandler previous = SetSessionHandler([&](UINT Flags, DWORD) {
        requests.push_back(Flags);
        return TRUE;
    });
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_TRUE(ExitWindowsEx(EWX_POWEROFF | EWX_FORCE, 0));
    SetSessionHandler(previous);
    EXPECT_EQ(requests, (std::vector<UINT>{EWX_REBOOT, EWX_POWEROFF | EWX_FORCE}));
    // What the default handler would run (never run here).
    EXPECT_EQ(DefaultSessionCommand(EWX_REBOOT), (std::vector<std::string>{"systemctl", "reboot"}));
    EXPECT_EQ(DefaultSessionCommand(EWX_POWEROFF), (std::vector<std::string>{"systemctl", "poweroff"}));
    EXPECT_EQ(DefaultSessionCommand(EWX_SHUTDOWN), (std::vector<std::string>{"systemctl", "halt"}));
    EXPECT_EQ(DefaultSessionCommand(EWX_LOGOFF).at(0), "loginctl");
}
