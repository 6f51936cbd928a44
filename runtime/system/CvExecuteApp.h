// CvExecuteApp.h - TCvExecuteApp, starts another program, optionally waits
// for it, and can end it.
//
//     auto* run = new TCvExecuteApp(Form);
//     run->SetAppName("/usr/bin/gzip");
//     run->SetAppParam("-9 \"my notes.txt\"");
//     run->SetWait(true);
//     run->SetOnClose([](TObject*) { ... });   // after the program ended
//     run->Execute();
//
// The command line is AppName, quoted when it holds blanks, a blank, and
// AppParam; it is split into arguments as the classic system splits command
// lines (no shell sees it) and may be of any length.  A failed start raises
// ECvExecuteAppWinExec ("Error No.: 2 occured!").  ExitApp ends the program
// started last, and only that one: before any start there is nothing to end.
// Destroying the component ends a program it started that still runs.
#pragma once

#include <cstdint>
#include <string>

#include "Classes.h"
#include "DesignEditors.h"
#include "Exceptions.h"

namespace corvane {

VCL_ENUM(TCvShowType, cvsa_HIDE, cvsa_MINIMIZE, cvsa_RESTORE, cvsa_SHOW, cvsa_SHOWMAXIMIZED, cvsa_SHOWMINIMIZED,
         cvsa_SHOWMINNOACTIVE, cvsa_SHOWNA, cvsa_SHOWNOACTIVATE, cvsa_SHOWNORMAL)

class ECvExecuteApp : public vcl::Exception {
public:
    using Exception::Exception;
};
VCL_DECLARE_EXCEPTION(ECvExecuteAppChDir, ECvExecuteApp)
VCL_DECLARE_EXCEPTION(ECvExecuteAppWinExec, ECvExecuteApp)

class TCvExecuteApp : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCvExecuteApp)
public:
    explicit TCvExecuteApp(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}
    ~TCvExecuteApp() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    bool ChangeDirectory() const { return FChangeDirectory; }
    void SetChangeDirectory(bool Value) { FChangeDirectory = Value; }
    const std::string& AppName() const { return FAppName; }
    void SetAppName(const std::string& Value) { FAppName = Value; }
    const std::string& AppParam() const { return FAppParam; }
    void SetAppParam(const std::string& Value) { FAppParam = Value; }
    bool Wait() const { return FWait; }
    void SetWait(bool Value) { FWait = Value; }
    TCvShowType ShowType() const { return FShowType; }
    void SetShowType(TCvShowType Value) { FShowType = Value; }
    // The designer's row that starts the program (TCvAppShowProperty).
    bool DesignShow() const { return FDesignShow; }
    void SetDesignShow(bool Value) { FDesignShow = Value; }
    const vcl::TNotifyEvent& OnExecute() const { return FOnExecute; }
    void SetOnExecute(vcl::TNotifyEvent Value) { FOnExecute = std::move(Value); }
    const vcl::TNotifyEvent& OnClose() const { return FOnClose; }
    void SetOnClose(vcl::TNotifyEvent Value) { FOnClose = std::move(Value); }

    // Starts the program (see above).
    void Execute();
    // Ends the program started last, with exit code 0; nothing when none
    // was started or it has ended.
    void ExitApp();

    // The command line Execute passes on.
    std::string CommandLine() const;
    // The system's show command of a TCvShowType (SW_SHOW ...).
    static int ShowCommand(TCvShowType Value);
    // The handle of the program started last (INVALID_HANDLE_VALUE before
    // any start), and the last error (0 after a start, the system's code
    // after a failed one).
    void* ProcessHandle() const { return FProcess; }
    uint32_t LastError() const { return FLastError; }

private:
    uint8_t FAbout = 0;
    bool FChangeDirectory = false;
    std::string FAppName;
    std::string FAppParam;
    bool FWait = false;
    TCvShowType FShowType = cvsa_SHOW;
    bool FDesignShow = false;
    vcl::TNotifyEvent FOnExecute;
    vcl::TNotifyEvent FOnClose;
    void* FProcess = reinterpret_cast<void*>(intptr_t(-1));
    uint32_t FLastError = 0;
};

// The inspector row of DesignShow: "[ TCvExecuteApp ]", and its button
// starts the program.
class TCvAppShowProperty : public vcl::TPropertyEditor {
public:
    using vcl::TPropertyEditor::TPropertyEditor;
    vcl::TPropertyAttributes GetAttributes() const override;
    std::string GetValue() const override;
    void Edit() override;
};

}  // namespace corvane
