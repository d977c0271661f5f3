// Bars, sticks, panels, buttons and icons. Glyph icons are white with a dark outline so they
// read on any panel and can be tinted.
#include <cmath>

#include "content/art/Palette.h"
#include "content/art/SpriteMakers.h"

namespace lapida::art::sprites {

namespace {
using P = Palette;
constexpr float kPi = 3.14159265f;

// A bar of 1.5 x 0.25 units; back and fill share the size so they line up at any scale.
Image bar(bool fill, Color col) {
    Canvas c(96, 16);
    if (!fill) {
        c.rect(0, 0, 96, 16, P::Ink.fade(0.85f), 7);
        // The trough and the fill further down use the same rect, (2, 2) to (94, 14), so the fill
        // lies exactly over the trough when the two images are stacked. Change both together.
        c.rect(2, 2, 92, 12, col.shade(0.3f), 5);
    } else {
        // Both gradient points have x = 0, so the colour changes only from top to bottom, and y
        // runs from 2 to 14 to match the edges of the rect.
        c.rect(2, 2, 92, 12, Paint::linear({0, 2}, col.shade(1.3f), {0, 14}, col.shade(0.75f)), 5);
        c.line(6, 5, 90, 5, 1.5f, P::White.fade(0.4f));
    }
    return c.toImage();
}
}  // namespace

// The unnamed int is ignored; it gives single-picture makers the same signature as those that take
// a frame or variant.
Image tombstoneBarBack(int) {
    return bar(false, P::Curse);
}
Image tombstoneBarFill(int) {
    return bar(true, P::Curse);
}
Image healthBar(int fill) {
    return bar(fill != 0, P::Health);
}

Image dashBar(int fill) {
    Canvas c(192, 28);
    if (!fill) {
        c.rect(0, 0, 192, 28, P::Ink.fade(0.8f), 10);
        c.rect(3, 3, 186, 22, P::Dash.shade(0.3f), 8);
        // One slot per charge; the fill covers whole slots.
        c.line(65, 4, 65, 24, 3, P::Ink);
        // The dividers sit at thirds of the 186 pixel trough, which starts at x = 3: 3 + 62 = 65
        // and 3 + 124 = 127. Both must move if the inset or the width changes.
        c.line(127, 4, 127, 24, 3, P::Ink);
    } else {
        c.rect(3, 3, 186, 22,
               Paint::linear({0, 3}, P::Dash.shade(1.3f), {0, 25}, P::Dash.shade(0.75f)), 8);
        c.line(9, 8, 183, 8, 2, P::White.fade(0.45f));
    }
    return c.toImage();
}

Image stickBase(int) {
    Canvas c(192, 192);
    c.circle(96, 96, 90, P::White.fade(0.14f));
    c.ring(96, 96, 88, 5, P::White.fade(0.55f));
    c.ring(96, 96, 58, 1.5f, P::White.fade(0.25f));
    for (int i = 0; i < 4; ++i) {
        // (ca, sa) points outwards from the centre and (-sa, ca) is square to it. The tip lies r1
        // along the first, the base corners r0 along it and 9 to either side. For i = 0 that gives
        // the tip (174, 96) and corners (162, 105) and (162, 87), an arrow pointing right.
        const float a = i * kPi / 2, ca = std::cos(a), sa = std::sin(a);
        const float r0 = 66, r1 = 78;
        c.polygon({{96 + r1 * ca, 96 + r1 * sa},
                   {96 + r0 * ca - 9 * sa, 96 + r0 * sa + 9 * ca},
                   {96 + r0 * ca + 9 * sa, 96 + r0 * sa - 9 * ca}},
                  P::White.fade(0.5f));
    }
    return c.toImage();
}

Image stickHandle(int) {
    Canvas c(96, 96);
    // The highlight is centred 8 pixels up and left of the disc. The gradient ends 48 pixels from
    // there while the lower right rim is about 53 away, so the outer colour is fully reached
    // before the edge.
    c.circle(48, 48, 42, Paint::radial({40, 40}, 48, P::White.fade(0.92f), P::Steel.fade(0.85f)));
    c.ring(48, 48, 41, 3, P::Ink.fade(0.45f));
    c.ring(48, 48, 29, 1.5f, P::Steel.fade(0.7f));
    // Called last because the shadow is made from whatever silhouette exists at that moment.
    c.dropShadow(0, 3, 6, P::Shadow);
    return c.toImage();
}

Image panel(int) {
    Canvas c(128, 128);
    c.rect(2, 2, 124, 124, P::UiPanelLight, 24);
    // Inset by 4 with a corner radius 4 smaller (20 against 24), so the light rim keeps its width
    // round the corners.
    c.rect(6, 6, 116, 116,
           Paint::linear({0, 6}, P::UiPanel.shade(1.15f), {0, 122}, P::UiPanel.shade(0.85f)), 20);
    c.outline(P::Ink, 2);
    // Comes after the outline so that rim, fill and outline all fade by the same factor.
    c.multiplyAlpha(0.96f);
    return c.toImage();
}

Image button(int pressed) {
    Canvas c(256, 96);
    // This dark slab ends at y = 94 in both states. The raised face ends at 84 and leaves a 10
    // pixel lip; the pressed face sits 6 lower, ends at 90 and leaves 4, which reads as the button
    // going down.
    c.rect(2, 10, 252, 84, P::UiButtonDark, 26);
    if (!pressed) {
        c.rect(2, 2, 252, 82, Paint::linear({0, 2}, P::UiButton.shade(1.25f), {0, 84}, P::UiButton),
               26);
        c.rect(16, 8, 224, 18, P::White.fade(0.25f), 9);
    } else {
        c.rect(2, 8, 252, 82,
               Paint::linear({0, 8}, P::UiButton.shade(1.0f), {0, 90}, P::UiButton.shade(0.8f)),
               26);
    }
    c.outline(P::Ink, 2);
    return c.toImage();
}

Image icon(int which) {
    Canvas c(64, 64);
    const Color W = P::White;
    switch (which) {
        case IconCoin:
            c.circle(32, 32, 26, Paint::radial({26, 25}, 30, P::Gold.shade(1.3f), P::GoldDark));
            c.ring(32, 32, 24.5f, 3, P::GoldDark);
            c.ring(32, 32, 18, 2, P::GoldDark.fade(0.7f));
            c.polygon(star(32, 32.5f, 11, 4.8f, 5), P::Gold.shade(1.35f));
            c.outline(P::Ink, 2);
            break;
        case IconMultiplier:
            c.circle(32, 32, 27,
                     Paint::radial({26, 25}, 30, P::FireOrange.shade(1.2f), P::FireRed));
            c.line(14, 23, 28, 39, 6, W);
            c.line(28, 23, 14, 39, 6, W);
            // With y growing down, -kPi is the left end and the arc runs over the top to 0.5 rad,
            // just below the right end. It stops at (44 + 6 cos 0.5, 26 + 6 sin 0.5), about (49.3,
            // 28.9), where the polyline takes over to finish the digit 2.
            c.arc(44, 26, 6, 5, -kPi, 0.5f, W);
            c.polyline({{49.3f, 28.9f}, {37.5f, 42}, {51.5f, 42}}, 5, W);
            c.outline(P::Ink, 2.5f);
            break;
        case IconSettings:
            for (int i = 0; i < 8; ++i) {
                const float a = i * kPi / 4;
                // Each tooth is turned by its own angle, so its 11 pixel side lies along the
                // radius and spans 15.5 to 26.5. The disc of radius 20 then covers the inner ends.
                c.rectCentered(32 + 21 * std::cos(a), 32 + 21 * std::sin(a), 11, 12, W, 2, a);
            }
            c.circle(32, 32, 20, W);
            // The blend mode stays set for later calls, so it goes back to Over after the cut. The
            // hole is made before the outline so that its edge can be outlined too.
            c.setBlend(Blend::Erase);
            c.circle(32, 32, 8, W);
            c.setBlend(Blend::Over);
            c.outline(P::Ink, 3);
            break;
        case IconPause:
            c.rect(16, 13, 12, 38, W, 3);
            c.rect(36, 13, 12, 38, W, 3);
            c.outline(P::Ink, 3);
            break;
        case IconSoundOn:
        case IconSoundOff:
            c.rect(9, 24, 12, 16, W, 2);
            c.polygon({{20, 24}, {33, 12}, {33, 52}, {20, 40}}, W);
            if (which == IconSoundOn) {
                c.arc(33, 32, 10, 4.5f, -0.85f, 0.85f, W);
                c.arc(33, 32, 19, 4.5f, -0.85f, 0.85f, W);
            } else {
                c.line(40, 24, 55, 40, 5.5f, P::MedRed);
                c.line(55, 24, 40, 40, 5.5f, P::MedRed);
            }
            c.outline(P::Ink, 3);
            break;
        case IconTrophy:
            // The handles go first so that the cup covers their inner halves.
            c.ring(15, 20, 8, 4, P::GoldDark);
            c.ring(49, 20, 8, 4, P::GoldDark);
            c.polygon({{14, 9}, {50, 9}, {46, 31}, {32, 40}, {18, 31}},
                      Paint::linear({14, 9}, P::Gold.shade(1.3f), {50, 40}, P::GoldDark));
            c.rect(28, 38, 8, 9, P::GoldDark);
            c.rect(18, 46, 28, 10, P::Gold, 3);
            c.polygon(star(32, 22, 7, 3, 5), P::Gold.shade(1.4f));
            c.outline(P::Ink, 2.5f);
            break;
        case IconMap:
            c.polygon({{7, 14}, {23, 8}, {41, 14}, {57, 8}, {57, 50}, {41, 56}, {23, 50}, {7, 56}}, P::Bone);
            // Repaints the middle fold darker, reusing the sheet's own corners at x = 23 and x =
            // 41 so that no seam shows.
            c.polygon({{23, 8}, {41, 14}, {41, 56}, {23, 50}}, P::Bone.shade(0.82f));
            c.polyline({{13, 44}, {22, 36}, {30, 40}, {38, 28}}, 2.5f, P::StoneDark);
            c.line(41, 20, 51, 30, 4, P::MedRed);
            c.line(51, 20, 41, 30, 4, P::MedRed);
            c.outline(P::Ink, 2.5f);
            break;
        case IconUpgrade:
            c.polygon({{32, 6}, {56, 31}, {42, 31}, {42, 56}, {22, 56}, {22, 31}, {8, 31}},
                      Paint::linear({32, 6}, P::Gold.shade(1.3f), {32, 56}, P::FireOrange));
            c.outline(P::Ink, 3);
            break;
        case IconHome:
            c.polygon({{32, 7}, {59, 31}, {5, 31}}, P::MedRed);
            c.rect(13, 29, 38, 27, W, 2);
            c.setBlend(Blend::Erase);
            // The door ends at y = 56, the same as the wall (29 + 27), so the cut is open at the
            // bottom.
            c.rect(27, 38, 10, 18, W, 2);
            c.setBlend(Blend::Over);
            c.outline(P::Ink, 3);
            break;
        case IconDash:  // two chevrons: a burst forward
            c.polyline({{12, 14}, {28, 32}, {12, 50}}, 7, W);
            c.polyline({{32, 14}, {48, 32}, {32, 50}}, 7, W);
            c.outline(P::Ink, 3);
            break;
        case IconPoints:  // a skull-less star: points, not coins
            c.polygon(star(32, 33, 27, 11, 5), W);
            c.outline(P::Ink, 3);
            break;
        case IconClock:
            c.ring(32, 32, 22, 6, W);
            c.line(32, 32, 32, 17, 5, W);
            c.line(32, 32, 43, 38, 5, W);
            c.outline(P::Ink, 3);
            break;
        // Any value without a case of its own also ends up here.
        default:  // IconPlay
            c.polygon({{20, 12}, {52, 32}, {20, 52}}, W);
            c.outline(P::Ink, 3);
            break;
    }
    return c.toImage();
}

Image feedback(int which) {
    const Color W = P::White;
    switch (which) {
        case 0: {
            Canvas c(64, 64);
            c.ring(32, 32, 27, 5, W);
            return c.toImage();
        }
        case 1: {
            Canvas c(64, 64);
            // The arrow points along +x, so a rotation of zero faces right.
            c.polygon({{10, 14}, {58, 32}, {10, 50}, {22, 32}}, W);
            c.outline(P::Ink, 3);
            return c.toImage();
        }
        case 2: {
            Canvas c(64, 64);
            // The gradient radius equals the circle's, so alpha has already reached zero at the
            // rim and no edge shows.
            c.circle(32, 32, 30, Paint::radial({32, 32}, 30, W, W.fade(0)));
            return c.toImage();
        }
        default: {
            // Strong along the bottom edge, fading upwards; turned for each screen edge.
            Canvas c(8, 64);
            // Row 0, the top of the canvas, gets full alpha and row 63 gets none. Squaring makes
            // the fall steep at first: row 21 has (1 - 1/3)^2, about 0.44.
            for (int y = 0; y < 64; ++y)
                c.rect(0, static_cast<float>(y), 8, 1, W.fade(std::pow(1 - y / 63.0f, 2.0f)));
            return c.toImage();
        }
    }
}

Image white(int) {
    return Image(4, 4, P::White);
}

}  // namespace lapida::art::sprites
