// Floors, walls and furniture for the three maps. Floor and wall tiles are one world unit
// (64 px) and repeat seamlessly: every pattern has a period that divides 64 and noise is
// periodic. Furniture pieces are larger single sprites with a soft shadow.
#include <algorithm>
#include <cmath>
#include <functional>

#include "content/art/Palette.h"
#include "content/art/SpriteMakers.h"

namespace lapida::art::sprites {

namespace {
using P = Palette;
// The patterns below step by 16 or 32 px and several makers also write 64 directly, so this value
// can't change alone without breaking the joins between neighbouring tiles.
constexpr int kTile = 64;

// Takes every pixel from f(x, y) through setPixel, which replaces instead of blending. A pattern
// made this way therefore has to come before shapes laid on top of it, as in grass and path.
void eachPixel(Canvas& c, const std::function<Color(int, int)>& f) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) c.setPixel(x, y, f(x, y));
}

// Draws a shape nine times, shifted by a whole tile, so shapes crossing an edge wrap around.
void wrapped(const std::function<void(float, float)>& draw) {
    // The offsets are -64, 0 and 64 on both axes. A disc at x = 62 with radius 5 is cut at the
    // right edge, and its copy at x = -2 supplies the missing part on the left. `draw` has to add
    // the offset to every coordinate, gradient points included, or the copies would be shaded
    // differently.
    for (int oy = -kTile; oy <= kTile; oy += kTile)
        for (int ox = -kTile; ox <= kTile; ox += kTile)
            draw(static_cast<float>(ox), static_cast<float>(oy));
}

// C++ `%` keeps the sign of the dividend, so -1 % 16 is -1; adding m and reducing again gives 15.
// m must be positive.
int mod(int a, int m) {
    return ((a % m) + m) % m;
}

// Last step of each furniture maker. The outline goes first because both effects are built from
// the alpha present when they run: the shadow then follows the outlined silhouette, while an
// outline made after it would trace the shadow's soft edge. Both paint behind the artwork and stop
// at the canvas border, so a shape needs a few free pixels round it for them to show.
Image furniture(Canvas& c) {
    c.outline(P::Ink.fade(0.85f), 1.5f);
    c.dropShadow(3, 5, 8, P::Shadow);
    return c.toImage();
}

// --- house ---

Image woodFloor() {
    Canvas c(kTile, kTile);
    // Shifts each 16 px row of boards so their end joints don't line up. A joint falls where x +
    // offset is a multiple of 64: at x = 0, 24, 48 and 12 for the four rows.
    const int offsets[4] = {0, 40, 16, 52};
    eachPixel(c, [&](int x, int y) {
        const int row = y / 16;
        const int u = mod(x + offsets[row], kTile);
        // Noise cells are stretched along x to look like grain: 32 by 4 px in the first layer, 8
        // by 2 px in the second. Each period must divide the cell count across the tile on both
        // axes (2 into 2 and 16, 8 into 8 and 32), or the grain would jump at the edge.
        const float grain = valueNoise(x * 2.0f / kTile, y * 16.0f / kTile, 2, 11) * 0.6f +
                            valueNoise(x * 8.0f / kTile, y * 32.0f / kTile, 8, 12) * 0.4f;
        // One tone per row of boards, from -0.15 to 0.15. With grain in 0..1 the blend factor
        // below stays between 0.15 and 0.9, so it can't overshoot either wood colour.
        const float tone = (hash01(row, 0, 13) - 0.5f) * 0.3f;
        Color col = Color::lerp(P::WoodDark, P::WoodLight, 0.3f + 0.45f * grain + tone);
        if (y % 16 == 0 || u == 0)
            col = P::WoodDark.shade(0.65f);
        else if (y % 16 == 1)
            col = col.shade(1.08f);
        return col;
    });
    return c.toImage();
}

Image tileFloor() {
    Canvas c(kTile, kTile);
    eachPixel(c, [&](int x, int y) {
        const int tx = x / 16, ty = y / 16, u = x % 16, v = y % 16;
        if (u == 0 || v == 0) return P::Grout;
        // Four small tiles fit along each side, and the sum puts blue on diagonals: (0,0), (1,3),
        // (2,2) and (3,1). Stepping into the next copy adds 4 to tx or ty, so the diagonals carry
        // on unbroken.
        Color col = ((tx + ty) % 4 == 0) ? P::TileBlue : P::TileLight;
        col = col.shade(0.96f + 0.06f * hash01(tx, ty, 21));
        // A bevel lit from the upper left. The light edge is tested first, so the corners where
        // both edges meet come out light.
        if (u == 1 || v == 1) return col.shade(1.1f);
        if (u == 15 || v == 15) return col.shade(0.9f);
        return col;
    });
    return c.toImage();
}

Image carpetFloor() {
    Canvas c(kTile, kTile);
    eachPixel(c, [&](int x, int y) {
        // Distance on each axis to the nearest multiple of 32: x = 5 gives 5, x = 30 gives 2, x =
        // 16 gives 16. The sum d is constant along diamonds centred on those multiples.
        const int dx = std::abs(mod(x + 16, 32) - 16), dy = std::abs(mod(y + 16, 32) - 16);
        const int d = dx + dy;
        const float weave = fbm(x * 16.0f / kTile, y * 16.0f / kTile, 16, 31, 2);
        Color col = P::Carpet.shade(0.85f + 0.3f * weave + ((x + y) % 2) * 0.03f);
        // The ranges of d don't overlap: 0 to 2 is the diamond's centre, 10 to 11 a thin line
        // round it, and 15 upwards the dark field between diamonds. The rest keeps the plain
        // weave.
        if (d >= 10 && d <= 11) col = P::CarpetLight.shade(0.9f + 0.2f * weave);
        if (d <= 2) col = P::CarpetLight;
        if (d >= 15) col = P::Carpet.shade(0.7f);
        return col;
    });
    return c.toImage();
}

Image houseWall() {
    // Dark hatched plaster, no seams: walls must stand out from all three house floors.
    Canvas c(kTile, kTile);
    eachPixel(c, [&](int x, int y) {
        const float n = fbm(x * 8.0f / kTile, y * 8.0f / kTile, 8, 41);
        // Bands follow x + y and repeat every 16 px. As 64 is a multiple of 16, they meet across
        // both edges; the first two of each 16 are lightened.
        const int d = mod(x + y, 16);
        Color col = P::Plaster.shade(0.36f + 0.1f * n);
        if (d < 2) col = col.shade(1.25f);
        return col;
    });
    return c.toImage();
}

Image bed() {
    Canvas c(96, 128);
    c.rect(4, 4, 88, 120, P::WoodDark, 6);
    c.rect(4, 4, 88, 14, P::Wood, 4);
    c.rect(10, 14, 76, 104, P::Cloth, 5);
    c.rect(16, 20, 28, 18, P::White, 7);
    c.rect(52, 20, 28, 18, P::White, 7);
    // The blanket reaches 2 px past the mattress on each side (8 to 88 against 10 to 86), so it
    // has to be drawn after it.
    c.rect(8, 46, 80, 74,
           Paint::linear({8, 46}, P::TileBlue.shade(0.95f), {88, 120}, P::TileBlue.shade(0.65f)),
           6);
    c.rect(8, 46, 80, 11, P::Cloth.shade(0.95f), 5);
    // Atop colours only what is already painted and leaves alpha alone, so the lines can't alter
    // the silhouette that furniture() outlines.
    c.setBlend(Blend::Atop);
    for (int i = 1; i < 4; ++i)
        c.line(8 + i * 20, 58, 8 + i * 20, 120, 1.5f, P::TileBlue.shade(0.55f));
    for (int i = 1; i < 4; ++i)
        c.line(8, 58 + i * 16, 88, 58 + i * 16, 1.5f, P::TileBlue.shade(0.55f));
    c.setBlend(Blend::Over);
    return furniture(c);
}

Image sofa() {
    Canvas c(128, 64);
    const Color base = P::Olive.shade(1.05f);
    c.rect(4, 4, 120, 22, base.shade(0.8f), 7);
    c.rect(4, 4, 20, 56, base.shade(0.9f), 7);
    c.rect(104, 4, 20, 56, base.shade(0.9f), 7);
    // The arms leave 80 px free, from x = 24 to 104. Three steps of 26.7 fill that, and cushions
    // 26 wide leave a thin gap between them.
    for (int i = 0; i < 3; ++i)
        c.rect(24 + i * 26.7f, 22, 26, 36, Paint::linear({0, 22}, base.shade(1.25f), {0, 58}, base),
               5);
    return furniture(c);
}

Image houseTable() {
    Canvas c(96, 96);
    c.rect(6, 6, 84, 84, P::WoodDark, 8);
    c.rect(9, 9, 78, 78, Paint::linear({9, 9}, P::WoodLight, {87, 87}, P::Wood), 6);
    c.setBlend(Blend::Atop);
    for (int i = 0; i < 6; ++i) c.line(9, 18 + i * 13, 87, 20 + i * 13, 1, P::WoodDark.fade(0.35f));
    c.setBlend(Blend::Over);
    c.circle(28, 30, 10, P::White);
    c.ring(28, 30, 7, 1, P::Grout);
    c.circle(68, 66, 10, P::White);
    c.ring(68, 66, 7, 1, P::Grout);
    c.circle(48, 48, 8, P::TileBlue);
    const Color petals[] = {P::MedRed, P::Gold, P::LifePink, P::White};
    for (int i = 0; i < 4; ++i) {
        // 1.5708 is a quarter turn, and 0.4 rad turns the group off the axes. Discs 5 px out with
        // radius 3.2 stop 1.8 px short of the centre, so the gold disc of radius 2 closes the
        // middle and must come last.
        const float a = i * 1.5708f + 0.4f;
        c.circle(48 + 5 * std::cos(a), 48 + 5 * std::sin(a), 3.2f, petals[i]);
    }
    c.circle(48, 48, 2, P::Gold);
    return furniture(c);
}

Image wardrobe() {
    Canvas c(128, 64);
    c.rect(2, 2, 124, 60, P::WoodDark.shade(0.9f), 3);
    // The doors span x = 5 to 62 and 66 to 123; the 4 px of body left between them reads as the
    // gap. The knobs at 58 and 70 sit 4 px inside the facing door edges.
    c.rect(5, 5, 57, 54, Paint::linear({5, 5}, P::Wood, {62, 59}, P::WoodDark), 2);
    c.rect(66, 5, 57, 54, Paint::linear({66, 5}, P::Wood, {123, 59}, P::WoodDark), 2);
    c.setBlend(Blend::Atop);
    for (int i = 1; i < 4; ++i)
        c.line(4, 4 + i * 14, 124, 4 + i * 14, 1, P::WoodDark.shade(0.8f).fade(0.6f));
    c.setBlend(Blend::Over);
    c.circle(58, 32, 2.5f, P::Brass);
    c.circle(70, 32, 2.5f, P::Brass);
    return furniture(c);
}

// --- restaurant ---

Image checkerFloor() {
    Canvas c(kTile, kTile);
    eachPixel(c, [&](int x, int y) {
        // Both quotients are 0 or 1, so a square is dark when exactly one of them is 1. The even
        // count of squares per side keeps the colours alternating into the next copy.
        const bool dark = ((x / 32) + (y / 32)) % 2 == 1;
        const float wear = fbm(x * 8.0f / kTile, y * 8.0f / kTile, 8, 51);
        Color col =
            dark ? P::Checker.shade(0.9f + 0.35f * wear) : P::TileLight.shade(0.9f + 0.1f * wear);
        if (x % 32 == 0 || y % 32 == 0) col = P::Grout.shade(0.8f);
        return col;
    });
    return c.toImage();
}

Image diningFloor() {
    Canvas c(kTile, kTile);
    eachPixel(c, [&](int x, int y) {
        const int tx = x / 32, ty = y / 32, u = x % 32, v = y % 32;
        // Joints return first, so the test for u == 2 or v == 2 below finds the slab's first
        // visible pixels and lightens them as a lit edge.
        if (u < 2 || v < 2) return P::Concrete.shade(0.75f);
        const float n = fbm(x * 8.0f / kTile, y * 8.0f / kTile, 8, 61);
        Color col = P::Terracotta.shade(0.88f + 0.18f * hash01(tx, ty, 62) + 0.12f * n);
        if (u == 2 || v == 2) col = col.shade(1.1f);
        return col;
    });
    return c.toImage();
}

Image brickWall() {
    Canvas c(kTile, kTile);
    eachPixel(c, [&](int x, int y) {
        const int row = y / 16, v = y % 16;
        // Odd rows shift by half a brick, and bx numbers the brick for its random shade. In row 1,
        // x = 0 to 15 gives 0, 16 to 47 gives 1, and 48 to 63 gives 2, folded back to 0, so the
        // brick cut by the tile edge has one shade on both sides.
        const int u = mod(x + (row % 2) * 16, 32), bx = mod((x + (row % 2) * 16) / 32, 2);
        if (v < 2 || u < 2) return P::Concrete.shade(0.8f);
        const float n = fbm(x * 8.0f / kTile, y * 8.0f / kTile, 8, 71);
        Color col = P::Brick.shade(0.82f + 0.2f * hash01(bx, row, 72) + 0.15f * n);
        if (v == 2) col = col.shade(1.15f);
        return col;
    });
    return c.toImage();
}

Image restaurantTable() {
    Canvas c(128, 128);
    for (int i = 0; i < 4; ++i) {
        // The angle both places a chair and turns it to face the table. A seat centred 46 px out
        // and 26 px deep starts at 33 px, under the cloth of radius 37, so the chairs must be
        // drawn before the cloth.
        const float a = i * 1.5708f, cx = 64 + 46 * std::cos(a), cy = 64 + 46 * std::sin(a);
        c.rectCentered(cx, cy, 26, 24, P::WoodDark, 5, a);
        c.rectCentered(64 + 56 * std::cos(a), 64 + 56 * std::sin(a), 6, 26, P::WoodDark.shade(0.7f),
                       3, a);
    }
    c.circle(64, 64, 37, P::Cloth.shade(0.88f));
    c.circle(64, 64, 34, Paint::radial({56, 56}, 40, P::Cloth, P::Cloth.shade(0.92f)));
    for (int i = 0; i < 4; ++i) {
        const float a = i * 1.5708f, cx = 64 + 22 * std::cos(a), cy = 64 + 22 * std::sin(a);
        c.circle(cx, cy, 8, P::White);
        c.ring(cx, cy, 5.5f, 1, P::Grout);
        c.circle(64 + 23 * std::cos(a + 0.6f), 64 + 23 * std::sin(a + 0.6f), 2.8f,
                 P::ShieldLight.fade(0.8f));
    }
    c.circle(64, 64, 4, P::Gold);
    // Add brightens the gold instead of covering it: (250, 196, 44) plus (255, 230, 110) saturates
    // to (255, 255, 154).
    c.setBlend(Blend::Add);
    c.circle(64, 64, 2, P::FireYellow);
    c.setBlend(Blend::Over);
    return furniture(c);
}

Image counter() {
    Canvas c(192, 64);
    // The body fills the canvas from side to side, so outline and shadow show mainly above and
    // below it. The top ends at y = 46, leaving 16 px of body visible as the front.
    c.rect(0, 6, 192, 56, P::WoodDark, 3);
    c.rect(2, 2, 188, 44, P::Concrete.shade(1.12f), 3);
    c.setBlend(Blend::Atop);
    c.line(10, 12, 60, 36, 1, P::Grout.fade(0.5f));
    c.line(90, 8, 130, 40, 1, P::Grout.fade(0.5f));
    c.setBlend(Blend::Over);
    c.rect(146, 10, 30, 24, P::Gunmetal, 3);
    c.rect(150, 13, 22, 7, P::Health.shade(0.7f), 1);
    for (int i = 0; i < 3; ++i) c.circle(152 + i * 8, 27, 2, P::Steel);
    for (int i = 0; i < 3; ++i) {
        c.circle(22 + i * 18, 24, 6, P::White);
        c.circle(22 + i * 18, 24, 3.5f, P::WoodDark);
    }
    c.circle(110, 24, 7, P::Gold);
    c.circle(110, 24, 2, P::GoldDark);
    return furniture(c);
}

Image stove() {
    Canvas c(kTile, kTile);
    c.rect(2, 2, 60, 60, Paint::linear({2, 2}, P::Steel.shade(1.15f), {62, 62}, P::SteelDark), 4);
    const float bx[2] = {18, 46}, by[2] = {17, 41};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            c.circle(bx[i], by[j], 10, P::Gunmetal);
            c.ring(bx[i], by[j], 6, 1.5f, P::Ink);
            c.ring(bx[i], by[j], 9, 1, P::Ink.fade(0.6f));
        }
    c.setBlend(Blend::Add);
    // Lights the burner at bx[1], by[1]. It has to follow the loop, whose dark discs would
    // otherwise cover it.
    c.ring(46, 41, 6, 2.5f, P::FireOrange);
    c.setBlend(Blend::Over);
    for (int i = 0; i < 4; ++i) c.circle(11 + i * 14, 58, 2.2f, P::Ink);
    return furniture(c);
}

// --- graveyard ---

Image grass() {
    Canvas c(kTile, kTile);
    eachPixel(c, [&](int x, int y) {
        const float n = fbm(x * 4.0f / kTile, y * 4.0f / kTile, 4, 81, 3);
        return Color::lerp(P::GrassDark, P::Grass.shade(1.1f), n);
    });
    for (int i = 0; i < 70; ++i) {
        // The second hash argument selects an independent value for blade i: 0 and 1 place it, 2
        // leans it, 3 picks its colour. All are fixed before wrapped() runs, so the nine copies
        // are identical.
        const float x = hash01(i, 0, 82) * 64, y = hash01(i, 1, 82) * 64;
        const float lean = (hash01(i, 2, 82) - 0.5f) * 4;
        const Color col =
            hash01(i, 3, 82) < 0.5f ? P::GrassDark.shade(0.85f) : P::Grass.shade(1.3f);
        wrapped([&](float ox, float oy) {
            c.line(x + ox, y + oy, x + ox + lean, y + oy - 4, 1.2f, col);
        });
    }
    for (int i = 0; i < 3; ++i) {
        const float x = hash01(i, 5, 83) * 64, y = hash01(i, 6, 83) * 64;
        wrapped([&](float ox, float oy) {
            c.circle(x + ox, y + oy, 1.4f, i == 1 ? P::Gold : P::White);
        });
    }
    return c.toImage();
}

Image path() {
    Canvas c(kTile, kTile);
    eachPixel(c, [&](int x, int y) {
        return P::Dirt.shade(0.8f + 0.2f * fbm(x * 8.0f / kTile, y * 8.0f / kTile, 8, 91));
    });
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // Odd rows shift by half a step and each stone strays up to 1.5 px. The rightmost
            // centre can reach about 65.5, so with a 7 px radius stones do cross the edge and need
            // wrapped().
            const float cx = i * 16 + 8 + (j % 2) * 8 + (hash01(i, j, 92) - 0.5f) * 3;
            const float cy = j * 16 + 8 + (hash01(i, j, 93) - 0.5f) * 3;
            const Color col = P::Gravel.shade(0.85f + 0.3f * hash01(i, j, 94));
            const float ang = hash01(i, j, 95) * 3;
            // The gradient follows the stone's shifted centre but not its rotation, so the light
            // stays at the upper left whatever `ang` is.
            wrapped([&](float ox, float oy) {
                c.ellipse(cx + ox, cy + oy, 7, 6,
                          Paint::linear({cx + ox - 6, cy + oy - 6}, col.shade(1.15f),
                                        {cx + ox + 6, cy + oy + 6}, col.shade(0.8f)),
                          ang);
            });
        }
    return c.toImage();
}

Image hedge() {
    Canvas c(kTile, kTile);
    // This dark base shows wherever the random clumps leave a gap.
    c.fill(P::Hedge.shade(0.6f));
    for (int i = 0; i < 34; ++i) {
        const float x = hash01(i, 0, 101) * 64, y = hash01(i, 1, 101) * 64;
        const float r = 6 + hash01(i, 2, 101) * 5;
        const Color col = P::Hedge.shade(0.85f + 0.5f * hash01(i, 3, 101));
        // All nine copies of one clump are painted before the next clump, so overlaps stack in the
        // same order on both sides of a seam.
        wrapped([&](float ox, float oy) {
            c.circle(x + ox, y + oy, r,
                     Paint::radial({x + ox - r * 0.4f, y + oy - r * 0.4f}, r * 1.3f,
                                   col.shade(1.2f), col.shade(0.75f)));
        });
    }
    return c.toImage();
}

Image stoneWall() {
    Canvas c(kTile, kTile);
    c.fill(P::StoneDark.shade(0.7f));
    // Each row must add up to 64, as in 20 + 26 + 18, because it wraps round exactly once; another
    // sum would leave a gap or an overlap.
    const int widths[4][3] = {{20, 26, 18}, {14, 22, 28}, {26, 18, 20}, {18, 28, 18}};
    for (int row = 0; row < 4; ++row) {
        // Rows start at x = 0, 7, 1 and 8, which staggers the upright joints. In row 1 the stones
        // begin at 7, 21 and 43, and the last ends at 71, so its copy fills x = 0 to 7.
        float x = static_cast<float>(row * 7 % 13);
        for (int k = 0; k < 3; ++k) {
            const float w = static_cast<float>(widths[row][k]), y = row * 16.0f;
            const Color col = P::Stone.shade(0.8f + 0.3f * hash01(row, k, 111));
            const float bx = x;
            wrapped([&](float ox, float oy) {
                // An inset of 1.5 px at the left and top, with 3 px off both width and height,
                // leaves 3 px joints of the base colour.
                c.rect(
                    bx + ox + 1.5f, y + oy + 1.5f, w - 3, 13,
                    Paint::linear({0, y + oy}, col.shade(1.15f), {0, y + oy + 16}, col.shade(0.8f)),
                    2.5f);
            });
            x += w;
        }
    }
    return c.toImage();
}

Image tree() {
    Canvas c(128, 128);
    c.circle(64, 64, 54, P::GrassDark.shade(0.7f));
    for (int i = 0; i < 9; ++i) {
        // 0.698 rad is a ninth of a full turn. The clumps reach 32 + 24 = 56 px from the centre,
        // leaving 8 px for outline and shadow.
        const float a = i * 0.698f, cx = 64 + 32 * std::cos(a), cy = 64 + 32 * std::sin(a);
        c.circle(
            cx, cy, 24,
            Paint::radial({cx - 8, cy - 8}, 30, P::Grass.shade(1.05f), P::GrassDark.shade(0.75f)));
    }
    c.circle(60, 60, 28, Paint::radial({52, 52}, 34, P::Grass.shade(1.25f), P::GrassDark));
    c.circle(52, 50, 10, P::Grass.shade(1.35f).fade(0.7f));
    return furniture(c);
}

}  // namespace

// A number without its own case gives the wardrobe, so a new piece needs a case above the default.
Image house(int piece) {
    switch (piece) {
        case HouseWood:
            return woodFloor();
        case HouseTiles:
            return tileFloor();
        case HouseCarpet:
            return carpetFloor();
        case HouseWall:
            return houseWall();
        case HouseBed:
            return bed();
        case HouseSofa:
            return sofa();
        case HouseTable:
            return houseTable();
        default:
            return wardrobe();
    }
}

// As in house(), the default stands for a real piece, here the stove, and not for an error.
Image restaurant(int piece) {
    switch (piece) {
        case RestCheck:
            return checkerFloor();
        case RestDining:
            return diningFloor();
        case RestWall:
            return brickWall();
        case RestTable:
            return restaurantTable();
        case RestCounter:
            return counter();
        default:
            return stove();
    }
}

Image graveyard(int piece) {
    switch (piece) {
        case GraveGrass:
            return grass();
        case GravePath:
            return path();
        case GraveHedge:
            return hedge();
        case GraveWall:
            return stoneWall();
        default:
            return tree();
    }
}

}  // namespace lapida::art::sprites
