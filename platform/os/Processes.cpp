/*
 * Starts programs with posix_spawn and tracks each one as a TProcess kernel object that holds the
 * child's pid, a pidfd and a cancel eventfd. Waiting, exit codes and termination all go through
 * TryReap, which reaps the child once and keeps its status. A handle dropped before its child ends
 * puts the pid on an orphan list, which the next CreateProcess polls. CommandLineToArgv and
 * QuoteArgument convert between classic command lines and argument vectors, and ExitWindowsEx
 * passes requests to a replaceable session handler whose default runs an external command.
 */
#include "Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "FileApi.h"
#include "OsInternal.h"

// The caller's environment, passed to the child when no Environment block is given.
extern char** environ;

namespace vcl {

namespace {

// Raw system calls with no libc wrappers; each returns -1 with errno set on failure.
int PidfdOpen(pid_t Pid) { return static_cast<int>(syscall(SYS_pidfd_open, Pid, 0)); }
int PidfdSendSignal(int Fd, int Sig) { return static_cast<int>(syscall(SYS_pidfd_send_signal, Fd, Sig, nullptr, 0)); }

// Children whose handles were closed while they ran: reaped when they end,
// so that none stays a zombie.
std::mutex gOrphanLock;
// Guarded by gOrphanLock; each entry is a pid still to be waited for.
std::vector<pid_t> gOrphans;

// Polls each orphan without blocking. An entry is dropped once it is reaped, or when waitpid
// reports ECHILD because the pid is no longer a child.
void ReapOrphans() {
    std::lock_guard lock(gOrphanLock);
    std::erase_if(gOrphans, [](pid_t p) {
        int status;
        const pid_t r = waitpid(p, &status, WNOHANG);
        return r == p || (r < 0 && errno == ECHILD);
    });
}

// Pid, Pidfd and Show are fixed at creation, while Reaped, ExitCode and TerminateCode change under
// Lock. Cancel is an eventfd that Close signals to end a Wait in progress.
class TProcess : public os::TKernelObject {
public:
    TProcess(pid_t APid, int APidfd, int AShow) : Pid(APid), Pidfd(APidfd), Show(AShow) {
        // Nonblocking, so the write in Close never stalls.
        Cancel = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    ~TProcess() override {
        // A child that still runs is handed to the orphan list for a later ReapOrphans; until it
        // is reaped its pid cannot be given to another process.
        if (!TryReap()) {
            std::lock_guard lock(gOrphanLock);
            gOrphans.push_back(Pid);
        }
        if (Pidfd >= 0) ::close(Pidfd);
        if (Cancel >= 0) ::close(Cancel);
    }

    // The exit is checked first, so a child that has ended returns at once even without a pidfd.
    DWORD Wait(DWORD TimeoutMs) override {
        if (TryReap()) return WAIT_OBJECT_0;
        if (Pidfd < 0) return os::Fail(ERROR_INVALID_HANDLE), WAIT_FAILED;
        const int r = os::WaitReadable(Pidfd, Cancel, TimeoutMs);
        if (r == 0) return WAIT_TIMEOUT;
        if (r < 0) return os::Fail(ERROR_INVALID_HANDLE), WAIT_FAILED;
        // The pidfd is readable once the process has ended.
        for (int i = 0; i < 1000 && !TryReap(); ++i) usleep(1000);
        return WAIT_OBJECT_0;
    }

    // Only wakes a blocked Wait; the descriptors are closed by the destructor.
    void Close() override {
        const uint64_t one = 1;
        if (Cancel >= 0) (void)::write(Cancel, &one, sizeof one);
    }

    // True once the process has ended (reaping it the first time).
    bool TryReap() {
        std::lock_guard lock(Lock);
        if (Reaped) return true;
        int status = 0;
        // With WNOHANG, 0 means the child still runs; a negative result (ECHILD) means another
        // waitpid took the status.
        const pid_t r = waitpid(Pid, &status, WNOHANG);
        if (r == 0) return false;
        Reaped = true;
        if (r < 0) {
            ExitCode = 0;  // reaped elsewhere: the status is lost
        } else if (WIFEXITED(status)) {
            ExitCode = static_cast<DWORD>(WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            // A SIGKILL that follows TerminateProcess reports the code given there; any other
            // signal gives 128 plus its number, e.g. SIGTERM (15) gives 143.
            ExitCode = TerminateCode && WTERMSIG(status) == SIGKILL ? *TerminateCode
                                                                      : static_cast<DWORD>(128 + WTERMSIG(status));
        }
        return true;
    }

    // Fails with ERROR_ACCESS_DENIED once the process has ended. Signalling through the pidfd
    // reaches this child even if its pid number was reused, and TerminateCode is set under Lock,
    // so TryReap reads it consistently.
    BOOL Terminate(UINT Code) {
        if (TryReap()) return os::Fail(ERROR_ACCESS_DENIED);
        std::lock_guard lock(Lock);
        if (Pidfd < 0) return os::Fail(ERROR_INVALID_HANDLE);
        if (PidfdSendSignal(Pidfd, SIGKILL) != 0) return os::FailErrno();
        TerminateCode = Code;
        return TRUE;
    }

    const pid_t Pid;
    const int Pidfd;
    const int Show;
    int Cancel = -1;
    std::mutex Lock;
    bool Reaped = false;
    DWORD ExitCode = STILL_ACTIVE;
    std::optional<DWORD> TerminateCode;
};

// The program of argv[0]: as given when it holds a delimiter (made
// absolute against the caller's folder), else looked up in PATH.
bool ResolveProgram(const std::string& Name, std::string& Path) {
    if (Name.empty()) return os::Fail(ERROR_FILE_NOT_FOUND);
    struct stat st;
    if (Name.find('/') != std::string::npos) {
        Path = ExpandFileName(Name);
        if (stat(Path.c_str(), &st) != 0) return os::FailErrno();
        // A folder or a non-executable file is ERROR_ACCESS_DENIED; a missing file takes its error
        // from errno.
        if (S_ISDIR(st.st_mode) || access(Path.c_str(), X_OK) != 0) return os::Fail(ERROR_ACCESS_DENIED);
        return true;
    }
    const char* env = std::getenv("PATH");
    // The search list used when PATH is unset or empty.
    const std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    bool denied = false;
    size_t i = 0;
    // Walks every ':'-separated entry, the last one included; an empty entry (a leading ':' or
    // '::') means the current folder. A file that exists but may not run does not stop the search,
    // but it turns the final error into ERROR_ACCESS_DENIED.
    while (i <= path.size()) {
        size_t j = path.find(':', i);
        if (j == std::string::npos) j = path.size();
        const std::string dir = j > i ? path.substr(i, j - i) : ".";
        const std::string candidate = dir + "/" + Name;
        if (stat(candidate.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            if (access(candidate.c_str(), X_OK) == 0) {
                Path = ExpandFileName(candidate);
                return true;
            }
            denied = true;
        }
        i = j + 1;
    }
    return os::Fail(denied ? DWORD(ERROR_ACCESS_DENIED) : DWORD(ERROR_FILE_NOT_FOUND));
}

// The installed session handler, guarded by Lock; an empty function means the default one.
struct TSession {
    std::mutex Lock;
    TSessionHandler Handler;
};

TSession& Session() {
    static TSession* s = new TSession;
    return *s;
}

BOOL DefaultSessionHandler(UINT Flags, DWORD) {
    // Whatever a test asks for, the machine it runs on stays up.
    if (std::getenv("CORVANE_TEST_TMP")) return os::Fail(ERROR_PRIVILEGE_NOT_HELD);
    const std::vector<std::string> cmd = DefaultSessionCommand(Flags);
    if (cmd.empty()) return os::Fail(ERROR_INVALID_PARAMETER);
    std::vector<char*> argv;
    for (const std::string& a : cmd) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // The command is looked up in PATH and waited for, with waitpid retried when a signal
    // interrupts it; only exit status 0 counts as success.
    const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    // posix_spawnp returns its error number instead of setting errno.
    if (rc != 0) return os::Fail(ErrnoToWinError(rc));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return os::Fail(ERROR_ACCESS_DENIED);
    return TRUE;
}

}  // namespace

// Blanks outside quotes end a word, and a quote toggles grouping without being kept: a"b c"d gives
// one word, ab cd. Three backslashes before a quote give one backslash and a literal quote.
std::vector<std::string> CommandLineToArgv(const std::string& CommandLine) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = CommandLine.size();
    auto blank = [&](size_t k) { return CommandLine[k] == ' ' || CommandLine[k] == '\t'; };
    while (i < n && blank(i)) ++i;
    // An empty or all-blank line gives no words, not an empty program name.
    if (i >= n) return args;
    // The program: no escapes.
    std::string prog;
    if (CommandLine[i] == '"') {
        ++i;
        while (i < n && CommandLine[i] != '"') prog += CommandLine[i++];
        // Skips the closing quote; an unclosed quote takes the rest of the line.
        if (i < n) ++i;
    } else {
        while (i < n && !blank(i)) prog += CommandLine[i++];
    }
    args.push_back(prog);
    for (;;) {
        while (i < n && blank(i)) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !blank(i))) {
            if (CommandLine[i] == '\\') {
                size_t slashes = 0;
                while (i < n && CommandLine[i] == '\\') ++slashes, ++i;
                if (i < n && CommandLine[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (CommandLine[i] == '"') {
                // Inside quotes, a doubled quote gives one literal quote and keeps the group open.
                if (quoted && i + 1 < n && CommandLine[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += CommandLine[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

// Returned unchanged when it is non-empty and has no blank or quote; otherwise it is wrapped in
// quotes. Backslashes are doubled only before a quote or before the closing quote, so a\"b becomes
// "a\\\"b", and an empty argument becomes "" so that it survives as a word.
std::string QuoteArgument(const std::string& Arg) {
    if (!Arg.empty() && Arg.find_first_of(" \t\"") == std::string::npos) return Arg;
    std::string r = "\"";
    size_t slashes = 0;
    for (char c : Arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        r.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        r += c;
    }
    r.append(2 * slashes, '\\');
    return r + "\"";
}

// Resolves the program, checks the working folder, builds argv and envp pointing into local
// strings, then spawns the child with an empty signal mask and default handling for the listed
// signals.
BOOL CreateProcess(const char* ApplicationName, const char* CommandLine, void*, void*, BOOL, DWORD CreationFlags,
                   const char* Environment, const char* CurrentDirectory, const STARTUPINFO* StartupInfo,
                   PROCESS_INFORMATION* ProcessInformation) {
    if (!ProcessInformation || (!ApplicationName && !CommandLine)) return os::Fail(ERROR_INVALID_PARAMETER);
    ReapOrphans();
    std::vector<std::string> args = CommandLineToArgv(CommandLine ? CommandLine : "");
    std::string program;
    if (ApplicationName && *ApplicationName) {
        if (!ResolveProgram(NativePath(ApplicationName), program)) return FALSE;
        // With an empty command line, the application name itself becomes argv[0].
        if (args.empty()) args.push_back(ApplicationName);
    } else {
        if (args.empty()) return os::Fail(ERROR_FILE_NOT_FOUND);
        if (!ResolveProgram(NativePath(args[0]), program)) return FALSE;
    }
    std::string dir;
    if (CurrentDirectory && *CurrentDirectory) {
        dir = ExpandFileName(CurrentDirectory);
        if (!DirectoryExists(dir)) return os::Fail(ERROR_DIRECTORY);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // Walks the block string by string up to the empty string that ends it.
    if (Environment)
        for (const char* e = Environment; *e; e += std::strlen(e) + 1) envp.push_back(const_cast<char*>(e));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The child changes folder after it is created, so the caller's own folder is untouched.
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Reset to default so that signals the caller ignores are not ignored in the child.
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // CREATE_NEW_CONSOLE wins when both flags are set; a process group of 0 makes the child lead a
    // group named by its own pid.
    if (CreationFlags & CREATE_NEW_CONSOLE)
        flags |= POSIX_SPAWN_SETSID;
    else if (CreationFlags & CREATE_NEW_PROCESS_GROUP) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), Environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The program was already resolved, so ENOENT with a working folder given is reported as a bad
    // folder.
    if (rc != 0) return os::Fail(rc == ENOENT && !dir.empty() ? DWORD(ERROR_DIRECTORY) : ErrnoToWinError(rc));
    // The child is not reaped before the handle is made, so its number
    // cannot have gone to another process yet.
    const int pidfd = PidfdOpen(pid);
    // -1 unless STARTF_USESHOWWINDOW is set.
    const int show = StartupInfo && (StartupInfo->dwFlags & STARTF_USESHOWWINDOW) ? StartupInfo->wShowWindow : -1;
    // A failed pidfd_open leaves Pidfd at -1: the handle still reaps the child, but while it runs
    // Wait and TerminateProcess fail with ERROR_INVALID_HANDLE.
    ProcessInformation->hProcess = os::AddObject(std::make_shared<TProcess>(pid, pidfd, show));
    ProcessInformation->hThread = nullptr;
    ProcessInformation->dwProcessId = static_cast<DWORD>(pid);
    ProcessInformation->dwThreadId = 0;
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE Process, DWORD* ExitCode) {
    auto p = os::FindObjectAs<TProcess>(Process);
    if (!p) return FALSE;
    if (!ExitCode) return os::Fail(ERROR_INVALID_PARAMETER);
    // Reaps on demand, so the exit code is available even when nobody waited.
    if (!p->TryReap()) {
        *ExitCode = STILL_ACTIVE;
        return TRUE;
    }
    std::lock_guard lock(p->Lock);
    *ExitCode = p->ExitCode;
    return TRUE;
}

BOOL TerminateProcess(HANDLE Process, UINT ExitCode) {
    auto p = os::FindObjectAs<TProcess>(Process);
    if (!p) return FALSE;
    return p->Terminate(ExitCode);
}

DWORD GetProcessId(HANDLE Process) {
    auto p = os::FindObjectAs<TProcess>(Process);
    return p ? static_cast<DWORD>(p->Pid) : 0;
}

int ProcessShowCommand(HANDLE Process) {
    auto p = os::FindObjectAs<TProcess>(Process);
    return p ? p->Show : -1;
}

// Checked in order of precedence: power-off, then reboot, then halt. With none of these it logs
// off, ending the session named by XDG_SESSION_ID when that is set, else every session of the
// user.
std::vector<std::string> DefaultSessionCommand(UINT Flags) {
    if (Flags & EWX_POWEROFF) return {"systemctl", "poweroff"};
    if (Flags & EWX_REBOOT) return {"systemctl", "reboot"};
    if (Flags & EWX_SHUTDOWN) return {"systemctl", "halt"};
    if (const char* id = std::getenv("XDG_SESSION_ID"); id && *id) return {"loginctl", "terminate-session", id};
    return {"loginctl", "terminate-user", std::to_string(getuid())};
}

// The default handler is returned in place of an empty one, so the result can be reinstalled to
// restore the previous behaviour.
TSessionHandler SetSessionHandler(TSessionHandler Handler) {
    TSession& s = Session();
    std::lock_guard lock(s.Lock);
    TSessionHandler old = std::move(s.Handler);
    s.Handler = std::move(Handler);
    if (!old) old = DefaultSessionHandler;
    return old;
}

// The handler is copied under the lock and called outside it, so a handler may itself call
// SetSessionHandler without a deadlock.
BOOL ExitWindowsEx(UINT Flags, DWORD Reason) {
    TSessionHandler handler;
    {
        TSession& s = Session();
        std::lock_guard lock(s.Lock);
        handler = s.Handler;
    }
    return handler ? handler(Flags, Reason) : DefaultSessionHandler(Flags, Reason);
}

}  // namespace vcl
