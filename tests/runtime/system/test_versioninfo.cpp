// TCvFileVersionInfo and the PE reader on PE files built by the test.
#include <gtest/gtest.h>

#include "CvFileVersionInfo.h"
#include "PeImage.h"
#include "TempDir.h"
#include "WinVer.h"

using namespace corvane;
using namespace vcl;
using corvane_test::TTempDir;
using corvane_test::TVersionSpec;
using corvane_test::TVersionWriter;

namespace {

// Builds an image holding a version block for Spec in Spec's language, writes it under Name and
// returns its path.
std::string WritePe(const TTempDir& Dir, const std::string& Name, const TVersionSpec& Spec) {
    return Dir.Write(Name, TVersionWriter::Image(TVersionWriter::VersionBlock(Spec), Spec.Language));
}

}  // namespace

TEST(FileVersionInfo, ReadsTheStringTableAndTheFixedInformation) {
    TTempDir dir("version");
    TVersionSpec spec;
    spec.Strings = {{"CompanyName", "Muster GmbH"}, {"FileVersion", "1.2.3.4"},
                    {"ProductName", "Prüfprogramm"},  {"LegalTrademarks", "™ Muster"},
                    {"Comments", std::string(3000, 'c')}};  // far beyond a 999-byte buffer
    const std::string app = WritePe(dir, "app.exe", spec);
    TCvFileVersionInfo ver(nullptr);
    ver.SetFilename(app);
    EXPECT_EQ(ver.vCompanyName(), "Muster GmbH");
    EXPECT_EQ(ver.vFileVersion(), "1.2.3.4");
    EXPECT_EQ(ver.vProductName(), "Prüfprogramm");
    EXPECT_EQ(ver.vLegalTradeMarks(), "™ Muster");
    // The long comment must come back whole.
    EXPECT_EQ(ver.vComments(), std::string(3000, 'c'));
    EXPECT_EQ(ver.vInternalName(), "");
    // The language text comes from the translation table.
    EXPECT_EQ(ver.vLanguage(), "German (Germany)");
    EXPECT_EQ(ver.vFileOs(), "Windows NT with 32bit Windows");
    EXPECT_EQ(ver.vFileType(), "Application");
    EXPECT_EQ(ver.vFileSubType(), "");
    // The setter is ignored.
    ver.SetvCompanyName("x");  // writing does nothing
    EXPECT_EQ(ver.vCompanyName(), "Muster GmbH");

    // A driver, then an application: the subtype of the second is empty.
    TVersionSpec driver;
    driver.FileType = 3;
    driver.FileSubtype = 1;
    // The driver spec has no strings, so the company name read from it is empty.
    ver.SetFilename(WritePe(dir, "printer.drv", driver));
    EXPECT_EQ(ver.vFileType(), "Driver");
    EXPECT_EQ(ver.vFileSubType(), "Printer Driver");
    EXPECT_EQ(ver.vCompanyName(), "");
    ver.SetFilename(app);
    // Loading the application again resets the subtype, so no field is kept from the previous
    // file.
    EXPECT_EQ(ver.vFileSubType(), "");
}

TEST(FileVersionInfo, FilesWithoutResourcesGiveEmptyValues) {
    TTempDir dir("version");
    TVersionSpec spec;
    spec.Strings = {{"CompanyName", "Muster GmbH"}};
    spec.Translation = false;  // no table: language and texts stay empty
    TCvFileVersionInfo ver(nullptr);
    ver.SetFilename(WritePe(dir, "notrans.exe", spec));
    EXPECT_EQ(ver.vFileType(), "Application");
    EXPECT_EQ(ver.vCompanyName(), "");
    EXPECT_EQ(ver.vLanguage(), "");
    // A text file starting with "MZ", a missing file and a directory each give empty fixed fields.
    for (const std::string& name : {dir.Write("text.txt", "MZ but nothing else"), dir / "missing.exe", dir.Path()}) {
        ver.SetFilename(name);
        EXPECT_EQ(ver.vFileType(), "") << name;
        EXPECT_EQ(ver.vFileOs(), "") << name;
    }
}

TEST(FileVersionInfo, SameNameIsNotReadAgain) {
    TTempDir dir("version");
    TVersionSpec spec;
    spec.Strings = {{"ProductName", "First"}};
    const std::string f = WritePe(dir, "a.exe", spec);
    TCvFileVersionInfo ver(nullptr);
    ver.SetFilename(f);
    spec.Strings = {{"ProductName", "Second"}};
    // The file is rewritten in place with new content under the same path.
    WritePe(dir, "a.exe", spec);
    ver.SetFilename(f);
    // Setting the same name again does not reread, so the old value remains until UpdateData
    // forces a reread.
    EXPECT_EQ(ver.vProductName(), "First");
    ver.UpdateData();
    EXPECT_EQ(ver.vProductName(), "Second");
}

TEST(VersionResources, QueriesAndBrokenImages) {
    TVersionSpec spec;
    // Language 0x0409 and code page 0x04B0 form the string-table key 040904B0 used in the query
    // below.
    spec.Language = 0x0409;
    spec.CodePage = 0x04B0;
    spec.Strings = {{"FileDescription", "Demo"}};
    const std::string image = TVersionWriter::Image(TVersionWriter::VersionBlock(spec), spec.Language);
    std::string raw, why;
    ASSERT_TRUE(ExtractVersionResource(reinterpret_cast<const uint8_t*>(image.data()), image.size(), raw, why)) << why;
    const std::vector<uint8_t> block = BuildVersionInfoBlock(raw);
    void* p;
    UINT len;
    // The path here is upper- and lower-cased differently from the stored names, and the lookup
    // still finds the value.
    ASSERT_TRUE(VerQueryValue(block.data(), "\\stringfileinfo\\040904B0\\FILEDESCRIPTION", &p, &len));
    EXPECT_EQ(std::string(static_cast<char*>(p), len), "Demo");
    // The root path yields VS_FIXEDFILEINFO, 13 32-bit fields, which is 52 bytes.
    ASSERT_TRUE(VerQueryValue(block.data(), "\\", &p, &len));
    EXPECT_EQ(len, 52u);
    EXPECT_EQ(static_cast<VS_FIXEDFILEINFO*>(p)->dwSignature, 0xFEEF04BDu);
    EXPECT_FALSE(VerQueryValue(block.data(), "\\StringFileInfo\\040904B0\\Nothing", &p, &len));
    char name[8];
    // An eight-byte buffer takes seven characters plus the terminator, and the return value is the
    // seven copied.
    EXPECT_EQ(VerLanguageName(0x0409, name, sizeof name), 7u);  // cut to the buffer
    EXPECT_STREQ(name, "English");

    // Every truncation of the image fails cleanly; so do bytes flipped in
    // the headers and the resource directory.
    for (size_t n = 0; n < image.size(); n += 7)
        EXPECT_FALSE(ExtractVersionResource(reinterpret_cast<const uint8_t*>(image.data()), n, raw, why)) << n;
    for (size_t at : {size_t{0x3C}, size_t{0x86}, size_t{0x98}, size_t{0x98 + 96 + 20}, size_t{0x200 + 12},
                      size_t{0x200 + 20}, size_t{0x200 + 76}, size_t{0x200 + 88}}) {
        std::string bad = image;
        // Each offset gets the bytes 0xFF, 0x7F, making the 16-bit little-endian value there
        // 0x7FFF; the results are not checked, only that extracting and walking finish.
        bad[at] = static_cast<char>(0xFF);
        bad[at + 1] = static_cast<char>(0x7F);
        ExtractVersionResource(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), raw, why);
        BuildVersionInfoBlock(raw);  // whatever was found must be safe to walk
    }
}
