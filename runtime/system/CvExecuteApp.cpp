/*
 * Starts a program from AppName and AppParam, can wait for it, and keeps its process handle so
 * that ExitApp or the destructor can end it. Execute builds the command line first, then calls
 * OnExecute, may change the working directory, starts the process, and calls OnClose after a
 * successful start. A designer property editor shows the component's class name and runs Execute
 * from its button.
 */
#include "CvExecuteApp.h"

#include <unistd.h>

#include "FileApi.h"
#include "Processes.h"
#include "SysUtils.h"
#include "Windows.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvExecuteApp, vcl::TComponent) {
    using T = TCvExecuteApp;
    B.Property("About", &T::About, &T::SetAbout);
    B.Property("ChangeDirectory", &T::ChangeDirectory, &T::SetChangeDirectory);
    B.Property("AppName", &T::AppName, &T::SetAppName).DefaultStr("");
    B.Property("AppParam", &T::AppParam, &T::SetAppParam).DefaultStr("");
    B.Property("Wait", &T::Wait, &T::SetWait).Default(false);
    B.Property("ShowType", &T::ShowType, &T::SetShowType);
    B.Property("DesignShow", &T::DesignShow, &T::SetDesignShow);
}

// The destructor ends the program started last if it still holds its handle, then releases that
// handle.
TCvExecuteApp::~TCvExecuteApp() {
    if (FProcess != INVALID_HANDLE_VALUE) {
        ExitApp();
        CloseHandle(FProcess);
    }
}

int TCvExecuteApp::ShowCommand(TCvShowType Value) {
    switch (Value) {
        case cvsa_HIDE: return SW_HIDE;
        case cvsa_MINIMIZE: return SW_MINIMIZE;
        case cvsa_RESTORE: return SW_RESTORE;
        case cvsa_SHOW: return SW_SHOW;
        case cvsa_SHOWMAXIMIZED: return SW_SHOWMAXIMIZED;
        case cvsa_SHOWMINIMIZED: return SW_SHOWMINIMIZED;
        case cvsa_SHOWMINNOACTIVE: return SW_SHOWMINNOACTIVE;
        case cvsa_SHOWNA: return SW_SHOWNA;
        case cvsa_SHOWNOACTIVATE: return SW_SHOWNOACTIVATE;
        case cvsa_SHOWNORMAL: return SW_SHOWNORMAL;
    }
    // Reached only for a value outside the enumeration.
    return SW_SHOW;
}

std::string TCvExecuteApp::CommandLine() const {
    // A program path with blanks is quoted, or its first word would be
    // taken for the program.
    const bool quoted = FAppName.size() >= 2 && FAppName.front() == '"' && FAppName.back() == '"';
    const bool blanks = FAppName.find_first_of(" \t") != std::string::npos;
    // A trailing blank is added even when AppParam is empty: "/my apps/x" with no parameters gives
    // "\"/my apps/x\" ".
    return (blanks && !quoted ? "\"" + FAppName + "\"" : FAppName) + " " + FAppParam;
}

void TCvExecuteApp::Execute() {
    // The command line is fixed before OnExecute runs, so changes the handler makes do not reach
    // it.
    const std::string commandLine = CommandLine();
    CallEvent(FOnExecute, this);
    if (FChangeDirectory) {
        std::string program = FAppName;
        if (program.size() >= 2 && program.front() == '"' && program.back() == '"')
            program = program.substr(1, program.size() - 2);
        // This changes the whole process's working directory to the program's folder, and the
        // change is kept after the call. A bare program name has no folder, so nothing changes.
        const std::string dir = ExtractFileDir(NativePath(program));
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            throw EInOutError("I/O error " + std::to_string(ErrnoToWinError(errno)));
    }
    STARTUPINFO si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(ShowCommand(FShowType));
    PROCESS_INFORMATION pi;
    // If the start fails, the earlier handle stays in FProcess.
    if (!CreateProcess(nullptr, commandLine.c_str(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS,
                       nullptr, nullptr, &si, &pi)) {
        FLastError = GetLastError();
        throw ECvExecuteAppWinExec(Format("Error No.: %d occured!", {static_cast<int32_t>(FLastError)}));
    }
    // A successful start clears an error of an earlier one, so OnClose
    // follows every start.
    FLastError = 0;
    // With Wait on, the caller blocks with no time limit until the program ends.
    if (FWait) WaitForSingleObject(pi.hProcess, INFINITE);
    // The program started before is no longer this component's to end.
    if (FProcess != INVALID_HANDLE_VALUE) CloseHandle(FProcess);
    // The handle of the earlier program was released above, so ExitApp can only end this one.
    FProcess = pi.hProcess;
    if (FLastError == 0) CallEvent(FOnClose, this);
}

void TCvExecuteApp::ExitApp() {
    // Ends the program with exit code 0. A handle whose program has already ended is still held
    // and is passed on as it is.
    if (FProcess == INVALID_HANDLE_VALUE) return;
    TerminateProcess(FProcess, 0);
}

TPropertyAttributes TCvAppShowProperty::GetAttributes() const {
    return TPropertyAttributes{paDialog, paMultiSelect, paReadOnly};
}

// The row shows the first selected component's class name in brackets, or "[  ]" when there is
// none.
std::string TCvAppShowProperty::GetValue() const {
    TPersistent* first = GetComponent(0);
    return "[ " + (first ? first->ClassName() : std::string()) + " ]";
}

void TCvAppShowProperty::Edit() {
    // Only the first selected component is started, and only if it is a TCvExecuteApp.
    if (auto* app = dynamic_cast<TCvExecuteApp*>(GetComponent(0))) app->Execute();
}

}  // namespace corvane
