// CvExitWindows.h - TCvExitWindows, logs off, restarts, shuts down or
// powers off, after an optional question.
//
//     auto* bye = new TCvExitWindows(Form);
//     bye->SetExitmode(cvePowerOff);
//     bye->SetConfirmation(true);
//     if (bye->Execute()) ...   // the request was passed on
//
// The request goes to the platform's session handler (ExitWindowsEx in
// Processes.h), which a program or a test may replace.
#pragma once

#include <cstdint>
#include <string>

#include "Classes.h"

namespace corvane {

VCL_ENUM(TCvExitMode, cveReboot, cveLogoff, cveShutDown, cvePowerOff)

class TCvExitWindows : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCvExitWindows)
public:
    explicit TCvExitWindows(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    TCvExitMode Exitmode() const { return FExitmode; }
    void SetExitmode(TCvExitMode Value) { FExitmode = Value; }
    bool Confirmation() const { return FConfirmation; }
    void SetConfirmation(bool Value) { FConfirmation = Value; }
    const std::string& ConfirmText() const { return FConfirmText; }
    void SetConfirmText(const std::string& Value) { FConfirmText = Value; }
    const std::string& ConfirmTitle() const { return FConfirmTitle; }
    void SetConfirmTitle(const std::string& Value) { FConfirmTitle = Value; }

    // Asks when Confirmation is set (Yes goes on), then requests the exit.
    // True when it was requested, whether or not the system carries it out;
    // False when the user answered No.
    bool Execute();
    // The EWX_* flag of an exit mode.
    static unsigned ExitFlag(TCvExitMode Mode);

private:
    uint8_t FAbout = 0;
    TCvExitMode FExitmode = cveReboot;
    bool FConfirmation = false;
    std::string FConfirmText = "Are you shure you want to exit Windows?";
    std::string FConfirmTitle = "Confirmation";
};

}  // namespace corvane
