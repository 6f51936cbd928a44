// ButtonArt.cpp - the bitmap buttons' pictures, drawn with the canvas so
// that they come out the same on every machine.
#include "ButtonArt.h"

#include <vector>

namespace vcl {

namespace {

// Sets a solid pen of the given colour and width and draws the points as one open polyline; the
// pen stays changed afterwards, so later steps set the pen fields they need.
void Stroke(TCanvas* C, TColor Color, int32_t Width, std::initializer_list<TPoint> Pts) {
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetColor(Color);
    C->Pen()->SetWidth(Width);
    const std::vector<TPoint> v(Pts);
    C->Polyline(v);
}

// A tick of three points shifted by Dx; bkAll draws two of them 4 pixels apart (Dx -2 and 2), the
// lime one last and so on top.
void Check(TCanvas* C, int32_t Dx, TColor Color) {
    Stroke(C, Color, 3, {{Dx + 3, 9}, {Dx + 7, 13}, {Dx + 14, 4}});
}

// A filled ellipse inside the box L, T to R, B with a 1-pixel outline; the brush and pen stay set
// afterwards.
void Disc(TCanvas* C, TColor Fill, TColor Line, int32_t L, int32_t T, int32_t R, int32_t B) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Fill);
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(Line);
    C->Ellipse(L, T, R, B);
}

}  // namespace

void DrawKindArt(TCanvas* C, TBitBtnKind Kind) {
    switch (Kind) {
        case bkOK:
        case bkYes: Check(C, 0, clGreen); break;
        case bkAll:
            Check(C, -2, clGreen);
            Check(C, 2, clLime);
            break;
        case bkCancel:
            Stroke(C, clRed, 3, {{4, 4}, {14, 14}});
            Stroke(C, clRed, 3, {{14, 4}, {4, 14}});
            break;
        case bkNo:
            // A clear brush leaves the ring hollow, so the key colour shows inside it.
            C->Brush()->SetStyle(bsClear);
            C->Pen()->SetWidth(2);
            C->Pen()->SetColor(clRed);
            C->Ellipse(3, 2, 16, 15);
            Stroke(C, clRed, 2, {{6, 5}, {13, 12}});
            break;
        case bkAbort:
            Disc(C, clRed, clMaroon, 2, 1, 16, 15);
            Stroke(C, clWhite, 2, {{6, 5}, {12, 11}});
            Stroke(C, clWhite, 2, {{12, 5}, {6, 11}});
            break;
        case bkHelp:
            // A question mark: a hook, its stem and the dot.
            Stroke(C, clNavy, 2, {{5, 5}, {6, 3}, {8, 2}, {11, 2}, {13, 4}, {13, 6}, {10, 9}, {9, 11}});
            Disc(C, clNavy, clNavy, 8, 13, 11, 16);
            break;
        case bkClose:
            // A door ajar with its knob.
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(clTeal);
            C->Pen()->SetWidth(1);
            C->Pen()->SetColor(clBlack);
            C->Rectangle(4, 1, 14, 17);
            C->Brush()->SetColor(clYellow);
            C->Rectangle(5, 2, 10, 16);
            Disc(C, clBlack, clBlack, 11, 8, 13, 10);
            break;
        case bkRetry:
            // A circling arrow: three quarters of a ring and its head.
            C->Brush()->SetStyle(bsClear);
            C->Pen()->SetWidth(2);
            C->Pen()->SetColor(clGreen);
            // The arc runs on the 3..15 box from the point toward (15, 9) to the point toward (9,
            // 3); the filled head (9,0)-(13,3)-(9,6) sits at that end.
            C->Arc(3, 3, 15, 15, 15, 9, 9, 3);
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(clGreen);
            C->Pen()->SetWidth(1);
            {
                const std::vector<TPoint> head{{9, 0}, {13, 3}, {9, 6}};
                C->Polygon(head);
            }
            break;
        case bkIgnore:
            // An arrow leaping over a bar.
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(clMaroon);
            C->Pen()->SetWidth(1);
            C->Pen()->SetColor(clMaroon);
            C->Rectangle(8, 9, 10, 16);
            Stroke(C, clBlue, 2, {{2, 13}, {5, 6}, {9, 4}, {13, 6}, {15, 11}});
            C->Brush()->SetColor(clBlue);
            C->Pen()->SetColor(clBlue);
            {
                const std::vector<TPoint> head{{12, 11}, {17, 11}, {15, 15}};
                C->Polygon(head);
            }
            break;
        // Any other kind, bkCustom included, draws nothing, so the ground stays all key colour.
        default: break;
    }
}

}  // namespace vcl
