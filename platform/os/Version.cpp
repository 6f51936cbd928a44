/*
 * Reads the version resource of a PE image from a file on disk and serves it through the
 * GetFileVersionInfo family. TPeImage checks the headers and maps RVAs to file bytes. FindEntry
 * walks the three resource directory levels to the version data, which ExtractVersionResource
 * copies out. BuildVersionInfoBlock then adds a header, and a table holding a UTF-8 copy of every
 * string value. VerQueryValue reparses the raw part on each call: it follows a backslash path
 * through the nodes and returns a pointer into the caller's block, either into the UTF-8 copies or
 * into the raw value bytes.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "FileApi.h"
#include "OsInternal.h"
#include "WinVer.h"

namespace vcl {

namespace {

// Little-endian reads, done byte by byte so unaligned offsets are fine.
uint16_t U16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }
uint32_t U32(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }
// Rounds up to a multiple of 4, e.g. 13 and 16 both give 16.
size_t Align4(size_t V) { return (V + 3) & ~size_t{3}; }

// Type id matched at the top level of the resource tree.
constexpr uint32_t RT_VERSION = 16;

// Fields are filled from section header offsets 12, 8, 20 and 16, in that order.
struct TSection {
    uint32_t VirtualAddress, VirtualSize, RawOffset, RawSize;
};

// The PE image: headers checked, sections known.
class TPeImage {
public:
    // Keeps the pointer only; the bytes must outlive the object and every pointer that At returns.
    TPeImage(const uint8_t* Data, size_t Size) : D(Data), N(Size) {}

    bool Parse(std::string& Why) {
        if (N < 64 || D[0] != 'M' || D[1] != 'Z') return Fail(Why, "no MZ header");
        // The 32-bit offset of the PE signature is stored at 0x3C of the MZ header.
        const uint32_t pe = U32(D + 0x3C);
        // 24 bytes cover the signature and the file header, which holds the section count at +6
        // and the optional header size at +20.
        if (pe > N || N - pe < 24) return Fail(Why, "PE header outside the file");
        if (std::memcmp(D + pe, "PE\0\0", 4) != 0) return Fail(Why, "no PE signature");
        const uint16_t sections = U16(D + pe + 6);
        const uint16_t optSize = U16(D + pe + 20);
        const size_t opt = size_t{pe} + 24;
        // At least two bytes are needed to read the magic that follows.
        if (optSize > N - opt || optSize < 2) return Fail(Why, "optional header outside the file");
        const uint16_t magic = U16(D + opt);
        size_t dirs;
        // The data directories start 96 bytes in for magic 0x10B and 112 for 0x20B.
        if (magic == 0x10B)
            dirs = 96;
        else if (magic == 0x20B)
            dirs = 112;
        else
            return Fail(Why, "unknown optional header");
        if (optSize < dirs) return Fail(Why, "optional header too short");
        // The directory count is the word just before the directories.
        const uint32_t count = U32(D + opt + dirs - 4);
        // The resource directory is entry 2, 8 bytes per entry, so three entries must be present
        // and declared.
        if (count <= 2 || optSize < dirs + 3 * 8) return Fail(Why, "no resource directory");
        ResourceRva = U32(D + opt + dirs + 16);
        ResourceSize = U32(D + opt + dirs + 20);
        const size_t table = opt + optSize;
        // Section entries are 40 bytes each. Dividing the remaining space avoids overflow in the
        // bound check.
        if (sections > 96 || table > N || (N - table) / 40 < sections) return Fail(Why, "section table outside the file");
        for (uint16_t i = 0; i < sections; ++i) {
            const uint8_t* s = D + table + 40 * size_t{i};
            Sections.push_back({U32(s + 12), U32(s + 8), U32(s + 20), U32(s + 16)});
        }
        // Checked after the section table is read, so Sections is filled even when this fails.
        if (ResourceRva == 0 || ResourceSize == 0) return Fail(Why, "no resources");
        return true;
    }

    // The file bytes of [Rva, Rva + Size), or null when they do not all lie
    // in one section's raw data.
    const uint8_t* At(uint32_t Rva, uint32_t Size) const {
        for (const TSection& s : Sections) {
            if (Rva < s.VirtualAddress) continue;
            // The 64-bit arithmetic keeps Rva plus Size from wrapping.
            const uint64_t off = uint64_t{Rva} - s.VirtualAddress;
            const uint64_t raw = std::min<uint64_t>(s.RawSize, std::max(s.VirtualSize, s.RawSize));
            // A range that runs past this section's raw data is tried against later sections.
            if (off + Size > raw) continue;
            const uint64_t file = uint64_t{s.RawOffset} + off;
            // A section whose raw data lies past the end of the file ends the search with null.
            if (file + Size > N) return nullptr;
            return D + file;
        }
        return nullptr;
    }

    uint32_t ResourceRva = 0, ResourceSize = 0;

private:
    static bool Fail(std::string& Why, const char* Text) {
        Why = Text;
        return false;
    }
    const uint8_t* D;
    size_t N;
    std::vector<TSection> Sections;
};

// One entry of a resource directory: the first entry with Id (or any when
// Id is 0); its OffsetToData.  False when there is none.
bool FindEntry(const uint8_t* Res, uint32_t ResSize, uint32_t DirOffset, uint32_t Id, uint32_t& Data,
               std::string& Why) {
    if (DirOffset > ResSize || ResSize - DirOffset < 16) {
        Why = "resource directory outside the resources";
        return false;
    }
    const uint8_t* dir = Res + DirOffset;
    // Named entries come first, then id entries; both counts are 16-bit words at +12 and +14.
    const uint32_t entries = uint32_t{U16(dir + 12)} + U16(dir + 14);
    // Entries are 8 bytes after the 16-byte header; dividing keeps the product from overflowing.
    if ((ResSize - DirOffset - 16) / 8 < entries) {
        Why = "resource entries outside the resources";
        return false;
    }
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* e = dir + 16 + 8 * size_t{i};
        const uint32_t name = U32(e);
        // A set top bit marks a named entry, which never matches a nonzero Id. With Id 0 the first
        // entry of either kind is taken.
        if (Id != 0 && ((name & 0x80000000u) || name != Id)) continue;
        // In OffsetToData, a set top bit means a sub-directory; the low 31 bits are an offset from
        // the start of the resources.
        Data = U32(e + 4);
        return true;
    }
    Why = "no version resource";
    return false;
}

// ---------------------------------------------------------------------------
// The version block: nodes of wLength, wValueLength, wType, key, value,
// children, each aligned to 4 bytes from the start of the block.

struct TNode {
    // Offsets within the block; End is Start plus wLength.
    size_t Start = 0, End = 0;
    std::u16string Key;
    size_t ValueStart = 0, ValueSize = 0;  // bytes
    bool Text = false;
    // Offset of the first child, aligned after the value and clamped to End.
    size_t ChildrenStart = 0;
};

bool ReadNode(const std::string& B, size_t Start, size_t Limit, TNode& Node) {
    // Six bytes are needed for the three header words.
    if (Start > Limit || Limit - Start < 6 || Limit > B.size()) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(B.data());
    const size_t length = U16(p + Start);
    // A node shorter than its header, or longer than its parent's remaining space, is rejected.
    if (length < 6 || length > Limit - Start) return false;
    Node.Start = Start;
    Node.End = Start + length;
    const size_t valueLength = U16(p + Start + 2);
    // wType 1 marks a text value; anything else is treated as binary.
    Node.Text = U16(p + Start + 4) == 1;
    size_t i = Start + 6;
    Node.Key.clear();
    for (;;) {
        // The key must end with a NUL inside the node, or the node is rejected.
        if (Node.End - i < 2) return false;
        const char16_t c = U16(p + i);
        i += 2;
        if (c == 0) break;
        Node.Key += c;
    }
    // Alignment is from offset 0 of B. For example, a 15-character key at Start 0 ends at 6 + 32 =
    // 38, so the value starts at 40.
    Node.ValueStart = std::min(Align4(i), Node.End);
    // Text lengths count UTF-16 units, hence the doubling.
    size_t size = Node.Text ? valueLength * 2 : valueLength;
    // Some writers count text values in bytes: never past the node.
    size = std::min(size, Node.End - Node.ValueStart);
    Node.ValueSize = size;
    Node.ChildrenStart = std::min(Align4(Node.ValueStart + size), Node.End);
    return true;
}

// Fn returns false to stop the walk early; a child that fails ReadNode also ends it.
template <class F>
void ForChildren(const std::string& B, const TNode& Parent, F&& Fn) {
    size_t at = Parent.ChildrenStart;
    TNode child;
    while (at < Parent.End && ReadNode(B, at, Parent.End, child)) {
        if (!Fn(child)) return;
        at = Align4(child.End);  // at least 8 bytes on: the walk ends
    }
}

// ASCII-only, case-insensitive match, e.g. "stringfileinfo" matches "StringFileInfo". Any key unit
// above 127 never matches.
bool KeyIs(const std::u16string& Key, const std::string& Name) {
    if (Key.size() != Name.size()) return false;
    for (size_t i = 0; i < Key.size(); ++i) {
        const char16_t a = Key[i];
        const unsigned char b = static_cast<unsigned char>(Name[i]);
        if (a > 127 || std::tolower(static_cast<int>(a)) != std::tolower(b)) return false;
    }
    return true;
}

// Standard UTF-8, e.g. U+00E9 gives 0xC3 0xA9.
void AppendUtf8(std::string& Out, uint32_t C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (C >> 18));
        Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

// A text value up to its NUL, as UTF-8 (unpaired surrogates become U+FFFD).
std::string TextOf(const std::string& B, const TNode& N) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(B.data()) + N.ValueStart;
    std::string r;
    // The bound i + 1 < ValueSize guarantees both bytes of a unit; an odd trailing byte is
    // ignored.
    for (size_t i = 0; i + 1 < N.ValueSize; i += 2) {
        uint32_t c = U16(p + i);
        if (c == 0) break;
        // A high surrogate is paired only when a further unit lies inside the value.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < N.ValueSize) {
            const uint32_t lo = U16(p + i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            } else {
                // The unit after an unpaired high surrogate is not consumed; it is decoded on its
                // own.
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            // A lone low surrogate, or a high surrogate in the last unit.
            c = 0xFFFD;
        }
        AppendUtf8(r, c);
    }
    return r;
}

// The block of GetFileVersionInfo: a header, the raw data, a table from the
// raw offset of each string node to its UTF-8 copy, the copies.
constexpr char Magic[4] = {'C', 'V', 'V', 'I'};
// The header holds the magic, the raw size, the table offset and the entry count, as four 32-bit
// words.
constexpr size_t HeaderSize = 16;

bool MapFile(const char* FileName, std::string& Raw) {
    // Each failure sets the last error through os::Fail and returns FALSE.
    if (!FileName) return os::Fail(ERROR_INVALID_PARAMETER);
    const std::string path = NativePath(FileName);
    if (path.empty()) return os::Fail(ERROR_PATH_NOT_FOUND);
    // O_NONBLOCK keeps open from blocking on a FIFO, which the S_ISREG check then rejects.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return os::FailErrno();
    struct stat st;
    // Empty files are rejected here, since a zero-length mmap fails.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        ::close(fd);
        return os::Fail(ERROR_BAD_FORMAT);
    }
    const size_t size = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return os::FailErrno();
    std::string why;
    // The resource is copied into Raw, so the mapping can be dropped right after.
    const bool ok = ExtractVersionResource(static_cast<const uint8_t*>(map), size, Raw, why);
    munmap(map, size);
    // The reason text is dropped; every parse failure reports the same error code.
    if (!ok) return os::Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
    return true;
}

}  // namespace

bool ExtractVersionResource(const uint8_t* Image, size_t Size, std::string& Block, std::string& Why) {
    // Every failure path leaves Block empty.
    Block.clear();
    TPeImage pe(Image, Size);
    if (!pe.Parse(Why)) return false;
    const uint8_t* res = pe.At(pe.ResourceRva, pe.ResourceSize);
    uint32_t resSize = pe.ResourceSize;
    if (!res) {
        // Linkers may state a directory size beyond the section's raw data:
        // take what the section holds.
        for (uint32_t s = resSize; s >= 16 && !res; s /= 2) res = pe.At(pe.ResourceRva, resSize = s);
        if (!res) {
            Why = "resources outside the file";
            return false;
        }
    }
    // Type, name, language: three levels, each a sub-directory but the last.
    uint32_t entry = 0;
    // The levels are type, then name, then language. Name and language take the first entry found.
    if (!FindEntry(res, resSize, 0, RT_VERSION, entry, Why)) return false;
    if (!(entry & 0x80000000u)) return Why = "version entry is no directory", false;
    if (!FindEntry(res, resSize, entry & 0x7FFFFFFFu, 0, entry, Why)) return false;
    if (!(entry & 0x80000000u)) return Why = "version name is no directory", false;
    if (!FindEntry(res, resSize, entry & 0x7FFFFFFFu, 0, entry, Why)) return false;
    if (entry & 0x80000000u) return Why = "version data is a directory", false;
    // A data entry needs 16 bytes; its first two words are the data RVA and size.
    if (entry > resSize || resSize - entry < 16) return Why = "data entry outside the resources", false;
    const uint32_t dataRva = U32(res + entry), dataSize = U32(res + entry + 4);
    // 0x10000 is one more than the largest 16-bit wLength the root node can state.
    if (dataSize < 6 || dataSize > 0x10000) return Why = "version data of an impossible size", false;
    const uint8_t* data = pe.At(dataRva, dataSize);
    if (!data) return Why = "version data outside the file", false;
    Block.assign(reinterpret_cast<const char*>(data), dataSize);
    TNode root;
    // The root's key is matched case-insensitively.
    if (!ReadNode(Block, 0, Block.size(), root) || !KeyIs(root.Key, "VS_VERSION_INFO")) {
        Block.clear();
        return Why = "no VS_VERSION_INFO block", false;
    }
    return true;
}

std::vector<uint8_t> BuildVersionInfoBlock(const std::string& Raw) {
    TNode root;
    // An unreadable root gives an empty vector, which callers report as missing data.
    if (!ReadNode(Raw, 0, Raw.size(), root)) return {};
    struct TEntry {
        uint32_t RawOffset;
        std::string Text;
    };
    std::vector<TEntry> texts;
    // Only the three levels StringFileInfo, table and string are collected. Every string node gets
    // an entry, whatever its wType.
    ForChildren(Raw, root, [&](const TNode& info) {
        if (KeyIs(info.Key, "StringFileInfo"))
            ForChildren(Raw, info, [&](const TNode& table) {
                ForChildren(Raw, table, [&](const TNode& s) {
                    // s.Start is the key later matched against node.Start in VerQueryValue; both
                    // walks parse the same bytes from offset 0.
                    texts.push_back({static_cast<uint32_t>(s.Start), TextOf(Raw, s)});
                    return true;
                });
                return true;
            });
        return true;
    });
    // The raw part is padded to 4. For example, root.End 0x2E6 gives rawEnd 16 + 0x2E8 = 0x2F8.
    const size_t rawEnd = HeaderSize + Align4(root.End);
    // Each entry takes 12 bytes (raw offset, block offset, length), then each text and a NUL.
    size_t size = rawEnd + 12 * texts.size();
    for (const TEntry& e : texts) size += e.Text.size() + 1;
    // The zero fill supplies the padding and every terminating NUL.
    std::vector<uint8_t> out(size, 0);
    auto put32 = [&](size_t At, uint32_t V) {
        for (int i = 0; i < 4; ++i) out[At + i] = static_cast<uint8_t>(V >> (8 * i));
    };
    std::memcpy(out.data(), Magic, 4);
    // Only root.End bytes are kept, so bytes past the root node are dropped.
    put32(4, static_cast<uint32_t>(root.End));
    put32(8, static_cast<uint32_t>(rawEnd));
    put32(12, static_cast<uint32_t>(texts.size()));
    std::memcpy(out.data() + HeaderSize, Raw.data(), root.End);
    size_t text = rawEnd + 12 * texts.size();
    for (size_t i = 0; i < texts.size(); ++i) {
        put32(rawEnd + 12 * i, texts[i].RawOffset);
        // The offset is from the start of the block, not from the text area.
        put32(rawEnd + 12 * i + 4, static_cast<uint32_t>(text));
        put32(rawEnd + 12 * i + 8, static_cast<uint32_t>(texts[i].Text.size()));
        std::memcpy(out.data() + text, texts[i].Text.data(), texts[i].Text.size());
        text += texts[i].Text.size() + 1;
    }
    return out;
}

DWORD GetFileVersionInfoSize(const char* FileName, DWORD* Handle) {
    // The handle is always 0, and the block is built in full just to learn its size.
    if (Handle) *Handle = 0;
    std::string raw;
    if (!MapFile(FileName, raw)) return 0;
    const std::vector<uint8_t> block = BuildVersionInfoBlock(raw);
    // The comma expression sets the error and returns 0.
    if (block.empty()) return os::Fail(ERROR_RESOURCE_DATA_NOT_FOUND), 0;
    return static_cast<DWORD>(block.size());
}

// The second parameter is ignored; the block is rebuilt and must fit in Len.
BOOL GetFileVersionInfo(const char* FileName, DWORD, DWORD Len, void* Data) {
    if (!Data) return os::Fail(ERROR_INVALID_PARAMETER);
    std::string raw;
    if (!MapFile(FileName, raw)) return FALSE;
    const std::vector<uint8_t> block = BuildVersionInfoBlock(raw);
    if (block.empty()) return os::Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
    if (Len < block.size()) return os::Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(Data, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValue(const void* Block, const char* SubBlock, void** Buffer, UINT* Len) {
    if (!Block || !SubBlock || !Buffer || !Len) return os::Fail(ERROR_INVALID_PARAMETER);
    const uint8_t* b = static_cast<const uint8_t*>(Block);
    // Only blocks made by BuildVersionInfoBlock carry this magic.
    if (std::memcmp(b, Magic, 4) != 0) return os::Fail(ERROR_INVALID_PARAMETER);
    const uint32_t rawSize = U32(b + 4), tableAt = U32(b + 8), count = U32(b + 12);
    // Nodes are parsed from this copy, and their offsets are added to HeaderSize to point back
    // into Block.
    const std::string raw(reinterpret_cast<const char*>(b + HeaderSize), rawSize);
    TNode node;
    if (!ReadNode(raw, 0, raw.size(), node)) return os::Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
    std::vector<std::string> path;
    // The path is split on backslashes and empty segments are dropped. For example,
    // "\\StringFileInfo\\040904B0\\FileVersion" gives three names, while "\\" gives none and
    // selects the root.
    for (const char* p = SubBlock; *p;) {
        while (*p == '\\') ++p;
        const char* e = p;
        while (*e && *e != '\\') ++e;
        if (e > p) path.emplace_back(p, e);
        p = e;
    }
    for (const std::string& name : path) {
        bool found = false;
        TNode next;
        // Takes the first child whose key matches.
        ForChildren(raw, node, [&](const TNode& c) {
            if (!KeyIs(c.Key, name)) return true;
            next = c;
            found = true;
            return false;
        });
        if (!found) return os::Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
        node = next;
    }
    // Text values three levels down are served from the UTF-8 copies; Len excludes the NUL.
    if (node.Text && path.size() == 3) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = b + tableAt + 12 * size_t{i};
            // Entries are matched by the node's raw start offset.
            if (U32(e) != node.Start) continue;
            *Buffer = const_cast<uint8_t*>(b + U32(e + 4));
            *Len = U32(e + 8);
            return TRUE;
        }
        return os::Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
    }
    // Any other node returns its raw value bytes, and a node with no value fails.
    if (node.ValueSize == 0) return os::Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
    *Buffer = const_cast<uint8_t*>(b + HeaderSize + node.ValueStart);
    *Len = static_cast<UINT>(node.ValueSize);
    return TRUE;
}

DWORD VerLanguageName(DWORD Lang, char* Buffer, DWORD Size) {
    static const struct {
        uint16_t Primary;
        const char* Name;
    } primaries[] = {
        {0x00, "Language Neutral"}, {0x01, "Arabic"},   {0x02, "Bulgarian"}, {0x03, "Catalan"},
        {0x04, "Chinese"},          {0x05, "Czech"},    {0x06, "Danish"},    {0x07, "German"},
        {0x08, "Greek"},            {0x09, "English"},  {0x0A, "Spanish"},   {0x0B, "Finnish"},
        {0x0C, "French"},           {0x0D, "Hebrew"},   {0x0E, "Hungarian"}, {0x0F, "Icelandic"},
        {0x10, "Italian"},          {0x11, "Japanese"}, {0x12, "Korean"},    {0x13, "Dutch"},
        {0x14, "Norwegian"},        {0x15, "Polish"},   {0x16, "Portuguese"}, {0x18, "Romanian"},
        {0x19, "Russian"},          {0x1A, "Croatian"}, {0x1B, "Slovak"},    {0x1D, "Swedish"},
        {0x1F, "Turkish"},          {0x24, "Slovenian"}, {0x25, "Estonian"}, {0x26, "Latvian"},
        {0x27, "Lithuanian"},
    };
    static const struct {
        uint16_t Id;
        const char* Name;
    } full[] = {
        {0x0404, "Chinese (Traditional)"}, {0x0804, "Chinese (Simplified)"}, {0x0407, "German (Germany)"},
        {0x0807, "German (Switzerland)"},  {0x0C07, "German (Austria)"},     {0x0409, "English (United States)"},
        {0x0809, "English (United Kingdom)"}, {0x0C09, "English (Australia)"}, {0x1009, "English (Canada)"},
        {0x040A, "Spanish (Traditional Sort)"}, {0x0C0A, "Spanish (Spain)"}, {0x080A, "Spanish (Mexico)"},
        {0x040C, "French (France)"},       {0x080C, "French (Belgium)"},     {0x0C0C, "French (Canada)"},
        {0x100C, "French (Switzerland)"},  {0x0410, "Italian (Italy)"},      {0x0810, "Italian (Switzerland)"},
        {0x0413, "Dutch (Netherlands)"},   {0x0813, "Dutch (Belgium)"},      {0x0414, "Norwegian (Bokmal)"},
        {0x0814, "Norwegian (Nynorsk)"},   {0x0416, "Portuguese (Brazil)"},  {0x0816, "Portuguese (Portugal)"},
        {0x0800, "Language Neutral"},
    };
    std::string name;
    // Matches on the low 16 bits; if several entries matched, the last would win.
    for (const auto& f : full)
        if (f.Id == (Lang & 0xFFFF)) name = f.Name;
    // Otherwise the primary language in the low 10 bits is used, e.g. 0x0C04 gives "Chinese".
    // Unknown codes give "Language Neutral".
    if (name.empty()) {
        name = "Language Neutral";
        for (const auto& p : primaries)
            if (p.Primary == (Lang & 0x3FF)) name = p.Name;
    }
    // With no buffer, the full length without the NUL is returned.
    if (!Buffer || Size == 0) return static_cast<DWORD>(name.size());
    // One byte is kept for the NUL; the return value counts only the bytes copied.
    const size_t n = std::min<size_t>(name.size(), Size - 1);
    std::memcpy(Buffer, name.data(), n);
    Buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

}  // namespace vcl
