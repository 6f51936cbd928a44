// PeImage.h - builds small PE images with a version resource, for the tests,
// the fuzzing seeds and the showcase.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace corvane_test {

// Inputs to VersionBlock: the version words and values copied into the fixed block, plus Language
// and CodePage, which name the string table and fill the Translation value.
struct TVersionSpec {
    uint32_t FileVersionMS = 0x00010002, FileVersionLS = 0x00030004;
    uint32_t FileOS = 0x40004, FileType = 1, FileSubtype = 0;
    uint16_t Language = 0x0407, CodePage = 0x04E4;
    bool Translation = true;
    std::vector<std::pair<std::string, std::string>> Strings;  // ASCII or UTF-8 (BMP only)
};

class TVersionWriter {
public:
    // A node: wLength, wValueLength, wType, key, padding, value, padding, children.
    static std::string Node(const std::string& Key, const std::string& Value, bool Text, uint16_t ValueLength,
                            const std::string& Children) {
        // Six zero bytes hold wLength, wValueLength and wType until the end, when the size is
        // known; wLength ends with the children, so padding a caller adds afterwards falls outside
        // it.
        std::string n(6, '\0');
        n += Utf16(Key);
        n += std::string(2, '\0');
        Pad(n);
        n += Value;
        Pad(n);
        n += Children;
        Put16(n, 0, static_cast<uint16_t>(n.size()));
        Put16(n, 2, ValueLength);
        Put16(n, 4, Text ? 1 : 0);
        return n;
    }
    static std::string Utf16(const std::string& S) {
        std::string r;
        for (size_t i = 0; i < S.size();) {
            uint32_t c = static_cast<unsigned char>(S[i]);
            // A lead byte of 0xE0 or more takes two continuation bytes and 0xC0 or more one; e.g.
            // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, emitted low byte first as E9 00.
            int extra = c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            if (extra) c &= extra == 2 ? 0x0F : 0x1F;
            ++i;
            while (extra-- > 0 && i < S.size()) c = (c << 6) | (static_cast<unsigned char>(S[i++]) & 0x3F);
            r += static_cast<char>(c & 0xFF);
            r += static_cast<char>(c >> 8);
        }
        return r;
    }
    static void Pad(std::string& S) {
        while (S.size() % 4) S += '\0';
    }
    static void Put16(std::string& S, size_t At, uint16_t V) {
        S[At] = static_cast<char>(V & 0xFF);
        S[At + 1] = static_cast<char>(V >> 8);
    }
    static void Put32(std::string& S, size_t At, uint32_t V) {
        for (int i = 0; i < 4; ++i) S[At + i] = static_cast<char>((V >> (8 * i)) & 0xFF);
    }
    static std::string U32(uint32_t V) {
        std::string s(4, '\0');
        Put32(s, 0, V);
        return s;
    }

    static std::string VersionBlock(const TVersionSpec& V) {
        std::string fixed;
        // Thirteen 32-bit words make the fixed block 52 bytes, the wValueLength given to the root
        // node below; the version pair is written twice in a row.
        for (uint32_t x : {0xFEEF04BDu, 0x00010000u, V.FileVersionMS, V.FileVersionLS, V.FileVersionMS,
                           V.FileVersionLS, 0x3Fu, 0u, V.FileOS, V.FileType, V.FileSubtype, 0u, 0u})
            fixed += U32(x);
        std::string strings;
        for (const auto& [k, v] : V.Strings) {
            std::string s = Node(k, Utf16(v) + std::string(2, '\0'), true, 0, "");
            // wValueLength counts characters with the NUL.
            Put16(s, 2, static_cast<uint16_t>(Utf16(v).size() / 2 + 1));
            Pad(s);
            strings += s;
        }
        char key[9];
        // Eight hex digits plus the NUL fit key[9]; the defaults give "040704E4".
        std::snprintf(key, sizeof key, "%04X%04X", V.Language, V.CodePage);
        std::string children;
        if (!V.Strings.empty()) {
            std::string table = Node(key, "", true, 0, strings);
            Pad(table);
            children += Node("StringFileInfo", "", true, 0, table);
            Pad(children);
        }
        if (V.Translation) {
            // Language fills the low half and CodePage the high half, stored little-endian, so the
            // defaults yield the bytes 07 04 E4 04.
            std::string var = Node("Translation", U32(uint32_t(V.Language) | uint32_t(V.CodePage) << 16), false, 4, "");
            Pad(var);
            children += Node("VarFileInfo", "", true, 0, var);
            Pad(children);
        }
        return Node("VS_VERSION_INFO", fixed, false, 52, children);
    }

    // A PE32 image with one section ".rsrc" at RVA 0x1000, file offset 0x200,
    // holding a resource directory with RT_VERSION / 1 / Language.
    static std::string Image(const std::string& VersionData, uint16_t Language = 0x0407) {
        std::string img(0x200, '\0');
        img[0] = 'M';
        img[1] = 'Z';
        // The word at 0x3C points to the PE signature at 0x80; the file header follows at 0x84 and
        // the optional header at 0x98, 20 bytes later.
        Put32(img, 0x3C, 0x80);
        std::memcpy(&img[0x80], "PE\0\0", 4);
        Put16(img, 0x84, 0x14C);  // i386
        Put16(img, 0x86, 1);      // one section
        Put16(img, 0x94, 224);    // optional header size
        Put16(img, 0x96, 0x0102);
        const size_t opt = 0x98;
        Put16(img, opt, 0x10B);
        Put32(img, opt + 92, 16);  // data directories
        // Resource directory: RVA 0x1000.
        std::string rsrc;
        // Each level is a 16-byte directory header with one ID entry (count at offset 14) plus an
        // 8-byte entry, 24 bytes in all; the high bit in Offset marks a subdirectory.
        auto dir = [&](uint32_t Id, uint32_t Offset) {
            std::string d(16, '\0');
            Put16(d, 14, 1);
            d += U32(Id) + U32(Offset);
            return d;
        };
        rsrc += dir(16, 0x80000000u | 24);          // type level at 0
        rsrc += dir(1, 0x80000000u | 48);           // name level at 24
        rsrc += dir(Language, 72);                  // language level at 48 -> data entry at 72
        // The data entry at 72 is 16 bytes long, so VersionData starts at offset 88 of the
        // section.
        const uint32_t dataRva = 0x1000 + 88;
        rsrc += U32(dataRva) + U32(static_cast<uint32_t>(VersionData.size())) + U32(0) + U32(0);
        rsrc += VersionData;
        Pad(rsrc);
        // Third data directory entry, 8 bytes each from opt + 96: the resource table.
        Put32(img, opt + 96 + 16, 0x1000);
        Put32(img, opt + 96 + 20, static_cast<uint32_t>(rsrc.size()));
        // The section table follows the 224-byte optional header; its raw data at 0x200 is right
        // after the zero-filled header block, which is why img + rsrc is returned.
        const size_t sec = opt + 224;
        std::memcpy(&img[sec], ".rsrc\0\0\0", 8);
        Put32(img, sec + 8, static_cast<uint32_t>(rsrc.size()));
        Put32(img, sec + 12, 0x1000);
        Put32(img, sec + 16, static_cast<uint32_t>(rsrc.size()));
        Put32(img, sec + 20, 0x200);
        return img + rsrc;
    }
};

}  // namespace corvane_test
