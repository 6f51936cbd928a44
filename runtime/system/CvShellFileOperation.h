// CvShellFileOperation.h - TCvShellFileOperation, copies, moves, deletes or
// renames a list of files with the shell's questions and progress.
//
//     auto* op = new TCvShellFileOperation(Form);   // owned by a form
//     op->SetSourceDirectory("/home/ann/photos");
//     op->Files()->Add("*.jpg");
//     op->SetDestinationDirectory("/media/usb/photos");
//     op->SetOptions({soNoConfirmMKDir, soRenameOnCollision});
//     if (!op->Execute()) ShowMessage(op->LastFailure());
//
// Each entry of Files is a name (or a pattern with '*' and '?') inside
// SourceDirectory; the folder is SourceDirectory itself, with or without a
// trailing delimiter (entries may also start with one).  An empty
// SourceDirectory takes the entries as they are.  The options are the
// shell's flags (ShellFileOp.h): soAllowUndo puts deleted files into the
// trash, soNoConfirmation answers every question Yes, soSilent shows no
// progress, soSimpleProgress shows it without names.  The owner must be a
// windowed control (its window owns the dialogs); otherwise Execute raises
// EInvalidCast.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Classes.h"
#include "Lists.h"
#include "Sets.h"

namespace corvane {

VCL_ENUM(TCvShellOperation, sCopy, sDelete, sMove, sRename)
VCL_ENUM(TCvShellOption, soAllowUndo, soConfirmMouse, soFilesOnly, soMultiDestFiles, soNoConfirmation,
         soNoConfirmMKDir, soRenameOnCollision, soSilent, soSimpleProgress, soWantMappingHandle)
using TCvShellOptions = vcl::Set<TCvShellOption>;

class TCvShellFileOperation : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCvShellFileOperation)
public:
    explicit TCvShellFileOperation(vcl::TComponent* AOwner);
    ~TCvShellFileOperation() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    const std::string& SourceDirectory() const { return FSourceDirectory; }
    void SetSourceDirectory(const std::string& Value) { FSourceDirectory = Value; }
    const std::string& DestinationDirectory() const { return FDestinationDirectory; }
    void SetDestinationDirectory(const std::string& Value) { FDestinationDirectory = Value; }
    TCvShellOptions Options() const { return FOptions; }
    void SetOptions(TCvShellOptions Value) { FOptions = Value; }
    TCvShellOperation Operation() const { return FOperation; }
    void SetOperation(TCvShellOperation Value) { FOperation = Value; }
    vcl::TStringList* Files() const { return FFiles.get(); }
    // Copies the lines of Value.
    void SetFiles(const vcl::TStrings* Value);

    // Performs the operation; True when everything was done.
    bool Execute();

    // The source names Execute passes on, each ended by a NUL, the list by
    // a second one.
    std::string SourceList() const;
    // The shell's flags of the options.
    static uint16_t FlagsOf(TCvShellOptions Options);
    // What went wrong in the last Execute ("" after a success).
    const std::string& LastFailure() const { return FLastFailure; }

private:
    uint8_t FAbout = 0;
    std::string FSourceDirectory;
    std::string FDestinationDirectory;
    TCvShellOptions FOptions;
    TCvShellOperation FOperation = sCopy;
    std::unique_ptr<vcl::TStringList> FFiles;
    std::string FLastFailure;
};

}  // namespace corvane
