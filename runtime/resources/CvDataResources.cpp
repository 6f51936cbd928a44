#include "CvDataResources.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ImageCodecs.h"
#include "Resources.h"

namespace corvane {

namespace {

constexpr uint32_t kOlive = 0xFF808000u;   // the transparent background
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGreen = 0xFF008000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kMaroon = 0xFF800000u;
constexpr uint32_t kNavy = 0xFF000080u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kYellow = 0xFFFFFF00u;

// A glyph as a painter over a W x H cell: Paint(x, y) is the colour of a
// pixel, or 0 for the background.
using TPainter = std::function<uint32_t(int X, int Y)>;

bool InTriangle(double px, double py, double ax, double ay, double bx, double by, double cx, double cy) {
    auto side = [](double x1, double y1, double x2, double y2, double x, double y) {
        return (x - x2) * (y1 - y2) - (x1 - x2) * (y - y2);
    };
    const double d1 = side(px, py, ax, ay, bx, by), d2 = side(px, py, bx, by, cx, cy), d3 = side(px, py, cx, cy, ax, ay);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// A triangle pointing left (Dir -1) or right (+1) with its tip at X, over
// rows Top..Bottom (inclusive), tested at pixel centres.
bool Arrow(int X, int Y, int Tip, int Base, int Top, int Bottom) {
    const double cy = (Top + Bottom) / 2.0 + 0.5;
    return InTriangle(X + 0.5, Y + 0.5, Tip + 0.5, cy, Base + 0.5, Top, Base + 0.5, Bottom + 1.0);
}

bool Rect(int X, int Y, int L, int T, int R, int B) { return X >= L && X <= R && Y >= T && Y <= B; }

// Two glyphs side by side: the normal one, and the disabled one embossed.
std::vector<uint8_t> GlyphPair(int W, int H, const TPainter& Paint, int BitCount) {
    vcl::TDibImage img;
    img.Width = 2 * W;
    img.Height = H;
    img.Pixels.assign(size_t(2 * W) * size_t(H), kOlive);
    auto put = [&](int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < 2 * W && y < H) img.Pixels[size_t(y) * size_t(2 * W) + size_t(x)] = c;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (const uint32_t c = Paint(x, y)) put(x, y, c);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (Paint(x, y) && (x + 1 >= W || y + 1 >= H || !Paint(x + 1, y + 1))) put(W + x + 1, y + 1, kWhite);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (Paint(x, y)) put(W + x, y, kGrey);
    return vcl::WriteBmp(img, BitCount);
}

// The arrows of first/prior/next/last and the jumps, on 14 x 13 or 10 x 13.
uint32_t First(int x, int y) {
    if (Rect(x, y, 2, 2, 3, 10)) return kBlack;
    return Arrow(x, y, 4, 10, 1, 11) ? kBlack : 0;
}
uint32_t Last(int x, int y) {
    if (Rect(x, y, 10, 2, 11, 10)) return kBlack;
    return Arrow(x, y, 9, 3, 1, 11) ? kBlack : 0;
}
uint32_t Prior(int x, int y) { return Arrow(x, y, 2, 7, 1, 11) ? kBlack : 0; }
uint32_t Next(int x, int y) { return Arrow(x, y, 7, 2, 1, 11) ? kBlack : 0; }
uint32_t Rewind(int x, int y) { return Arrow(x, y, 1, 6, 1, 11) || Arrow(x, y, 7, 12, 1, 11) ? kBlack : 0; }
uint32_t Forward(int x, int y) { return Arrow(x, y, 12, 7, 1, 11) || Arrow(x, y, 6, 1, 1, 11) ? kBlack : 0; }

// 16 x 16 glyphs.
uint32_t Insert(int x, int y) {
    if (Rect(x, y, 7, 2, 8, 13) || Rect(x, y, 2, 7, 13, 8)) return kBlack;
    return 0;
}
uint32_t DeleteGlyph(int x, int y) { return Rect(x, y, 2, 7, 13, 8) ? kBlack : 0; }
uint32_t EditGlyph(int x, int y) {
    // An upward triangle over a bar, the classic "edit" mark.
    if (Rect(x, y, 3, 11, 12, 12)) return kBlack;
    return InTriangle(x + 0.5, y + 0.5, 8, 2.5, 2.5, 10, 13.5, 10) ? kBlack : 0;
}
uint32_t Refresh(int x, int y) {
    // A ring with a gap at the top right and an arrow head there.
    const double dx = x + 0.5 - 8, dy = y + 0.5 - 8, r = std::sqrt(dx * dx + dy * dy);
    const bool gap = dx > 0 && dy < 0 && -dy > dx * 0.2;
    if (r >= 3.6 && r <= 5.6 && !gap) return kGreen;
    return InTriangle(x + 0.5, y + 0.5, 8.5, 0.5, 8.5, 6.5, 12.5, 3.5) ? kGreen : 0;
}
uint32_t Mark(int x, int y) {
    // A bookmark ribbon: a rectangle with a notch, yellow with a dark edge.
    if (!Rect(x, y, 4, 1, 11, 14)) return 0;
    if (y >= 11 && std::abs(x * 2 + 1 - 16) < (y - 10) * 2) return 0;
    const bool edge = x == 4 || x == 11 || y == 1 || (y >= 10 && std::abs(x * 2 + 1 - 16) < (y - 9) * 2 + 1);
    return edge ? kMaroon : kYellow;
}
uint32_t Goto(int x, int y) {
    // An arrow pointing right at a small ribbon.
    if (Rect(x, y, 11, 3, 14, 12) && !(y >= 10 && x >= 12 && x <= 13)) return kMaroon;
    if (Rect(x, y, 1, 7, 6, 8)) return kNavy;
    return Arrow(x, y, 10, 6, 4, 11) ? kNavy : 0;
}

// 18 x 18 glyphs.
uint32_t Post(int x, int y) {
    // A check mark: two strokes three pixels thick.
    auto near = [&](double ax, double ay, double bx, double by) {
        const double px = x + 0.5, py = y + 0.5, vx = bx - ax, vy = by - ay;
        double t = ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy);
        t = std::fmax(0, std::fmin(1, t));
        const double ex = ax + t * vx - px, ey = ay + t * vy - py;
        return ex * ex + ey * ey <= 2.3;
    };
    return near(3, 9, 7, 13.5) || near(7, 13.5, 15, 4) ? kGreen : 0;
}
uint32_t CancelGlyph(int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    const bool a = std::fabs((px - 3.5) - (py - 3.5)) <= 1.6 && px >= 3 && px <= 15;
    const bool b = std::fabs((px - 3.5) - (14.5 - py)) <= 1.6 && px >= 3 && px <= 15;
    return a || b ? kRed : 0;
}

void RegisterAll() {
    using vcl::RT_BITMAP;
    struct TGlyph {
        const char* Name;
        int W, H;
        uint32_t (*Paint)(int, int);
        int Bits;
    };
    static const TGlyph glyphs[] = {
        {"DBX_FIRST", 14, 13, First, 4},     {"DBX_RW", 14, 13, Rewind, 4},       {"DBX_PRIOR", 10, 13, Prior, 4},
        {"DBX_NEXT", 10, 13, Next, 4},       {"DBX_FF", 14, 13, Forward, 4},      {"DBX_LAST", 14, 13, Last, 4},
        {"DBX_INSERT", 16, 16, Insert, 4},   {"DBX_DELETE", 16, 16, DeleteGlyph, 4},
        {"DBX_EDIT", 16, 16, EditGlyph, 4},  {"DBX_POST", 18, 18, Post, 4},       {"DBX_CANCEL", 18, 18, CancelGlyph, 4},
        {"DBX_REFRESH", 16, 16, Refresh, 4}, {"DBX_MARK", 16, 16, Mark, 8},       {"DBX_GOTO", 16, 16, Goto, 4},
    };
    for (const TGlyph& g : glyphs) vcl::RegisterResource(RT_BITMAP, g.Name, GlyphPair(g.W, g.H, g.Paint, g.Bits));
}

std::once_flag GRegisterOnce;

const bool GRegisteredAtLoad = [] {
    try {
        RegisterDataResources();
        return true;
    } catch (...) {
        return false;
    }
}();

}  // namespace

void RegisterDataResources() { std::call_once(GRegisterOnce, RegisterAll); }

}  // namespace corvane
