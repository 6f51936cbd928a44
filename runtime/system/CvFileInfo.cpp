/*
 * Gathers text facts about one file whenever its name is set. SetFile first clears every output,
 * expands the name, and stops if the file has no attributes. Otherwise it collects the shell's
 * display and type names, the attribute set, the size and three times from an open handle, and the
 * UNC, full and short path forms. DateText turns file times into local text, and PathForm runs a
 * path query with a buffer that grows when needed. The five icons are created empty and live as
 * long as the component.
 */
#include "CvFileInfo.h"

#include <vector>

#include "DateTime.h"
#include "FileApi.h"
#include "Graphics.h"
#include "ShellInfo.h"
#include "SysUtils.h"

namespace corvane {

using namespace vcl;

// Filename's setter is SetFile, so every write of the property reruns the whole lookup.
VCL_PUBLISHED(TCvFileInfo, vcl::TComponent) {
    using T = TCvFileInfo;
    B.Property("About", &T::About, &T::SetAbout);
    B.Property("Filename", &T::Filename, &T::SetFile);
    B.Property("Icon", &T::Icon, &T::SetIcon);
    B.Property("LargeIcon", &T::LargeIcon, &T::SetLargeIcon);
    B.Property("SmallIcon", &T::SmallIcon, &T::SetSmallIcon);
    B.Property("OpenIcon", &T::OpenIcon, &T::SetOpenIcon);
    B.Property("LinkIcon", &T::LinkIcon, &T::SetLinkIcon);
    B.Property("Displayname", &T::Displayname, &T::SetDisplayname);
    B.Property("Typename", &T::Typename, &T::SetTypename);
    B.Property("IconLocation", &T::IconLocation, &T::SetIconLocation);
    B.Property("CreationDate", &T::CreationDate, &T::SetCreationDate);
    B.Property("LastAccessDate", &T::LastAccessDate, &T::SetLastAccessDate);
    B.Property("LastWriteDate", &T::LastWriteDate, &T::SetLastWriteDate);
    B.Property("Attributes", &T::Attributes, &T::SetAttributes);
    B.Property("UNCFilename", &T::UNCFilename, &T::SetUNCFilename);
    B.Property("Filesize", &T::Filesize, &T::SetFilesize);
    B.Property("FullPathName", &T::FullPathName, &T::SetFullPathName);
    B.Property("ShortPathName", &T::ShortPathName, &T::SetShortPathName);
}

namespace {

// Text shown for a time the file system does not keep or that cannot be converted.
const char* const Unknown = "(Unbekannt)";

// A file time as the local date and time text.  A zero time is one the file
// system does not keep.
std::string DateText(const FILETIME& Time) {
    // A zero FILETIME stands for a time that is not kept. It is shown as Unknown rather than being
    // converted as the start of the FILETIME count.
    if (FileTimeToUInt64(Time) == 0) return Unknown;
    FILETIME local;
    SYSTEMTIME st;
    // The local conversion applies the time zone; a failure in either step also gives Unknown.
    if (!FileTimeToLocalFileTime(&Time, &local) || !FileTimeToSystemTime(&local, &st)) return Unknown;
    // The encoders raise an Exception for parts out of range; it is caught below.
    try {
        const TDateTime d = EncodeDate(st.wYear, st.wMonth, st.wDay);
        const TDateTime t = EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
        // The date is whole days and the time a day fraction, so their sum is the combined moment.
        return DateTimeToStr(d + t);
    } catch (const Exception&) {
        return Unknown;
    }
}

// Call follows the Windows path-query convention. A return not less than the buffer size is the
// size needed, so the buffer grows to n and the call is repeated. For example, a 1500-character
// path first returns 1501, then 1500 with a 1501 buffer. A string is kept only when 0 < n < size;
// zero (failure) or a still-too-small buffer gives empty text.
std::string PathForm(DWORD (*Call)(const char*, char*, DWORD), const std::string& Name) {
    std::vector<char> buf(1000);
    DWORD n = Call(Name.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n >= buf.size()) {  // longer than the classic 999 characters: ask for its size
        buf.resize(n);
        n = Call(Name.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    }
    return n > 0 && n < buf.size() ? std::string(buf.data(), n) : std::string();
}

// Reorders GetFullPathName's arguments to the (name, buffer, size) shape PathForm calls, and asks
// for no file-part pointer.
DWORD FullPath(const char* Name, char* Buffer, DWORD Size) { return GetFullPathName(Name, Size, Buffer, nullptr); }

}  // namespace

// Each icon is owned here; the getters hand out raw pointers valid for the component's lifetime.
TCvFileInfo::TCvFileInfo(TComponent* AOwner)
    : TComponent(AOwner),
      FIcon(std::make_unique<TIcon>()),
      FLargeIcon(std::make_unique<TIcon>()),
      FSmallIcon(std::make_unique<TIcon>()),
      FOpenIcon(std::make_unique<TIcon>()),
      FLinkIcon(std::make_unique<TIcon>()) {}

TCvFileInfo::~TCvFileInfo() = default;

// Resets every text and the attribute set, so a failed SetFile leaves nothing from the previous
// file. The icons are not touched.
void TCvFileInfo::Clear() {
    FFilename.clear();
    FDisplayname.clear();
    FTypename.clear();
    FIconLocation.clear();
    FCreationDate.clear();
    FLastAccessDate.clear();
    FLastWriteDate.clear();
    FUNCFilename.clear();
    FFilesize.clear();
    FFullPathName.clear();
    FShortPathName.clear();
    FAttributes = TCvFileAttributes();
}

void TCvFileInfo::SetFile(const std::string& Value) {
    Clear();
    // A relative name becomes absolute. An empty result or unreadable attributes mean no such
    // file, and then even Filename stays empty.
    const std::string name = ExpandFileName(Value);
    if (name.empty() || GetFileAttributes(name.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    FFilename = name;

    TShellFileInfo shell;
    // Shell info is optional: if it fails, the three names stay empty and the rest still runs.
    if (GetShellFileInfo(name, shell)) {
        FDisplayname = shell.DisplayName;
        FTypename = shell.TypeName;
        FIconLocation = shell.IconName;
    }

    // The attributes are read a second time; the file may be gone by now, which the check below
    // covers.
    const DWORD a = GetFileAttributes(name.c_str());
    // Maps each Windows bit to its set member; sparse sets faAtomicWrite and reparse point sets
    // faXActionWrite. For example, attributes 0x3 give {faReadOnly, faHidden}. faNormal is not in
    // the map.
    const std::pair<DWORD, TCvFileAttribute> map[] = {
        {FILE_ATTRIBUTE_READONLY, faReadOnly},    {FILE_ATTRIBUTE_HIDDEN, faHidden},
        {FILE_ATTRIBUTE_SYSTEM, faSystem},        {FILE_ATTRIBUTE_DIRECTORY, faDirectory},
        {FILE_ATTRIBUTE_ARCHIVE, faArchive},      {FILE_ATTRIBUTE_TEMPORARY, faTemporary},
        {FILE_ATTRIBUTE_SPARSE_FILE, faAtomicWrite}, {FILE_ATTRIBUTE_REPARSE_POINT, faXActionWrite}};
    if (a != INVALID_FILE_ATTRIBUTES)
        for (const auto& [bit, member] : map)
            if (a & bit) FAttributes.Include(member);

    // Sizes and times from the open file; a file that cannot be opened
    // keeps them empty rather than showing values of no file.
    HANDLE h = CreateFile(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // FILE_FLAG_BACKUP_SEMANTICS lets directories be opened too, so they also get times.
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION fi;
        if (GetFileInformationByHandle(h, &fi)) {
            // The two 32-bit halves are joined; high 1 and low 0 give 4294967296.
            const uint64_t size = (uint64_t{fi.nFileSizeHigh} << 32) | fi.nFileSizeLow;
            // "#,##0" groups thousands, so 12345 becomes "12,345 Bytes".
            FFilesize = FormatFloat("#,##0", static_cast<Extended>(size)) + " Bytes";
            FCreationDate = DateText(fi.ftCreationTime);
            FLastAccessDate = DateText(fi.ftLastAccessTime);
            FLastWriteDate = DateText(fi.ftLastWriteTime);
        }
        // Closed whether or not the information could be read.
        CloseHandle(h);
    }

    // The path forms are filled even when the file could not be opened.
    FUNCFilename = ExpandUNCFileName(name);
    FFullPathName = PathForm(FullPath, name);
    FShortPathName = PathForm(GetShortPathName, name);
}

}  // namespace corvane
