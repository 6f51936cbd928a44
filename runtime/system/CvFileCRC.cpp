#include "CvFileCRC.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
// position, each derived from the byte-wise table of the polynomial.  Where
// the processor multiplies without carries, CRC-32 folds 64 bytes a step.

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

#if defined(__x86_64__)
namespace {

// CRC-32 by carry-less multiplication: four 128-bit lanes folded over 64
// bytes per step, then folded to one lane, to 64 bits, and reduced to 32 by
// Barrett's method.  The constants are powers of x modulo the reflected
// polynomial: x^(4*128+32), x^(4*128-32) (k1, k2), x^(128+32), x^(128-32)
// (k3, k4), x^64 (k5), and the polynomial with its Barrett quotient.  Takes
// Size >= 64, a multiple of 16.
#define CV_CLMUL __attribute__((target("pclmul,sse4.1")))
CV_CLMUL inline __m128i Load128(const uint8_t* A) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(A)); }
// X folded over 128 bits onto Next with the constant pair K.
CV_CLMUL inline __m128i Fold128(__m128i X, __m128i Next, __m128i K) {
    const __m128i lo = _mm_clmulepi64_si128(X, K, 0x00);
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(X, K, 0x11), Next), lo);
}

CV_CLMUL uint32_t Crc32Folded(uint32_t Crc, const uint8_t* P, size_t Size) {
    alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
    __m128i x1 = Load128(P), x2 = Load128(P + 16), x3 = Load128(P + 32), x4 = Load128(P + 48);
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(Crc)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    P += 64;
    Size -= 64;
    while (Size >= 64) {
        x1 = Fold128(x1, Load128(P), k);
        x2 = Fold128(x2, Load128(P + 16), k);
        x3 = Fold128(x3, Load128(P + 32), k);
        x4 = Fold128(x4, Load128(P + 48), k);
        P += 64;
        Size -= 64;
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = Fold128(x1, x2, k);
    x1 = Fold128(x1, x3, k);
    x1 = Fold128(x1, x4, k);
    while (Size >= 16) {
        x1 = Fold128(x1, Load128(P), k);
        P += 16;
        Size -= 16;
    }
    // 128 bits to 64.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00), x2);
    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10), mask32);
    x2 = _mm_clmulepi64_si128(x2, k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

#undef CV_CLMUL

bool HasCarrylessMultiply() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

}  // namespace
#endif

uint32_t Crc32Update(uint32_t Crc, const void* Data, size_t Size) {
    const auto& T = Crc32Tables().T;
#if defined(__x86_64__)
    if (Size >= 64 && HasCarrylessMultiply()) {
        const size_t folded = Size & ~size_t{15};
        Crc = Crc32Folded(Crc, static_cast<const uint8_t*>(Data), folded);
        Data = static_cast<const uint8_t*>(Data) + folded;
        Size -= folded;
    }
#endif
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
