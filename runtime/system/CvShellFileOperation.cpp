/*
 * Builds the shell's NUL-separated source and destination lists from the component's folder, file
 * entries and options, and hands them with the owner's window to SHFileOperation. SourceList joins
 * each entry to SourceDirectory, FlagsOf turns the option set into flag bits, and Execute records
 * the outcome in LastFailure.
 */
#include "CvShellFileOperation.h"

#include "Controls.h"
#include "Exceptions.h"
#include "ShellFileOp.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvShellFileOperation, vcl::TComponent) {
    using T = TCvShellFileOperation;
    B.Property("About", &T::About, &T::SetAbout);
    B.Property("SourceDirectory", &T::SourceDirectory, &T::SetSourceDirectory);
    B.Property("DestinationDirectory", &T::DestinationDirectory, &T::SetDestinationDirectory);
    B.Property("Options", &T::Options, &T::SetOptions);
    B.Property("Operation", &T::Operation, &T::SetOperation);
    B.Property("Files", &T::Files, &T::SetFiles);
}

TCvShellFileOperation::TCvShellFileOperation(TComponent* AOwner)
    : TComponent(AOwner), FFiles(std::make_unique<TStringList>()) {}

TCvShellFileOperation::~TCvShellFileOperation() = default;

// A null Value empties the list instead of copying.
void TCvShellFileOperation::SetFiles(const TStrings* Value) {
    if (Value)
        FFiles->Assign(*Value);
    else
        FFiles->Clear();
}

// Each option in the set ORs in its flag; an empty set gives 0.
uint16_t TCvShellFileOperation::FlagsOf(TCvShellOptions Options) {
    const std::pair<TCvShellOption, WORD> map[] = {
        {soAllowUndo, FOF_ALLOWUNDO},           {soConfirmMouse, FOF_CONFIRMMOUSE},
        {soFilesOnly, FOF_FILESONLY},           {soMultiDestFiles, FOF_MULTIDESTFILES},
        {soNoConfirmation, FOF_NOCONFIRMATION}, {soNoConfirmMKDir, FOF_NOCONFIRMMKDIR},
        {soRenameOnCollision, FOF_RENAMEONCOLLISION}, {soSilent, FOF_SILENT},
        {soSimpleProgress, FOF_SIMPLEPROGRESS}, {soWantMappingHandle, FOF_WANTMAPPINGHANDLE}};
    uint16_t flags = 0;
    for (const auto& [option, flag] : map)
        if (Options.Contains(option)) flags |= flag;
    return flags;
}

std::string TCvShellFileOperation::SourceList() const {
    // The folder is the one named, trailing delimiter or not: cutting its
    // last part off would act in the parent folder.
    std::string dir = FSourceDirectory;
    // Trailing delimiters are dropped except on a root: "/home/ann/photos/" becomes
    // "/home/ann/photos", while "/" and "C:\" stay, so their entries join without an added
    // delimiter.
    while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') && !(dir.size() == 3 && dir[1] == ':'))
        dir.pop_back();
    std::string list;
    for (int i = 0; i < FFiles->Count(); ++i) {
        std::string entry = FFiles->Strings(i);
        if (!dir.empty()) {
            size_t skip = 0;
            while (skip < entry.size() && (entry[skip] == '\\' || entry[skip] == '/')) ++skip;
            const bool endsWithDelimiter = dir.back() == '\\' || dir.back() == '/';
            entry = dir + (endsWithDelimiter ? "" : "/") + entry.substr(skip);
        }
        list += entry;
        list += '\0';
    }
    // The final NUL ends the list; with no entries the list is this one NUL alone.
    list += '\0';
    return list;
}

bool TCvShellFileOperation::Execute() {
    auto* owner = dynamic_cast<TWinControl*>(TComponent::Owner());
    if (!owner) throw EInvalidCast("Invalid type conversion");
    const std::string from = SourceList();
    std::string to = FDestinationDirectory;
    // Two NULs end the destination as a one-entry list.
    to += '\0';
    to += '\0';
    static const UINT functions[] = {FO_COPY, FO_DELETE, FO_MOVE, FO_RENAME};
    SHFILEOPSTRUCT op;
    op.hwnd = owner->Handle();
    // The table follows the enum's order: sCopy, sDelete, sMove, sRename.
    op.wFunc = functions[FOperation];
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = FlagsOf(FOptions);
    const int rc = SHFileOperation(&op);
    // A non-zero result takes its text from ShellLastFailure; success clears the old text.
    FLastFailure = rc == 0 ? "" : ShellLastFailure().Message;
    return rc == 0;
}

}  // namespace corvane
