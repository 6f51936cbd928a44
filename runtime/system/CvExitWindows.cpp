/*
 * Maps the chosen exit mode to its EWX_ flag and hands it to ExitWindowsEx. When Confirmation is
 * set, a Yes/No box is shown first, and only a Yes lets the request go out.
 */
#include "CvExitWindows.h"

#include "Forms.h"
#include "Processes.h"
#include "Windows.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvExitWindows, vcl::TComponent) {
    using T = TCvExitWindows;
    B.Property("About", &T::About, &T::SetAbout);
    B.Property("Exitmode", &T::Exitmode, &T::SetExitmode);
    B.Property("Confirmation", &T::Confirmation, &T::SetConfirmation).Default(false);
    B.Property("ConfirmText", &T::ConfirmText, &T::SetConfirmText);
    B.Property("ConfirmTitle", &T::ConfirmTitle, &T::SetConfirmTitle);
}

unsigned TCvExitWindows::ExitFlag(TCvExitMode Mode) {
    switch (Mode) {
        case cveReboot: return EWX_REBOOT;
        case cveLogoff: return EWX_LOGOFF;
        case cveShutDown: return EWX_SHUTDOWN;
        case cvePowerOff: return EWX_POWEROFF;
    }
    // Reached only for a value outside the four enum members; such a mode logs off.
    return EWX_LOGOFF;
}

bool TCvExitWindows::Execute() {
    // Any answer but Yes, including closing the box, returns false and makes no request.
    if (FConfirmation && Application()->MessageBox(FConfirmText, FConfirmTitle, MB_YESNO) != IDYES) return false;
    ExitWindowsEx(ExitFlag(FExitmode), 0);  // refused or not, the request was made
    return true;
}

}  // namespace corvane
