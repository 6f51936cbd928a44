// Processes.h - starting, waiting for and ending processes, and ending the
// desktop session.
//
// CreateProcess starts a program with posix_spawn from an argument vector:
// the command line is split as the classic system splits it (quotes group
// blanks, backslashes escape quotes; see CommandLineToArgv), never by a
// shell.  The program is looked up in PATH unless its name holds a
// delimiter; classic paths ("C:\Tools\x") go through the drive table.  The
// process handle holds a pidfd, so a handle of a process that ended and was
// reaped never names another process that got the same number: waiting on it
// returns at once and TerminateProcess fails instead of ending a stranger.
//
// ExitWindowsEx hands the request to the session handler.  The default one
// asks the login manager through its documented commands, started with an
// argument vector: "loginctl terminate-session <id>" to log off, "systemctl
// halt / poweroff / reboot".  Programs and tests install their own handler
// (SetSessionHandler); a process run by the test suite (CORVANE_TEST_TMP
// set) never ends the session through the default handler.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "WinBase.h"

namespace vcl {

constexpr DWORD STARTF_USESHOWWINDOW = 0x1;
constexpr DWORD CREATE_NEW_CONSOLE = 0x10;        // the program gets a session of its own (setsid)
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x200; // a process group of its own
constexpr DWORD STILL_ACTIVE = 259;

struct STARTUPINFO {
    DWORD cb = sizeof(STARTUPINFO);
    const char* lpDesktop = nullptr;
    const char* lpTitle = nullptr;
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;  // no thread objects: always null
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};

// Splits a command line as the classic system does: words are separated by
// blanks and tabs; "..." groups; 2n backslashes before a quote give n
// backslashes and the quote acts, 2n+1 give n and a literal quote; other
// backslashes are literal; "" inside quotes is a literal quote.  The first
// word (the program) ends at its closing quote or first blank, without
// escapes.
std::vector<std::string> CommandLineToArgv(const std::string& CommandLine);
// Quotes one argument so that CommandLineToArgv gives it back unchanged.
std::string QuoteArgument(const std::string& Arg);

// Starts a program: ApplicationName (when given) is the program and the
// whole command line its arguments after the first word; otherwise the
// first word of CommandLine is the program.  CurrentDirectory (may be
// null) is the child's working folder.  Environment: null for the caller's,
// else "NAME=value\0...\0\0".  InheritHandles is ignored: descriptors are
// opened close-on-exec.  ShowWindow of the start-up record is kept with the
// process (ProcessShowCommand) but reaches no program: a desktop gives
// started programs no way to be told how to show.  FALSE with the error of
// the failed step: ERROR_FILE_NOT_FOUND for a program that does not exist,
// ERROR_ACCESS_DENIED for one that may not run, ERROR_DIRECTORY for a bad
// working folder.
BOOL CreateProcess(const char* ApplicationName, const char* CommandLine, void* ProcessAttributes,
                   void* ThreadAttributes, BOOL InheritHandles, DWORD CreationFlags, const char* Environment,
                   const char* CurrentDirectory, const STARTUPINFO* StartupInfo, PROCESS_INFORMATION* ProcessInformation);
// STILL_ACTIVE while it runs; then its exit status (a process ended by a
// signal: 128 + the signal, as shells show it; one ended by TerminateProcess:
// the code given there).
BOOL GetExitCodeProcess(HANDLE Process, DWORD* ExitCode);
// Ends the process (SIGKILL) and records ExitCode as its exit code.  FALSE
// for a handle that is no process handle (null, INVALID_HANDLE_VALUE) and
// for a process that has already ended.
BOOL TerminateProcess(HANDLE Process, UINT ExitCode);
DWORD GetProcessId(HANDLE Process);
// The show command the process was started with (STARTUPINFO), or -1.
int ProcessShowCommand(HANDLE Process);

// ---------------------------------------------------------------------------
// The session

constexpr UINT EWX_LOGOFF = 0;
constexpr UINT EWX_SHUTDOWN = 1;
constexpr UINT EWX_REBOOT = 2;
constexpr UINT EWX_FORCE = 4;
constexpr UINT EWX_POWEROFF = 8;

// Carries out (or records) an exit request; TRUE when it was passed on.
using TSessionHandler = std::function<BOOL(UINT Flags, DWORD Reason)>;
// Installs a handler and returns the one before; an empty function puts
// the default handler back.  Thread-safe.
TSessionHandler SetSessionHandler(TSessionHandler Handler);
// Asks the session handler to log off, shut down, reboot or power off.
BOOL ExitWindowsEx(UINT Flags, DWORD Reason);
// The argument vector the default handler runs for Flags ({} when it has
// none); for inspection.
std::vector<std::string> DefaultSessionCommand(UINT Flags);

}  // namespace vcl
