// CvFileInfo.h - TCvFileInfo, everything the system knows about one file.
//
//     auto* info = new TCvFileInfo(Form);
//     info->SetFilename("notes.txt");
//     Label1->SetCaption(info->Typename());       // "plain text document"
//     Label2->SetCaption(info->Filesize());       // "12,345 Bytes"
//     if (info->Attributes().Contains(faReadOnly)) ...
//
// Setting Filename reads everything at once: the expanded name (empty when
// the file does not exist, and then every output is empty), the display and
// type names of the desktop, the three times as local date and time texts
// ("(Unbekannt)" for a time the file system does not keep, such as a birth
// time), the attributes, the size with digit grouping (64-bit), and the
// path forms.  The outputs are published with setters that discard the
// value.  A file that exists but cannot be opened shows its names, its
// attributes and path forms, and empty dates and size.
//
// Icons: the five icon properties stay empty until the platform draws the
// desktop's theme icons; IconLocation names the theme icon of the type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Classes.h"
#include "Sets.h"

namespace vcl {
class TIcon;
}

namespace corvane {

VCL_ENUM(TCvFileAttribute, faReadOnly, faHidden, faSystem, faDirectory, faArchive, faNormal, faTemporary,
         faAtomicWrite, faXActionWrite)
using TCvFileAttributes = vcl::Set<TCvFileAttribute>;

class TCvFileInfo : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCvFileInfo)
public:
    explicit TCvFileInfo(vcl::TComponent* AOwner);
    ~TCvFileInfo() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    const std::string& Filename() const { return FFilename; }
    void SetFile(const std::string& Value);
    void SetFilename(const std::string& Value) { SetFile(Value); }

    vcl::TIcon* Icon() const { return FIcon.get(); }
    vcl::TIcon* LargeIcon() const { return FLargeIcon.get(); }
    vcl::TIcon* SmallIcon() const { return FSmallIcon.get(); }
    vcl::TIcon* OpenIcon() const { return FOpenIcon.get(); }
    vcl::TIcon* LinkIcon() const { return FLinkIcon.get(); }
    // The icons' write access: discards the value.
    void SetNoIcon(const vcl::TIcon*) {}
    void SetIcon(const vcl::TIcon*) {}
    void SetLargeIcon(const vcl::TIcon*) {}
    void SetSmallIcon(const vcl::TIcon*) {}
    void SetOpenIcon(const vcl::TIcon*) {}
    void SetLinkIcon(const vcl::TIcon*) {}

#define CV_FILEINFO_TEXT(Name, Field) \
    const std::string& Name() const { return Field; } \
    void Set##Name(const std::string& Value) { FScratch = Value; }
    CV_FILEINFO_TEXT(Displayname, FDisplayname)
    CV_FILEINFO_TEXT(Typename, FTypename)
    CV_FILEINFO_TEXT(IconLocation, FIconLocation)
    CV_FILEINFO_TEXT(CreationDate, FCreationDate)
    CV_FILEINFO_TEXT(LastAccessDate, FLastAccessDate)
    CV_FILEINFO_TEXT(LastWriteDate, FLastWriteDate)
    CV_FILEINFO_TEXT(UNCFilename, FUNCFilename)
    CV_FILEINFO_TEXT(Filesize, FFilesize)
    CV_FILEINFO_TEXT(FullPathName, FFullPathName)
    CV_FILEINFO_TEXT(ShortPathName, FShortPathName)
#undef CV_FILEINFO_TEXT
    TCvFileAttributes Attributes() const { return FAttributes; }
    void SetAttributes(TCvFileAttributes) {}

private:
    void Clear();

    uint8_t FAbout = 0;
    std::string FFilename;
    std::unique_ptr<vcl::TIcon> FIcon, FLargeIcon, FSmallIcon, FOpenIcon, FLinkIcon;
    std::string FDisplayname, FTypename, FIconLocation, FCreationDate, FLastAccessDate, FLastWriteDate;
    std::string FUNCFilename, FFilesize, FFullPathName, FShortPathName, FScratch;
    TCvFileAttributes FAttributes;
};

}  // namespace corvane
