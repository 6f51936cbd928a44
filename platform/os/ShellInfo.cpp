/*
 * Fills a TShellFileInfo for a path by stat-ing its expanded name and taking the last part as the
 * display name. It then asks GIO for a content type: a fixed one for folders, otherwise a guess
 * from the name and up to 4096 leading bytes of a regular file. The MIME type, description and
 * icon name all come from that type.
 */
#include "ShellInfo.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileApi.h"

namespace vcl {

namespace {

// Copies a GLib-allocated string and frees it; null gives an empty string.
std::string Take(gchar* S) {
    std::string r = S ? S : "";
    g_free(S);
    return r;
}

}  // namespace

bool GetShellFileInfo(const std::string& Path, TShellFileInfo& Info) {
    Info = TShellFileInfo();
    const std::string native = ExpandFileName(Path);
    struct stat st;
    if (native.empty() || stat(native.c_str(), &st) != 0) return false;
    const size_t slash = native.find_last_of('/');
    // "/" keeps its whole name, since the part after its slash would be empty.
    Info.DisplayName = slash == std::string::npos || native == "/" ? native : native.substr(slash + 1);
    if (const size_t nul = Info.DisplayName.find('\0'); nul != std::string::npos) Info.DisplayName.resize(nul);
    gchar* type = nullptr;
    if (S_ISDIR(st.st_mode)) {
        type = g_strdup("inode/directory");
    } else {
        // The first bytes decide where the name is not enough; read without
        // blocking, and only from regular files.
        unsigned char head[4096];
        ssize_t n = 0;
        if (S_ISREG(st.st_mode)) {
            const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                n = ::read(fd, head, sizeof head);
                ::close(fd);
            }
        }
        gboolean uncertain = FALSE;
        // When the file was not read, or read failed (n is -1), the guess rests on the name alone.
        type = g_content_type_guess(Info.DisplayName.c_str(), n > 0 ? head : nullptr, n > 0 ? size_t(n) : 0,
                                    &uncertain);
    }
    // Each GIO result is freed inside Take, and type is freed last.
    Info.ContentType = Take(g_content_type_get_mime_type(type));
    Info.TypeName = Take(g_content_type_get_description(type));
    Info.IconName = Take(g_content_type_get_generic_icon_name(type));
    g_free(type);
    return true;
}

}  // namespace vcl
