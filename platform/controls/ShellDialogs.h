// ShellDialogs.h - the forms of the shell's file operations: the
// confirmation ("Confirm File Replace" with Yes, Yes to All, No, Cancel)
// and the progress window (title, the file at hand, a bar and Cancel).
//
// Loading the platform installs them as the user interface of
// SHFileOperation (ShellFileOp.h).  The confirmation is a modal form, so
// headless runs answer it with the application's modal script (its buttons
// are named "Yes", "YesToAll", "No" and "Cancel").  The progress window is
// not modal: headless runs reach it through the progress script, which is
// called after every update and may click its "Cancel" button.
#pragma once

#include <functional>
#include <memory>

#include "ShellFileOp.h"

namespace vcl {

class TForm;

// The confirmation form for a question (not shown); its modal result is
// mrYes, mrYesToAll, mrNo or mrCancel.
std::unique_ptr<TForm> CreateShellQuestionForm(const TShellQuestion& Question);
// The progress form showing a state (not shown; the caller updates it with
// UpdateShellProgressForm).  Its "Cancel" button sets the form's Tag to 1.
std::unique_ptr<TForm> CreateShellProgressForm(const TShellProgress& Progress);
void UpdateShellProgressForm(TForm& Form, const TShellProgress& Progress);

using TShellProgressScript = std::function<void(TForm& Progress)>;
// Installs the progress script (empty: none) and returns the one before.
TShellProgressScript SetShellProgressScript(TShellProgressScript Script);

// Installs the forms as the shell's user interface (done when the platform
// is loaded; call it again to put them back after a program replaced them).
void InstallShellDialogs();

}  // namespace vcl
