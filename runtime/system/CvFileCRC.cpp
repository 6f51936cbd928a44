#include "CvFileCRC.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include "FileApi.h"
#include "Forms.h"
#include "SysUtils.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvFileCRC, vcl::TComponent) {
    B.Property("About", &TCvFileCRC::About, &TCvFileCRC::SetAbout);
    B.Property("Background", &TCvFileCRC::Background, &TCvFileCRC::SetBackground).Default(false);
    B.Property("Filename", &TCvFileCRC::Filename, &TCvFileCRC::SetFilename);
    B.Property("CRC", &TCvFileCRC::CRC, &TCvFileCRC::SetCRC);
    B.Property("Use32Bit", &TCvFileCRC::Use32Bit, &TCvFileCRC::Set32);
}

// ---------------------------------------------------------------------------
// The checksums.  Both run table-driven over several bytes per step
// ("slicing"): CRC-32 sixteen bytes, CRC-16 eight, with one table per byte
// position, each derived from the byte-wise table of the polynomial.

namespace {

struct TCrc32Tables {
    std::array<std::array<uint32_t, 256>, 16> T{};
    TCrc32Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            T[0][i] = c;
        }
        for (size_t k = 1; k < T.size(); ++k)
            for (uint32_t i = 0; i < 256; ++i) T[k][i] = (T[k - 1][i] >> 8) ^ T[0][T[k - 1][i] & 0xFF];
    }
};

struct TCrc16Tables {
    std::array<std::array<uint16_t, 256>, 8> T{};
    TCrc16Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint16_t c = static_cast<uint16_t>(i << 8);
            for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
            T[0][i] = c;
        }
        for (size_t k = 1; k < T.size(); ++k)
            for (uint32_t i = 0; i < 256; ++i)
                T[k][i] = static_cast<uint16_t>((T[k - 1][i] << 8) ^ T[0][T[k - 1][i] >> 8]);
    }
};

const TCrc32Tables& Crc32Tables() {
    static const TCrc32Tables t;
    return t;
}

const TCrc16Tables& Crc16Tables() {
    static const TCrc16Tables t;
    return t;
}

inline uint32_t Load32(const uint8_t* P) {
    uint32_t v;
    std::memcpy(&v, P, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

constexpr size_t BlockSize = 32768;

}  // namespace

uint32_t Crc32Update(uint32_t Crc, const void* Data, size_t Size) {
    const auto& T = Crc32Tables().T;
    const uint8_t* p = static_cast<const uint8_t*>(Data);
    while (Size >= 16) {
        const uint32_t a = Load32(p) ^ Crc, b = Load32(p + 4), c = Load32(p + 8), d = Load32(p + 12);
        Crc = T[15][a & 0xFF] ^ T[14][(a >> 8) & 0xFF] ^ T[13][(a >> 16) & 0xFF] ^ T[12][a >> 24] ^
              T[11][b & 0xFF] ^ T[10][(b >> 8) & 0xFF] ^ T[9][(b >> 16) & 0xFF] ^ T[8][b >> 24] ^
              T[7][c & 0xFF] ^ T[6][(c >> 8) & 0xFF] ^ T[5][(c >> 16) & 0xFF] ^ T[4][c >> 24] ^
              T[3][d & 0xFF] ^ T[2][(d >> 8) & 0xFF] ^ T[1][(d >> 16) & 0xFF] ^ T[0][d >> 24];
        p += 16;
        Size -= 16;
    }
    while (Size--) Crc = T[0][(*p++ ^ Crc) & 0xFF] ^ (Crc >> 8);
    return Crc;
}

uint16_t Crc16Update(uint16_t Crc, const void* Data, size_t Size) {
    const auto& T = Crc16Tables().T;
    const uint8_t* p = static_cast<const uint8_t*>(Data);
    while (Size >= 8) {
        Crc = static_cast<uint16_t>(T[7][p[0] ^ (Crc >> 8)] ^ T[6][p[1] ^ (Crc & 0xFF)] ^ T[5][p[2]] ^
                                    T[4][p[3]] ^ T[3][p[4]] ^ T[2][p[5]] ^ T[1][p[6]] ^ T[0][p[7]]);
        p += 8;
        Size -= 8;
    }
    while (Size--) Crc = static_cast<uint16_t>(T[0][((Crc >> 8) ^ *p++) & 0xFF] ^ (Crc << 8));
    return Crc;
}

// ---------------------------------------------------------------------------
// TCvFileCRC

TCvFileCRC::TCvFileCRC(TComponent* AOwner) : TComponent(AOwner), FAlive(std::make_shared<bool>(true)) {}

TCvFileCRC::~TCvFileCRC() { *FAlive = false; }

void TCvFileCRC::SetFilename(const std::string& Value) {
    FFilename = Value;
    Recompute();
}

void TCvFileCRC::Set32(bool Value) {
    FUse32Bit = Value;
    Recompute();
}

void TCvFileCRC::Recompute() {
    ++FGeneration;
    // A setter called from a message handled during a Background
    // computation: the running computation sees the new generation and
    // starts over for the new settings.
    if (FComputing) return;
    FComputing = true;
    const std::shared_ptr<bool> alive = FAlive;
    for (;;) {
        const uint64_t generation = FGeneration;
        std::string result = FileExists(FFilename) ? CRCFile(FFilename) : std::string();
        if (!*alive) return;  // freed by an event handler meanwhile
        if (generation == FGeneration) {
            FCRC = std::move(result);
            break;
        }
    }
    FComputing = false;
}

std::string TCvFileCRC::CRCFile(const std::string& FileName) {
    const std::shared_ptr<bool> alive = FAlive;
    const uint64_t generation = FGeneration;
    const bool use32 = FUse32Bit;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[BlockSize]);
    if (!buffer) {
        CallEvent(FOnMemAllocError, this);
        return "";
    }
    // Opened without blocking and only as a regular file: a pipe or a
    // device would never end (or never start).
    const std::string path = NativePath(FileName);
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        Application()->MessageBox("Error opening the file", "", MB_OK | MB_ICONERROR);
        if (*alive) CallEvent(FOnFileOpenError, this);
        return "";
    }
    uint32_t crc32 = 0xFFFFFFFFu;
    uint16_t crc16 = 0xFFFF;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), BlockSize);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A checksum of the part read so far would be a wrong one.
            ::close(fd);
            Application()->MessageBox("Error reading the file", "", MB_OK | MB_ICONERROR);
            if (*alive) CallEvent(FOnFileOpenError, this);
            return "";
        }
        if (n == 0) break;
        if (use32)
            crc32 = Crc32Update(crc32, buffer.get(), static_cast<size_t>(n));
        else
            crc16 = Crc16Update(crc16, buffer.get(), static_cast<size_t>(n));
        if (FBackground) {
            Application()->ProcessMessages();
            if (!*alive || generation != FGeneration) {
                ::close(fd);
                return "";  // freed, or the settings changed: the result is not wanted
            }
        }
    }
    ::close(fd);
    return use32 ? IntToHex(~crc32, 8) : IntToHex(static_cast<uint32_t>(crc16), 4);
}

}  // namespace corvane
