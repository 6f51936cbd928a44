// TCvFileCRC: the check values, empty files, the block boundaries of the
// sliced tables, files that cannot be read, and changes during a
// background computation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "CvFileCRC.h"
#include "Forms.h"
#include "Windows.h"
#include "TempDir.h"

using namespace corvane;
using corvane_test::TTempDir;

namespace {

// The byte-wise definitions, to hold the sliced versions against.
uint32_t Crc32Plain(const std::string& S) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : S) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

uint16_t Crc16Plain(const std::string& S) {
    uint16_t c = 0xFFFF;
    for (unsigned char b : S) {
        c ^= static_cast<uint16_t>(b << 8);
        for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
    }
    return c;
}

std::string Hex(uint32_t V, int Digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", Digits, V);
    return buf;
}

}  // namespace

TEST(FileCRC, CheckValuesAndEmptyFiles) {
    TTempDir dir("crc");
    const std::string check = dir.Write("check.txt", "123456789");
    const std::string empty = dir.Write("empty.txt", "");
    TCvFileCRC crc(nullptr);
    crc.SetFilename(check);
    EXPECT_EQ(crc.CRC(), "29B1");  // CRC-16/CCITT-FALSE
    crc.SetUse32Bit(true);          // recomputes at once
    EXPECT_EQ(crc.CRC(), "CBF43926");
    crc.SetFilename(empty);
    EXPECT_EQ(crc.CRC(), "00000000");
    crc.Set32(false);
    EXPECT_EQ(crc.CRC(), "FFFF");  // four digits like every other CRC-16
    crc.SetCRC("1234");            // writing has no effect
    EXPECT_EQ(crc.CRC(), "FFFF");
    crc.SetFilename(dir / "missing.txt");
    EXPECT_EQ(crc.CRC(), "");
    crc.SetFilename(dir.Path());  // a folder is no file
    EXPECT_EQ(crc.CRC(), "");
}

TEST(FileCRC, SlicedTablesMatchTheDefinitionAcrossBlocks) {
    // Lengths around the 8-, 16- and 64-byte steps and the 32 KB blocks.
    std::mt19937 rng(7);
    TTempDir dir("crc");
    TCvFileCRC crc(nullptr);
    for (size_t len : {1u, 7u, 8u, 15u, 16u, 17u, 31u, 63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 32767u, 32768u, 32769u, 100000u}) {
        std::string data(len, '\0');
        for (char& c : data) c = static_cast<char>(rng());
        const std::string f = dir.Write("f" + std::to_string(len), data);
        crc.SetUse32Bit(true);
        crc.SetFilename(f);
        EXPECT_EQ(crc.CRC(), Hex(Crc32Plain(data), 8)) << len;
        crc.SetUse32Bit(false);
        EXPECT_EQ(crc.CRC(), Hex(Crc16Plain(data), 4)) << len;
    }
    // Split updates give the same value as one.
    const std::string s = "The quick brown fox jumps over the lazy dog";
    uint32_t c = Crc32Update(0xFFFFFFFFu, s.data(), 10);
    c = Crc32Update(c, s.data() + 10, s.size() - 10);
    EXPECT_EQ(~c, 0x414FA339u);
}

TEST(FileCRC, UnreadableFileShowsTheMessageAndFiresTheEvent) {
    TTempDir dir("crc");
    // A pipe exists as a file but is never read: it would block forever.
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<vcl::TMessageBoxRequest> boxes;
    vcl::TScriptScope scope(nullptr, [&](const vcl::TMessageBoxRequest& R) {
        boxes.push_back(R);
        return 1;
    });
    TCvFileCRC crc(nullptr);
    vcl::TObject* sender = nullptr;
    crc.SetOnFileOpenError([&](vcl::TObject* S) { sender = S; });
    crc.SetFilename(fifo);
    EXPECT_EQ(crc.CRC(), "");
    EXPECT_EQ(sender, &crc);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Error opening the file");
}

TEST(FileCRC, BackgroundComputationFollowsChangesMadeMeanwhile) {
    TTempDir dir("crc");
    const std::string big = dir.Write("big.bin", std::string(5 * 32768, 'x'));
    const std::string check = dir.Write("check.txt", "123456789");
    // A message handled between two blocks sets another file, as an event
    // handler of the user interface might; another frees the component.
    auto* crc = new TCvFileCRC(nullptr);
    crc->SetUse32Bit(true);
    crc->SetBackground(true);
    vcl::HWND wnd = vcl::AllocateHWnd([&](vcl::TMessage& M) {
        if (M.Msg == vcl::WM_USER) crc->SetFilename(check);
        if (M.Msg == vcl::WM_USER + 1) {
            delete crc;
            crc = nullptr;
        }
    });
    vcl::PostMessage(wnd, vcl::WM_USER, 0, 0);
    crc->SetFilename(big);
    EXPECT_EQ(crc->Filename(), check);
    EXPECT_EQ(crc->CRC(), "CBF43926");

    vcl::PostMessage(wnd, vcl::WM_USER + 1, 0, 0);
    crc->SetFilename(big);  // freed inside: must return without touching it
    EXPECT_EQ(crc, nullptr);
    vcl::DeallocateHWnd(wnd);
}
