// GdiEdges.cpp - DrawEdge and DrawFrameControl: the classic 3D look in the
// system colours.
#include "GdiShapes.h"
#include "SysColors.h"

namespace vcl {
namespace gdi {

namespace {

// TPainter binds a DC to a drawing target once per call. Ok records whether MakeTarget succeeded,
// and Fill and Pixel do nothing when it is false, so the shape helpers below can draw without
// checking it themselves.
struct TPainter {
    TDCObj* DC;
    TTarget T;
    bool Ok;
    explicit TPainter(TDCObj* dc) : DC(dc) { Ok = MakeTarget(dc, T); }
    // Logical rectangle -> device.
    TRect Dev(const TRect& R) const {
        return TRect{DC->DevX(R.Left), DC->DevY(R.Top), DC->DevX(R.Right), DC->DevY(R.Bottom)};
    }
    TPaint Solid(int SysIndex) const {
        TPaint p;
        p.Rop2 = R2_COPYPEN;
        // DevicePixel turns the system colour into a pixel value for this target and is given the
        // target's Mono flag.
        p.Color = DevicePixel(GetSysColor(SysIndex), T.Mono);
        return p;
    }
    void Fill(const TRect& DevR, int SysIndex) const {
        // Empty rectangles are skipped before painting, so a ring on a collapsed rectangle paints
        // nothing.
        if (Ok && !DevR.IsEmpty()) PaintRect(T, DevR, Solid(SysIndex));
    }
    void Pixel(int32_t X, int32_t Y, const TPaint& P) const {
        // A single pixel is painted as the one-wide span [X, X + 1) on row Y.
        if (Ok) PaintSpan(T, Y, X, X + 1, P);
    }
};

// The colours of one ring: top-left and bottom-right, -1 for none.
struct TRing {
    // LT paints the top and left sides and RB the bottom and right sides; -1 skips that pair.
    int LT = -1, RB = -1;
};

// DrawRing paints one pixel-wide ring on the sides chosen by Flags and then shrinks R by one on
// each of those sides, so the next call draws inside it. The top and left lines stop one short of
// a far side that is also drawn, so the bottom-right colour owns the top-right and bottom-left
// corners. Example: R = {0,0,10,10} with all sides gives a top row x 0..8, a left column y 0..8, a
// bottom row x 0..9 at y 9 and a right column x 9, y 0..8; R becomes {1,1,9,9}.
void DrawRing(const TPainter& P, TRect& R, const TRing& Ring, unsigned Flags) {
    // With neither colour set, R is left unshrunk, so an absent ring takes no space.
    if (Ring.LT < 0 && Ring.RB < 0) return;
    const bool l = Flags & BF_LEFT, t = Flags & BF_TOP, r = Flags & BF_RIGHT, b = Flags & BF_BOTTOM;
    if (Ring.LT >= 0) {
        if (t) P.Fill(TRect{R.Left, R.Top, R.Right - (r ? 1 : 0), R.Top + 1}, Ring.LT);
        if (l) P.Fill(TRect{R.Left, R.Top, R.Left + 1, R.Bottom - (b ? 1 : 0)}, Ring.LT);
    }
    if (Ring.RB >= 0) {
        if (b) P.Fill(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom}, Ring.RB);
        if (r) P.Fill(TRect{R.Right - 1, R.Top, R.Right, R.Bottom - (b ? 1 : 0)}, Ring.RB);
    }
    if (l) ++R.Left;
    if (t) ++R.Top;
    if (r) --R.Right;
    if (b) --R.Bottom;
}

// Draws an edge on a device rectangle and returns its interior.
TRect EdgeDev(const TPainter& P, TRect R, unsigned Edge, unsigned Flags) {
    // The outer ring is drawn first and the inner ring inside it. BF_MONO is tested before
    // BF_FLAT, so mono wins when both are given. In the 3D branch, a raised bit beats a sunken bit
    // for the same ring, and BF_SOFT picks the other top-left colour of each pair.
    TRing outer, inner;
    const bool soft = Flags & BF_SOFT;
    // Mono and flat give both halves of a ring the same colour, so the edge has no light or shade.
    if (Flags & BF_MONO) {
        if (Edge & BDR_OUTER) outer = TRing{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
        if (Edge & BDR_INNER) inner = TRing{COLOR_WINDOW, COLOR_WINDOW};
    } else if (Flags & BF_FLAT) {
        if (Edge & BDR_OUTER) outer = TRing{COLOR_BTNSHADOW, COLOR_BTNSHADOW};
        if (Edge & BDR_INNER) inner = TRing{COLOR_BTNFACE, COLOR_BTNFACE};
    } else {
        if (Edge & BDR_RAISEDOUTER)
            outer = TRing{soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
        else if (Edge & BDR_SUNKENOUTER)
            outer = TRing{soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
        if (Edge & BDR_RAISEDINNER)
            inner = TRing{soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
        else if (Edge & BDR_SUNKENINNER)
            inner = TRing{soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    }
    DrawRing(P, R, outer, Flags);
    DrawRing(P, R, inner, Flags);
    // By now R has been shrunk by both rings, so the middle fill covers only the interior.
    // DrawEdge uses the returned interior for BF_ADJUST.
    if (Flags & BF_MIDDLE) P.Fill(R, (Flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
    return R;
}

// A pixel shape drawn relative to an origin.
void DrawPoints(const TPainter& P, const std::vector<TPoint>& Pts, int32_t X, int32_t Y, int SysIndex) {
    // The paint is resolved once and reused for every point.
    const TPaint p = P.Solid(SysIndex);
    for (const TPoint& q : Pts) P.Pixel(X + q.X, Y + q.Y, p);
}

// Draws a glyph in the text colour, or embossed when inactive.
void DrawGlyph(const TPainter& P, const std::vector<TPoint>& Pts, int32_t X, int32_t Y, bool Inactive, int Color) {
    // An inactive glyph is drawn first in highlight, shifted one pixel right and down, and then in
    // shadow at its own place. The highlight shows only where the shadow does not cover it, and
    // Color is not used.
    if (Inactive) {
        DrawPoints(P, Pts, X + 1, Y + 1, COLOR_BTNHIGHLIGHT);
        DrawPoints(P, Pts, X, Y, COLOR_BTNSHADOW);
    } else {
        DrawPoints(P, Pts, X, Y, Color);
    }
}

// FromPicture turns N text rows into points, one per '#', with x as the column and y as the row.
// Each row ends at its own terminator, so rows may differ in length.
std::vector<TPoint> FromPicture(const char* const* Rows, int N) {
    std::vector<TPoint> pts;
    for (int y = 0; y < N; ++y)
        for (int x = 0; Rows[y][x]; ++x)
            if (Rows[y][x] == '#') pts.push_back(TPoint{x, y});
    return pts;
}

// Face and highlight in a checkerboard, as the classic 50% pattern brush
// paints them: highlight where x + y is even (device coordinates).
void FillDither(const TPainter& P, const TRect& R) {
    // The face is filled first, then every other pixel is set to highlight. Each row starts at the
    // first x >= Left with x + y even, and the double modulo keeps the offset at 0 or 1 for
    // negative sums. Example: Left = -3, y = 0: (-3 % 2 + 2) % 2 = 1, so the row starts at -2,
    // where -2 + 0 is even.
    if (!P.Ok || R.IsEmpty()) return;
    P.Fill(R, COLOR_BTNFACE);
    const TPaint hi = P.Solid(COLOR_BTNHIGHLIGHT);
    for (int32_t y = R.Top; y < R.Bottom; ++y)
        for (int32_t x = R.Left + (((R.Left + y) % 2 + 2) % 2); x < R.Right; x += 2) P.Pixel(x, y, hi);
}

// DrawCheckBox centres a square with side min(width, height) in R, gives it a sunken edge, fills
// the well according to State and draws a 7 x 7 mark centred in the well and clipped to it.
// Example: a 20 x 13 R at (0,0) gives n = 13 and a square at x 3, y 0.
void DrawCheckBox(const TPainter& P, TRect R, unsigned State) {
    const int32_t n = std::min(R.Width(), R.Height());
    if (n <= 0) return;
    // Right and Bottom are placeholders here; the next two lines set them from the square's side.
    R = TRect{R.Left + (R.Width() - n) / 2, R.Top + (R.Height() - n) / 2, 0, 0};
    R.Right = R.Left + n;
    R.Bottom = R.Top + n;
    // Only flat and mono carry over from State; the sunken edge is fixed.
    const unsigned flags = BF_RECT | (State & DFCS_FLAT ? BF_FLAT : 0) | (State & DFCS_MONO ? BF_MONO : 0);
    const TRect in = EdgeDev(P, R, EDGE_SUNKEN, flags);
    // A three-state box that is checked is drawn as indeterminate.
    const bool grayed = (State & DFCS_BUTTON3STATE) && (State & DFCS_CHECKED);
    // Pushed or inactive is tested before grayed, so a pushed indeterminate box shows the plain
    // face without the dither.
    if (State & (DFCS_PUSHED | DFCS_INACTIVE))
        P.Fill(in, COLOR_BTNFACE);
    else if (grayed)
        FillDither(P, in);  // the indeterminate state: a checked mark on a checkered ground
    else
        P.Fill(in, COLOR_WINDOW);
    if (!(State & DFCS_CHECKED)) return;
    static const char* const Mark[] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
    // A function-local static, so the point list is built once, on first use.
    static const std::vector<TPoint> mark = FromPicture(Mark, 7);
    // Past the early return the box is checked, so a three-state box here is the indeterminate
    // one, and its mark is drawn in shadow, as when inactive.
    const int color = (State & DFCS_INACTIVE) || (State & DFCS_BUTTON3STATE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
    // When the well is narrower than 7, the offset is negative; e.g. a width of 5 gives (5 - 7) /
    // 2 = -1. The Contains test then drops the pixels that fall outside.
    const int32_t x = in.Left + (in.Width() - 7) / 2, y = in.Top + (in.Height() - 7) / 2;
    const TPaint paint = P.Solid(color);
    for (const TPoint& q : mark) {
        const int32_t px = x + q.X, py = y + q.Y;
        if (in.Contains(TPoint{px, py})) P.Pixel(px, py, paint);
    }
}

// The classic 12 x 12 radio button: 'o' the outer ring, 'i' the inner
// ring, 'w' the well; and its 4 x 4 dot.
const char* const kRadio12[] = {"....oooo....", "..ooiiiioo..", ".oiiwwwwiio.", ".oiwwwwwwio.",
                                "oiwwwwwwwwio", "oiwwwwwwwwio", "oiwwwwwwwwio", "oiwwwwwwwwio",
                                ".oiwwwwwwio.", ".oiiwwwwiio.", "..ooiiiioo..", "....oooo...."};
// DrawRadio places this dot at cells 4..7 of the 12-pixel box, in both directions.
const char* const kRadioDot12[] = {".##.", "####", "####", ".##."};

// The radio button's cells for an n x n box: the classic picture at 12,
// rings of nested ellipses at other sizes.
std::vector<char> RadioCells(int32_t N) {
    // Cells start as '.', which DrawRadio leaves unpainted.
    std::vector<char> cells(size_t(N) * size_t(N), '.');
    // At size 12 the fixed picture is copied as is, with no scaling.
    if (N == 12) {
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x) cells[size_t(y * 12 + x)] = kRadio12[y][x];
        return cells;
    }
    // At other sizes, three ellipses inset by 0, 1 and 2 are painted in turn, each over the last.
    // That leaves 'o' and 'i' as bands and 'w' inside. The loop stops at the first empty inset
    // box; e.g. N = 3 gets 'o' and 'i' but no well.
    const char marks[] = {'o', 'i', 'w'};
    for (int k = 0; k < 3; ++k) {
        const TRect b{k, k, N - k, N - k};
        if (b.IsEmpty()) break;
        TSpanList spans;
        EllipseSpans(b, b.Top, b.Bottom, spans);
        for (const TSpan& sp : spans)
            for (int32_t x = sp.X0; x < sp.X1; ++x)
                if (x >= 0 && x < N && sp.Y >= 0 && sp.Y < N) cells[size_t(sp.Y * N + x)] = marks[k];
    }
    return cells;
}

// DrawRadio centres an n x n box and colours each marked cell by its ring and by its side of the
// rising diagonal. It then adds the dot when the button is checked. The default colours give the
// sunken look. Mono and then flat replace them, and mono wins when both are set.
void DrawRadio(const TPainter& P, TRect R, unsigned State) {
    const int32_t n = std::min(R.Width(), R.Height());
    if (n <= 0 || !P.Ok) return;
    const int32_t x0 = R.Left + (R.Width() - n) / 2, y0 = R.Top + (R.Height() - n) / 2;
    const bool flat = State & DFCS_FLAT, mono = State & DFCS_MONO;
    int outerUL = COLOR_BTNSHADOW, outerBR = COLOR_BTNHIGHLIGHT, innerUL = COLOR_3DDKSHADOW, innerBR = COLOR_3DLIGHT;
    if (mono) {
        outerUL = outerBR = COLOR_WINDOWFRAME;
        innerUL = innerBR = COLOR_WINDOW;
    } else if (flat) {
        outerUL = outerBR = COLOR_BTNSHADOW;
        innerUL = innerBR = COLOR_WINDOW;
    }
    // As in the check box, the well uses the face colour when pushed or inactive and the window
    // colour otherwise.
    const int well = (State & (DFCS_PUSHED | DFCS_INACTIVE)) ? COLOR_BTNFACE : COLOR_WINDOW;
    const std::vector<char> cells = RadioCells(n);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const char c = cells[size_t(y * n + x)];
            if (c == '.') continue;
            // The rings split along the rising diagonal; a cell on it goes
            // to the upper-left colour in the upper half.
            const bool ul = x + y < n - 1 || (x + y == n - 1 && 2 * y < n);
            const int color = c == 'w' ? well : c == 'o' ? (ul ? outerUL : outerBR) : (ul ? innerUL : innerBR);
            P.Pixel(x0 + x, y0 + y, P.Solid(color));
        }
    if (!(State & DFCS_CHECKED)) return;
    const TPaint dot = P.Solid((State & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
    if (n == 12) {
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                if (kRadioDot12[y][x] == '#') P.Pixel(x0 + 4 + x, y0 + 4 + y, dot);
        return;
    }
    // At other sizes the dot is an ellipse inset by n / 3, but at least 2, on each side. For
    // example, n = 16 gives an inset of 5 and a 6 x 6 dot, and n = 4 gives an inset of 2, an empty
    // box and no dot.
    const int32_t k = std::max(2, n / 3);
    const TRect d{x0 + k, y0 + k, x0 + n - k, y0 + n - k};
    if (d.IsEmpty()) return;
    TSpanList fd;
    EllipseSpans(d, d.Top, d.Bottom, fd);
    // PaintSpans draws through P.T directly rather than through P.Pixel; Ok was already checked on
    // entry.
    PaintSpans(P.T, fd, dot);
}

// A button face for scroll arrows and caption buttons; returns the glyph
// offset (1 when pushed).
int DrawButtonFace(const TPainter& P, const TRect& R, unsigned State) {
    // Flat buttons and pushed non-flat buttons get the same flat raised face. The returned offset
    // is 1 only when pushed, and callers add it to the glyph position.
    if (State & DFCS_FLAT) {
        EdgeDev(P, R, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_FLAT);
        return (State & DFCS_PUSHED) ? 1 : 0;
    }
    if (State & DFCS_PUSHED) {
        EdgeDev(P, R, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_FLAT);
        return 1;
    }
    EdgeDev(P, R, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    return 0;
}

void DrawScrollArrow(const TPainter& P, const TRect& R, unsigned State) {
    const int off = DrawButtonFace(P, R, State);
    // The low byte of State selects the arrow direction.
    const unsigned kind = State & 0xFF;
    const int32_t s = std::min(R.Width(), R.Height());
    // The triangle's base is about half the button's side and is made odd so it has a centre
    // column. s = 16 gives 7, and s = 18 gives 8, which drops to 7. The height is (base + 1) / 2,
    // which is 4 for a base of 7, so the widest row, 2k + 1 at k = 3, equals the base.
    int32_t base = std::max(1, (s - 2) / 2);
    if ((base & 1) == 0) base = std::max(1, base - 1);
    const int32_t height = (base + 1) / 2;
    std::vector<TPoint> pts;
    // An upward triangle: row k has 2k + 1 pixels.
    for (int32_t k = 0; k < height; ++k)
        for (int32_t x = -k; x <= k; ++x) {
            switch (kind) {
                // Each case maps (x, k) so the apex points in its direction, and subtracting
                // height / 2 centres the triangle along its height. With height 4 an up arrow
                // spans rows -2..1 and has its apex at -2.
                case DFCS_SCROLLUP: pts.push_back(TPoint{x, k - height / 2}); break;
                case DFCS_SCROLLLEFT: pts.push_back(TPoint{k - height / 2, x}); break;
                case DFCS_SCROLLRIGHT: pts.push_back(TPoint{height - 1 - k - height / 2, x}); break;
                default: pts.push_back(TPoint{x, height - 1 - k - height / 2}); break;  // down, combo box
            }
        }
    // The centre uses (size - 1) / 2, so an even size puts it on the upper-left of the two middle
    // pixels; off moves the glyph by one when pushed.
    const int32_t cx = R.Left + (R.Width() - 1) / 2 + off, cy = R.Top + (R.Height() - 1) / 2 + off;
    DrawGlyph(P, pts, cx, cy, State & DFCS_INACTIVE, COLOR_BTNTEXT);
}

void DrawCaptionButton(const TPainter& P, const TRect& R, unsigned State) {
    // The glyph moves by one when pushed, for flat buttons as well.
    const int off = (State & DFCS_PUSHED) ? 1 : 0;
    if (State & DFCS_FLAT)
        EdgeDev(P, R, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_FLAT);
    else
        EdgeDev(P, R, (State & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | ((State & DFCS_PUSHED) ? 0 : BF_SOFT));
    // The glyph's side g is the button's smaller side less 6, but at least 3; a 16 x 14 button
    // gives g = 8.
    const int32_t g = std::max(3, std::min(R.Width(), R.Height()) - 6);
    std::vector<TPoint> pts;
    // box adds the outline of a w x h rectangle whose top edge is two pixels thick.
    auto box = [&](int32_t x0, int32_t y0, int32_t w, int32_t h) {
        for (int32_t x = x0; x < x0 + w; ++x) {
            pts.push_back(TPoint{x, y0});
            pts.push_back(TPoint{x, y0 + 1});
            pts.push_back(TPoint{x, y0 + h - 1});
        }
        for (int32_t y = y0 + 2; y < y0 + h - 1; ++y) {
            pts.push_back(TPoint{x0, y});
            pts.push_back(TPoint{x0 + w - 1, y});
        }
    };
    // The default glyph box is (g + 1) x g, which matches the close and maximise glyphs; minimise
    // and help set their own sizes.
    int32_t gw = g + 1, gh = g;
    switch (State & 0xFF) {
        case DFCS_CAPTIONCLOSE:
            // Close draws two crossing diagonals, each two pixels wide: one runs down-right from
            // (0,0) and the other down-left from (g,0), over g rows.
            for (int32_t i = 0; i < g; ++i) {
                pts.push_back(TPoint{i, i});
                pts.push_back(TPoint{i + 1, i});
                pts.push_back(TPoint{g - i, i});
                pts.push_back(TPoint{g - 1 - i, i});
            }
            break;
        case DFCS_CAPTIONMIN: {
            // Minimise is a two-row bar on the bottom two rows of the glyph box, 3/4 of g wide but
            // at least 2; g = 8 gives 6.
            const int32_t w = std::max(2, g * 3 / 4);
            for (int32_t x = 0; x < w; ++x) {
                pts.push_back(TPoint{x, g - 2});
                pts.push_back(TPoint{x, g - 1});
            }
            gw = w;
            break;
        }
        case DFCS_CAPTIONMAX: box(0, 0, g + 1, g); break;
        case DFCS_CAPTIONRESTORE: {
            // Restore draws two w x h boxes, one at the back top-right and one at the front
            // bottom-left. With g = 8, w = max(4, 27 / 4) = 6 and h = max(4, 6) = 6, so the back
            // box covers x 3..8, y 0..5 and the front box covers x 0..5, y 2..7.
            const int32_t w = std::max(4, (g + 1) * 3 / 4), h = std::max(4, g * 3 / 4);
            box(g + 1 - w, 0, w, h);
            std::vector<TPoint> back;
            // The swap puts the back box's points aside, so pts collects only the front box.
            back.swap(pts);
            box(0, g - h, w, h);
            // The front box hides the back one where they overlap.
            for (const TPoint& q : back)
                if (!(q.X >= 0 && q.X < w && q.Y >= g - h && q.Y < g)) pts.push_back(q);
            break;
        }
        case DFCS_CAPTIONHELP: {
            static const char* const Help[] = {".####.", "##..##", "....##", "...##.", "..##..", "..##..", "......",
                                               "..##..", "..##.."};
            // Help uses a fixed 6 x 9 picture, and its size replaces gw and gh.
            pts = FromPicture(Help, 9);
            gw = 6;
            gh = 9;
            break;
        }
        // An unknown low byte keeps the face already drawn but adds no glyph.
        default: return;
    }
    // The glyph's bounding box, not its set of points, is centred in R and then moved by off.
    const int32_t x = R.Left + (R.Width() - gw) / 2 + off, y = R.Top + (R.Height() - gh) / 2 + off;
    DrawGlyph(P, pts, x, y, State & DFCS_INACTIVE, COLOR_BTNTEXT);
}

}  // namespace
}  // namespace gdi

using namespace gdi;

// DrawEdge converts R to device space and draws there. With BF_ADJUST it writes the interior back
// in logical units by subtracting the DC's OffX and OffY. An unknown DC or a null R returns false
// and draws nothing.
bool DrawEdge(HDC DC, TRect* R, unsigned Edge, unsigned Flags) {
    TDCObj* dc = LookupDC(DC);
    if (!dc || !R) return false;
    const TPainter p(dc);
    const TRect in = EdgeDev(p, p.Dev(*R), Edge, Flags);
    if (Flags & BF_ADJUST) *R = TRect{in.Left - dc->OffX(), in.Top - dc->OffY(), in.Right - dc->OffX(), in.Bottom - dc->OffY()};
    return true;
}

// For DFC_BUTTON, the push style is tested before radio, and any other button is drawn as a check
// box. Scroll kinds outside the five arrows return false without drawing. For captions, any low
// byte up to DFCS_CAPTIONHELP is accepted.
bool DrawFrameControl(HDC DC, TRect* R, unsigned Type, unsigned State) {
    TDCObj* dc = LookupDC(DC);
    if (!dc || !R) return false;
    const TPainter p(dc);
    const TRect r = p.Dev(*R);
    switch (Type) {
        case DFC_BUTTON:
            if (State & DFCS_BUTTONPUSH) {
                if (State & DFCS_FLAT) {
                    EdgeDev(p, r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_FLAT);
                } else if (State & (DFCS_PUSHED | DFCS_CHECKED)) {
                    // Pushed or checked push buttons are sunken, with a hard edge.
                    const TRect in = EdgeDev(p, r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
                    // A checked, released button shows the checkered ground.
                    if ((State & DFCS_CHECKED) && !(State & DFCS_PUSHED)) FillDither(p, in);
                } else {
                    EdgeDev(p, r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
                }
                // DFCS_ADJUSTRECT shrinks the caller's logical rectangle by a fixed 2 on each
                // side, whatever edge was drawn. No other path writes R.
                if (State & DFCS_ADJUSTRECT) {
                    R->Left += 2;
                    R->Top += 2;
                    R->Right -= 2;
                    R->Bottom -= 2;
                }
            } else if (State & DFCS_BUTTONRADIO) {
                DrawRadio(p, r, State);
            } else {
                DrawCheckBox(p, r, State);
            }
            return true;
        case DFC_SCROLL: {
            const unsigned kind = State & 0xFF;
            if (kind != DFCS_SCROLLUP && kind != DFCS_SCROLLDOWN && kind != DFCS_SCROLLLEFT &&
                kind != DFCS_SCROLLRIGHT && kind != DFCS_SCROLLCOMBOBOX)
                return false;
            DrawScrollArrow(p, r, State);
            return true;
        }
        case DFC_CAPTION:
            if ((State & 0xFF) > DFCS_CAPTIONHELP) return false;
            DrawCaptionButton(p, r, State);
            return true;
        default: return false;
    }
}

}  // namespace vcl
