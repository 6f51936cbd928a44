// TCvSystemInfo: figures against the system's own, the registry facts and
// the stored organisation, the key locks, and streaming.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "Classes.h"
#include "CvSystemInfo.h"
#include "Filer.h"
#include "Registry.h"
#include "SysInfo.h"
#include "SysResources.h"
#include "TempDir.h"
#include "Windows.h"

using namespace corvane;
using namespace vcl;
using corvane_test::TTempDir;

namespace {

// A registry of the test's own, so that stored values never reach the
// user's and the user's never reach the test.
class SystemInfoTest : public ::testing::Test {
protected:
    void SetUp() override { SetRegistryRoot(FDir.Path()); }
    void TearDown() override {
        SetMemoryStatusProvider(nullptr);
        SetRegistryRoot(FDir.Path() + "-unused");
    }
    TTempDir FDir{"sysinfo"};
};

}  // namespace

TEST_F(SystemInfoTest, MemoryFiguresAre64BitAndUsedSubtractsFirst) {
    // 6 GiB of which 5 GiB - 1 byte are free: above 4 GB, and
    // the used figure is not the difference of the two rounded ones.
    const uint64_t total = uint64_t{6} << 30, avail = (uint64_t{5} << 30) - 1;
    SetMemoryStatusProvider([&](uint64_t& T, uint64_t& A) {
        T = total;
        A = avail;
        return true;
    });
    TCvSystemInfo info(nullptr);
    EXPECT_EQ(info.PhysMemoryTotal(), std::to_string(total / 1024) + " KB");
    EXPECT_EQ(info.PhysMemoryAvail(), std::to_string(avail / 1024) + " KB");
    EXPECT_EQ(info.PhysMemUsed(), std::to_string((total - avail) / 1024) + " KB");
    EXPECT_NE((total - avail) / 1024, total / 1024 - avail / 1024);
    EXPECT_EQ(info.MemoryLoaded(), std::to_string((total - avail) * 100 / total) + " %");
    // Page file figures hold at least the physical memory.
    const uint64_t pageTotal = std::strtoull(info.PagesFileTotal().c_str(), nullptr, 10);
    EXPECT_GE(pageTotal, total / 1024 / 1024);
    EXPECT_EQ(info.VirtualMemTotal().substr(info.VirtualMemTotal().size() - 3), " MB");
}

TEST_F(SystemInfoTest, FactsOfTheMachine) {
    TCvSystemInfo info(nullptr);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(info.ComputerName(), host);
    EXPECT_FALSE(info.UserName().empty());
    EXPECT_EQ(info.ProcessorCount(), sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_EQ(info.System(), osWinNT);
    EXPECT_NE(info.WindowsVersion().find('.'), std::string::npos);
    EXPECT_EQ(info.Colors(), 0);  // no palette on a true-colour screen
    EXPECT_EQ(info.PixelsPerInch(), 96);
    EXPECT_GT(info.ScreenWidth(), 0);
    EXPECT_EQ(info.SystemDir(), "/usr/lib");
    EXPECT_EQ(info.TempFilesDir().back(), '/');
    EXPECT_EQ(info.ProgramFilesDir(), "/opt");
    EXPECT_EQ(info.WindowsVersionString(), OsReleaseName());
#if defined(__x86_64__)
    EXPECT_EQ(info.ProcessorType(), "Intel Pentium Pro");
    EXPECT_TRUE(info.CoProcessor());
#endif
    // Writing changes nothing.
    const int w = info.ScreenWidth();
    info.SetScreenWidth(w + 17);
    info.SetComputerName("elsewhere");
    EXPECT_EQ(info.ScreenWidth(), w);
    EXPECT_EQ(info.ComputerName(), host);
}

TEST_F(SystemInfoTest, ProcessorClassesAndTheirTexts) {
    struct TCase {
        const char* CpuInfo;
        const char* Machine;
        const char* Text;
    } cases[] = {
        {"cpu family\t: 6\nmodel\t\t: 85\n", "x86_64", "Intel Pentium Pro"},
        {"cpu family\t: 25\n", "x86_64", "Intel Pentium Pro"},  // AMD Zen 3 is family 25
        {"cpu family\t: 5\n", "i586", "Intel Pentium"},
        {"cpu family\t: 4\n", "i486", "Intel 486"},
        {"cpu\t\t: 604e\n", "ppc", "PPC 604"},
        {"processor\t: 0\nFeatures\t: fp asimd\n", "aarch64", "Unknown"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TCvSystemInfo::ProcessorTypeText(ProcessorTypeFromCpuInfo(c.CpuInfo, c.Machine)), c.Text)
            << c.CpuInfo;
    EXPECT_EQ(TCvSystemInfo::ProcessorTypeText(21064), "Alpha 21064");
    EXPECT_EQ(TCvSystemInfo::ProcessorTypeText(8664), "Unknown");
}

TEST_F(SystemInfoTest, OrganisationAndInstallDateFromTheRegistry) {
    ::unsetenv("ORGANIZATION");
    TCvSystemInfo info(nullptr);
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", true));
    if (!reg.ValueExists("RegisteredOrganization")) {  // /etc/organization may set one
        EXPECT_EQ(info.CompanyName(), "No Organisation registered");
    }
    reg.WriteString("RegisteredOrganization", "Muster GmbH");
    EXPECT_EQ(info.CompanyName(), "Muster GmbH");
    reg.WriteString("RegisteredOwner", "Erika Mustermann");
    EXPECT_EQ(info.Owner(), "Erika Mustermann");

    // 2001-02-03 04:05:06 packed: date (21 << 9 | 2 << 5 | 3), time (4 << 11 | 5 << 5 | 3).
    const uint32_t packed = ((21u << 9 | 2u << 5 | 3u) << 16) | (4u << 11 | 5u << 5 | 3u);
    const uint8_t bytes[4] = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), uint8_t(packed >> 24)};
    reg.WriteBinaryData("FirstInstallDateTime", bytes, 4);
    EXPECT_EQ(info.WindowsInstallDate(), "02/03/2001 04:05:06");
    // Bytes that are no date, and a missing value, give an empty text.
    const uint8_t bad[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    reg.WriteBinaryData("FirstInstallDateTime", bad, 4);
    EXPECT_EQ(info.WindowsInstallDate(), "");
    reg.WriteBinaryData("FirstInstallDateTime", bytes, 3);
    EXPECT_EQ(info.WindowsInstallDate(), "");
}

TEST_F(SystemInfoTest, KeyLocksAndStreaming) {
    TCvSystemInfo info(nullptr);
    info.SetCapsLock(true);
    info.SetCapsLock(true);
    EXPECT_TRUE(info.CapsLock());
    info.SetNumLock(true);
    EXPECT_TRUE(info.NumLock());

    // A stored NumLock of False switches it off when the form loads; the
    // other stored values land in the scratch fields.
    RegisterClass(TCvSystemInfo::StaticClass());
    const std::string written = ComponentToString(&info);
    EXPECT_NE(written.find("NumLock = True"), std::string::npos);
    EXPECT_NE(written.find("TempFilesDir = "), std::string::npos);
    const std::string form =
        "object SystemInfo1: TCvSystemInfo\n  NumLock = False\n  ScreenWidth = 12345\n  UserName = 'nobody'\nend\n";
    TCvSystemInfo loaded(nullptr);
    StringToComponent(form, &loaded);
    EXPECT_FALSE(info.NumLock());
    EXPECT_NE(loaded.ScreenWidth(), 12345);
    info.SetCapsLock(false);
    EXPECT_FALSE(info.CapsLock());
}
