/*
 * Reads the version resource of the file named by Filename into a fixed array of texts.
 * SetFilename reruns UpdateData only when the name changes. UpdateData clears all values and
 * fetches the resource block. It then decodes the fixed part into OS, type and subtype texts, and
 * uses the first translation entry to read the language name and twelve string values. Any failed
 * step leaves the values not yet filled empty.
 */
#include "CvFileVersionInfo.h"

#include <cstring>
#include <vector>

#include "SysUtils.h"
#include "WinVer.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvFileVersionInfo, vcl::TComponent) {
    using T = TCvFileVersionInfo;
    B.Property("About", &T::About, &T::SetAbout);
    B.Property("Filename", &T::Filename, &T::SetFilename);
    B.Property("vComments", &T::vComments, &T::SetvComments);
    B.Property("vCompanyName", &T::vCompanyName, &T::SetvCompanyName);
    B.Property("vFileDescription", &T::vFileDescription, &T::SetvFileDescription);
    B.Property("vFileVersion", &T::vFileVersion, &T::SetvFileVersion);
    B.Property("vInternalName", &T::vInternalName, &T::SetvInternalName);
    B.Property("vLegalCopyright", &T::vLegalCopyright, &T::SetvLegalCopyright);
    B.Property("vLegalTradeMarks", &T::vLegalTradeMarks, &T::SetvLegalTradeMarks);
    B.Property("vOriginalFilename", &T::vOriginalFilename, &T::SetvOriginalFilename);
    B.Property("vPrivateBuild", &T::vPrivateBuild, &T::SetvPrivateBuild);
    B.Property("vProductName", &T::vProductName, &T::SetvProductName);
    B.Property("vProductVersion", &T::vProductVersion, &T::SetvProductVersion);
    B.Property("vSpecialBuild", &T::vSpecialBuild, &T::SetvSpecialBuild);
    B.Property("vLanguage", &T::vLanguage, &T::SetvLanguage);
    B.Property("vFileOs", &T::vFileOs, &T::SetvFileOs);
    B.Property("vFileType", &T::vFileType, &T::SetvFileType);
    B.Property("vFileSubType", &T::vFileSubType, &T::SetvFileSubType);
}

void TCvFileVersionInfo::SetFilename(const std::string& Value) {
    // Setting the same name again does not reread a file that changed on disk.
    if (Value == FFilename) return;
    FFilename = Value;
    UpdateData();
}

// Run before every read so a file without a resource shows nothing from the previous one.
void TCvFileVersionInfo::SetNoInfo() {
    for (std::string& v : FValues) v.clear();
}

// In dwFileOS the high word is the base system and the low word the windowing layer; 0x40004 is NT
// plus 32-bit Windows. Only the exact combinations listed give text, and any other gives empty
// text.
std::string TCvFileVersionInfo::FileOsText(uint32_t FileOs) {
    switch (FileOs) {
        case 0x00000: return "Unknown";
        case 0x10000: return "DOS";
        case 0x10001: return "Windows 16bit";
        case 0x10004: return "Win32 API on DOS";
        case 0x20000: return "OS/2 16bit";
        case 0x20002: return "OS/2 Presentation Manager 16bit";
        case 0x30000: return "OS/2 32bit";
        case 0x30003: return "Os/2 Presentation Manager 32bit";
        case 0x40000: return "Windows NT";
        case 0x40004: return "Windows NT with 32bit Windows";
        default: return "";
    }
}

// Any code not listed gives empty text.
std::string TCvFileVersionInfo::FileTypeText(uint32_t FileType) {
    switch (FileType) {
        case 0: return "Unknown";
        case 1: return "Application";
        case 2: return "Dynamic-Link Library";
        case 3: return "Driver";
        case 4: return "Font";
        case 5: return "Virtual Device Driver";
        case 7: return "Static-Link Libray";
        default: return "";
    }
}

// A subtype is only read for drivers and fonts. The type is chosen by the text from FileTypeText,
// so that must be filled first. Indices are checked against each table's size; driver subtype 2
// gives "Keyboard Driver", and 12 gives empty.
std::string TCvFileVersionInfo::FileSubTypeText(const std::string& TypeText, uint32_t SubType) {
    if (TypeText == "Driver") {
        static const char* const drivers[] = {"Unkonwn",        "Printer Driver", "Keyboard Driver",
                                              "Language Driver", "Display Driver", "Mouse Driver",
                                              "NetWork Driver",  "System Driver",  "Installable Driver",
                                              "Sound Driver"};
        return SubType < 10 ? drivers[SubType] : "";
    }
    if (TypeText == "Font") {
        static const char* const fonts[] = {"Unkonwn", "Raster Font", "Vector Font", "TrueType Font"};
        return SubType < 4 ? fonts[SubType] : "";
    }
    return "";
}

void TCvFileVersionInfo::UpdateData() {
    SetNoInfo();
    DWORD handle = 0;
    // Zero means no version resource or an unreadable file, and all values stay empty. handle is
    // passed on to GetFileVersionInfo.
    const DWORD size = GetFileVersionInfoSize(FFilename.c_str(), &handle);
    if (size == 0) return;
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfo(FFilename.c_str(), handle, size, block.data())) return;

    void* p = nullptr;
    UINT len = 0;
    // The root path yields the fixed file info. The length check rejects a short block, and memcpy
    // copies it into an aligned local.
    if (VerQueryValue(block.data(), "\\", &p, &len) && len >= sizeof(VS_FIXEDFILEINFO)) {
        VS_FIXEDFILEINFO fixed;
        std::memcpy(&fixed, p, sizeof fixed);
        FValues[vFileOs_] = FileOsText(fixed.dwFileOS);
        FValues[vFileType_] = FileTypeText(fixed.dwFileType);
        FValues[vFileSubType_] = FileSubTypeText(FValues[vFileType_], fixed.dwFileSubtype);
    }
    // The translation table holds pairs of 16-bit language and code page, and only the first pair
    // is used. With none, the fixed-part texts stay while the strings stay empty.
    if (!VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &p, &len) || len < 4) return;
    const uint8_t* t = static_cast<const uint8_t*>(p);
    // The bytes are assembled low first; language 0x0409 with code page 0x04B0 gives the key
    // "040904B0".
    const uint16_t language = static_cast<uint16_t>(t[0] | t[1] << 8);
    const uint16_t codePage = static_cast<uint16_t>(t[2] | t[3] << 8);
    const std::string key = IntToHex(uint32_t{language}, 4) + IntToHex(uint32_t{codePage}, 4);
    char name[300];
    // The language name is cut to fit the 300-character buffer.
    VerLanguageName(language, name, sizeof name);
    FValues[vLanguage_] = name;
    // keys[i] is stored at FValues[i], so this order must match the first twelve value indices.
    // Reordering either one puts texts under the wrong property.
    static const char* const keys[] = {"Comments",        "CompanyName",    "FileDescription", "FileVersion",
                                       "InternalName",    "LegalCopyright", "LegalTrademarks", "OriginalFilename",
                                       "PrivateBuild",    "ProductName",    "ProductVersion",  "SpecialBuild"};
    for (int i = 0; i < 12; ++i) {
        const std::string path = "\\StringFileInfo\\" + key + "\\" + keys[i];
        // A key missing from the block leaves its value empty; otherwise len characters are
        // copied.
        if (VerQueryValue(block.data(), path.c_str(), &p, &len))
            FValues[i] = std::string(static_cast<const char*>(p), len);
    }
}

}  // namespace corvane
