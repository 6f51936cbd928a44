// Trash.h - the desktop's trash, as the freedesktop.org trash specification
// defines it.
//
// A file on the file system of the home trash ($XDG_DATA_HOME/Trash, by
// default ~/.local/share/Trash) goes there; a file on another file system
// goes to that file system's trash: $topdir/.Trash/$uid when the
// administrator made $topdir/.Trash (a folder, not a link, with the sticky
// bit), else $topdir/.Trash-$uid (made as needed, mode 0700).  A file
// whose file system has no usable trash is not deleted: the move fails.
//
// Each trashed file gets an info file info/<name>.trashinfo, made first and
// exclusively (so two processes never take the same name), holding
//     [Trash Info]
//     Path=<the original path, percent-encoded; relative to $topdir in a
//          file system's own trash>
//     DeletionDate=<local time, YYYY-MM-DDThh:mm:ss>
// and then the file is renamed to files/<name>.  A name taken already gets
// a number: "notes.txt", "notes.2.txt", "notes.3.txt" ...
#pragma once

#include <string>

#include "WinBase.h"

namespace vcl {

// The home trash folder ($XDG_DATA_HOME/Trash); "" without a home.
std::string HomeTrashDir();
// The trash folder Path would go to, and the folder its info Path= is
// relative to ("" for the home trash: absolute paths).  False (with the
// last error) when the file system has no usable trash.
bool TrashDirFor(const std::string& Path, std::string& TrashDir, std::string& TopDir);
// Moves a file or folder to its trash.  TrashedName (may be null) gets the
// name it has there.  FALSE with the last error on failure, the file left
// where it was.
BOOL MoveToTrash(const std::string& Path, std::string* TrashedName = nullptr);
// Percent-encodes a path for the Path= key (bytes outside the unreserved
// characters and '/').
std::string TrashPathEncode(const std::string& Path);

}  // namespace vcl
