// CvInputResources.cpp - draws the input controls' pictures pixel by pixel
// and registers them, so the bytes are the same on every run.
#include "CvInputResources.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ImageCodecs.h"
#include "Resources.h"

namespace corvane {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF008000u;
constexpr uint32_t kOlive = 0xFF808000u;
constexpr uint32_t kNavy = 0xFF000080u;
constexpr uint32_t kTeal = 0xFF008080u;
constexpr uint32_t kCyan = 0xFF00FFFFu;
constexpr uint32_t kSilver = 0xFFC0C0C0u;
constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlue = 0xFF0000FFu;

vcl::TDibImage NewImage(int W, int H, uint32_t Fill) {
    vcl::TDibImage img;
    img.Width = W;
    img.Height = H;
    img.Pixels.assign(size_t(W) * size_t(H), Fill);
    return img;
}

void Put(vcl::TDibImage& Img, int X, int Y, uint32_t C) {
    if (X >= 0 && Y >= 0 && X < Img.Width && Y < Img.Height) Img.Pixels[size_t(Y) * size_t(Img.Width) + size_t(X)] = C;
}

// Paints the '#' cells of a picture in Ink at (X, Y).
void Picture(vcl::TDibImage& Img, int X, int Y, std::initializer_list<const char*> Rows, uint32_t Ink) {
    int y = Y;
    for (const char* r : Rows) {
        for (int x = 0; r[x]; ++x)
            if (r[x] == '#') Put(Img, X + x, y, Ink);
        ++y;
    }
}

// The ball of the office button: a disc with a darker rim and a highlight
// up and left of its centre.
std::vector<uint8_t> Ball(uint32_t Body, uint32_t Rim, uint32_t Light) {
    vcl::TDibImage img = NewImage(11, 11, kWhite);
    auto inside = [](int x, int y) {
        const int dx = x - 5, dy = y - 5;
        return dx * dx + dy * dy <= 27;
    };
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            if (!inside(x, y)) continue;
            const bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            Put(img, x, y, rim ? Rim : Body);
        }
    Put(img, 3, 3, Light);
    Put(img, 4, 3, Light);
    Put(img, 3, 4, Light);
    return vcl::WriteBmp(img, 4);
}

std::vector<uint8_t> DateGlyph() {
    vcl::TDibImage img = NewImage(11, 13, kSilver);
    Picture(img, 1, 1, {".#..###", "##.....#", ".#.....#", ".#..###", ".#..#", ".#..#", "###.####"}, kRed);
    Picture(img, 2, 9, {"#######", ".#####", "..###", "...#"}, kBlack);
    return vcl::WriteBmp(img, 4);
}

// A glyph and its disabled image side by side: the disabled one is the
// glyph embossed, white one pixel down and right under grey.
std::vector<uint8_t> GlyphPair(std::initializer_list<const char*> Rows, uint32_t Ink) {
    constexpr int n = 11;
    vcl::TDibImage img = NewImage(2 * n, n, kOlive);
    Picture(img, 0, 0, Rows, Ink);
    Picture(img, n + 1, 1, Rows, kWhite);
    Picture(img, n, 0, Rows, kGrey);
    // The highlight must not spill out of the disabled image's cell.
    for (int y = 0; y < n; ++y) Put(img, 2 * n, y, kOlive);
    return vcl::WriteBmp(img, 4);
}

void RegisterAll() {
    using vcl::RT_BITMAP;
    vcl::RegisterResource(RT_BITMAP, "OFF", Ball(kNavy, kNavy, kTeal));
    vcl::RegisterResource(RT_BITMAP, "ON", Ball(kTeal, kTeal, kCyan));
    vcl::RegisterResource(RT_BITMAP, "DOWN", Ball(kCyan, kBlue, kWhite));
    vcl::RegisterResource(RT_BITMAP, "DATE", DateGlyph());
    vcl::RegisterResource(RT_BITMAP, "DBDATE", DateGlyph());
    vcl::RegisterResource(RT_BITMAP, "CALCANCEL",
                          GlyphPair({"", ".##.....##", ".###...###", "..###.###", "...#####", "....###",
                                     "...#####", "..###.###", ".###...###", ".##.....##"},
                                    kRed));
    vcl::RegisterResource(RT_BITMAP, "CALOK",
                          GlyphPair({"", ".........#", "........##", ".......###", ".#....###", ".##..###",
                                     ".#######", "..#####", "...###", "....#"},
                                    kGreen));
}

std::once_flag GRegisterOnce;

// Registered when the package is loaded; a failure then is raised again
// from the unit's own call.
const bool GRegisteredAtLoad = [] {
    try {
        RegisterInputResources();
        return true;
    } catch (...) {
        return false;
    }
}();

}  // namespace

void RegisterInputResources() { std::call_once(GRegisterOnce, RegisterAll); }

}  // namespace corvane
