// ShellInfo.h - what the desktop knows about a file: the name it shows, the
// name of the file's type and the icon the type has in the icon theme.
//
// Types come from the desktop's MIME database through GIO content types:
// guessed from the name and, for files that can be read, from their first
// bytes.  Folders are "inode/directory".
#pragma once

#include <string>

namespace vcl {

struct TShellFileInfo {
    std::string DisplayName;  // the file's name as a folder view shows it (never with a NUL)
    std::string TypeName;     // "plain text document", "PNG image" ...
    std::string ContentType;  // "text/plain", "image/png" ...
    std::string IconName;     // the theme icon of the type: "text-x-generic" ...
};

// False (Info cleared) when Path names nothing.
bool GetShellFileInfo(const std::string& Path, TShellFileInfo& Info);

}  // namespace vcl
