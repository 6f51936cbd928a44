// CvFileVersionInfo.h - TCvFileVersionInfo, the version resource of a
// Windows executable.
//
//     auto* ver = new TCvFileVersionInfo(Form);
//     ver->SetFilename("setup.exe");
//     Label1->SetCaption(ver->vProductName() + " " + ver->vFileVersion());
//     Label2->SetCaption(ver->vLanguage());      // "German (Germany)"
//
// Setting a new Filename reads the file's version resource (of any size)
// at once; setting the same name again reads nothing.  The twelve texts come
// from the string table of the first language the file lists; vLanguage
// names that language; vFileOs, vFileType and vFileSubType describe the
// fixed information.  A file without a version resource, or one that cannot
// be read, empties all sixteen values.  The values are published with a
// setter that discards what is written.
#pragma once

#include <cstdint>
#include <string>

#include "Classes.h"

namespace corvane {

class TCvFileVersionInfo : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCvFileVersionInfo)
public:
    explicit TCvFileVersionInfo(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    const std::string& Filename() const { return FFilename; }
    void SetFilename(const std::string& Value);

    // The values' write access: does nothing.
    void SetStr(const std::string&) {}
    enum TValue {
        vComments_, vCompanyName_, vFileDescription_, vFileVersion_, vInternalName_, vLegalCopyright_,
        vLegalTradeMarks_, vOriginalFilename_, vPrivateBuild_, vProductName_, vProductVersion_, vSpecialBuild_,
        vLanguage_, vFileOs_, vFileType_, vFileSubType_, ValueCount
    };
#define CV_VERSION_VALUE(Name) \
    const std::string& Name() const { return FValues[Name##_]; } \
    void Set##Name(const std::string& Value) { SetStr(Value); }
    CV_VERSION_VALUE(vComments)
    CV_VERSION_VALUE(vCompanyName)
    CV_VERSION_VALUE(vFileDescription)
    CV_VERSION_VALUE(vFileVersion)
    CV_VERSION_VALUE(vInternalName)
    CV_VERSION_VALUE(vLegalCopyright)
    CV_VERSION_VALUE(vLegalTradeMarks)
    CV_VERSION_VALUE(vOriginalFilename)
    CV_VERSION_VALUE(vPrivateBuild)
    CV_VERSION_VALUE(vProductName)
    CV_VERSION_VALUE(vProductVersion)
    CV_VERSION_VALUE(vSpecialBuild)
    CV_VERSION_VALUE(vLanguage)
    CV_VERSION_VALUE(vFileOs)
    CV_VERSION_VALUE(vFileType)
    CV_VERSION_VALUE(vFileSubType)
#undef CV_VERSION_VALUE

    // Empties the sixteen values.
    void SetNoInfo();
    // Reads the file's version resource again.
    void UpdateData();

    // The texts of the fixed information's fields ("Windows NT with 32bit
    // Windows", "Application", "Printer Driver"...).
    static std::string FileOsText(uint32_t FileOs);
    static std::string FileTypeText(uint32_t FileType);
    static std::string FileSubTypeText(const std::string& TypeText, uint32_t SubType);

private:
    uint8_t FAbout = 0;
    std::string FFilename;
    std::string FValues[ValueCount];
};

}  // namespace corvane
