// The nine pick-ups. Each is 0.75 units across with a bold outline and a halo in its own
// colour, so it reads as "take me" on any floor and no two share both shape and colour.
#include <cmath>

#include "content/art/Palette.h"
#include "content/art/SpriteMakers.h"

namespace lapida::art::sprites {

namespace {
using P = Palette;
// Side of the square canvas in pixels: 48 / 64 pixels per unit gives the 0.75 units. The drawings
// below are laid out around its centre, (24, 24).
constexpr int kSize = 48;

// Last step for the pick-ups. It changes the caller's canvas by inking its outline, so the item
// must be complete by then. The halo goes on a separate canvas beneath the item, which keeps it
// free of the outline; its radius of 23.5 just fits the canvas.
Canvas withHalo(Canvas& item, Color key) {
    item.outline(P::Ink, 2);
    Canvas out(kSize, kSize);
    out.circle(24, 24, 23.5f, Paint::radial({24, 24}, 23.5f, key.fade(0.55f), key.fade(0)));
    out.draw(item, 0, 0);
    return out;
}
}  // namespace

// Corner points of a star with n tips, alternating between the outer radius ro and the inner
// radius ri and starting with a tip at angle rot, in radians. For n = 5 that is 10 points, 36
// degrees apart.
std::vector<Vec> star(float cx, float cy, float ro, float ri, int n, float rot) {
    std::vector<Vec> pts;
    for (int i = 0; i < 2 * n; ++i) {
        const float a = rot + i * 3.14159265f / n, r = (i % 2) ? ri : ro;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

Image pickupShield(int) {
    Canvas c(kSize, kSize);
    // Scales the shield's corners about (24, 23). At k = 0.78 the corner (12, 9) moves to (14.64,
    // 12.08), so the second, smaller polygon leaves a light rim of the first one showing.
    auto shape = [](float k) {
        const Vec pts[] = {{12, 9},  {24, 5.5f},  {36, 9},  {36.5f, 24}, {34.5f, 31},
                           {30, 37}, {24, 42.5f}, {18, 37}, {13.5f, 31}, {11.5f, 24}};
        std::vector<Vec> v;
        for (const Vec& q : pts) v.push_back({24 + (q.x - 24) * k, 23 + (q.y - 23) * k});
        return v;
    };
    c.polygon(shape(1), P::ShieldLight);
    c.polygon(shape(0.78f), Paint::linear({14, 8}, P::ShieldBlue.shade(1.25f), {34, 40},
                                          P::ShieldBlue.shade(0.7f)));
    c.polygon(star(24, 22.5f, 7.5f, 3.2f, 5), P::White);
    return withHalo(c, P::ShieldBlue).toImage();
}

Image pickupClock(int) {
    Canvas c(kSize, kSize);
    // Feet and bells come before the case, which covers their inner ends. The feet start about
    // 16.4 from the centre of the case, just inside its radius of 16.5, so no gap shows.
    c.line(14, 39, 10.5f, 44, 3.2f, P::GoldDark);
    c.line(34, 39, 37.5f, 44, 3.2f, P::GoldDark);
    c.circle(12.5f, 11.5f, 6.5f, Paint::radial({11, 10}, 7, P::Gold.shade(1.3f), P::GoldDark));
    c.circle(35.5f, 11.5f, 6.5f, Paint::radial({34, 10}, 7, P::Gold.shade(1.3f), P::GoldDark));
    c.circle(24, 26, 16.5f, Paint::radial({20, 21}, 18, P::Gold.shade(1.25f), P::GoldDark));
    c.circle(24, 26, 12.5f, Paint::radial({22, 23}, 13, P::White, P::ShieldLight.shade(0.95f)));
    for (int i = 0; i < 4; ++i) {
        // Steps of a quarter turn put the four marks at 3, 6, 9 and 12 o'clock, between radius 9.5
        // and 11.5 and so inside the white face of 12.5.
        const float a = i * 1.5708f;
        c.line(24 + 9.5f * std::cos(a), 26 + 9.5f * std::sin(a), 24 + 11.5f * std::cos(a),
               26 + 11.5f * std::sin(a), 2, P::Ink);
    }
    c.line(24, 26, 24, 17, 2.4f, P::Ink);
    c.line(24, 26, 31, 29, 2.4f, P::Ink);
    // Painted last to hide the joint of the two hands.
    c.circle(24, 26, 2, P::MedRed);
    return withHalo(c, P::Gold).toImage();
}

// Kinds 1 and 2 return from their own branches; any other value falls through to the dynamite,
// which the sprite table requests as 3.
Image pickupBomb(int kind) {
    Canvas c(kSize, kSize);
    if (kind == 1) {
        // Round black bomb marked with a tombstone: clears every tombstone.
        c.line(33, 12, 37, 7, 2.2f, P::Brass);
        c.line(37, 7, 41, 6.5f, 2.2f, P::Brass);
        c.rectCentered(32, 14, 8, 6, P::Steel, 1, 0.75f);
        c.circle(23, 27, 15, Paint::radial({18, 22}, 17, P::Gunmetal.shade(1.6f), P::Ink));
        c.ellipse(17, 20.5f, 4, 2.4f, P::White.fade(0.5f), -0.7f);
        c.rect(18, 25, 10, 10, P::Stone, 1);
        // Rounds the head of the stone: it is as wide as the slab and centred half a pixel below
        // the slab's top edge.
        c.ellipse(23, 25.5f, 5, 4.5f, P::Stone);
        c.line(23, 23, 23, 32, 1.8f, P::CurseDark);
        c.line(20, 26, 26, 26, 1.8f, P::CurseDark);
        c.setBlend(Blend::Add);
        c.polygon(star(41, 6.5f, 5.5f, 2, 6), P::FireYellow);
        // The blend mode stays on the canvas until it is changed, so it returns to Over before the
        // solid white core is drawn.
        c.setBlend(Blend::Over);
        c.circle(41, 6.5f, 1.6f, P::White);
        return withHalo(c, P::Stone.shade(1.3f)).toImage();
    }
    if (kind == 2) {
        // Spiked green mine marked with a skull: clears every enemy.
        for (int i = 0; i < 8; ++i) {
            // Eight spikes 45 degrees apart, turned by about half a step so that none points
            // straight up or sideways. They run from radius 8 to 19, and the body of radius 13.5
            // drawn afterwards hides their inner part.
            const float a = i * 0.785398f + 0.39f;
            c.line(24 + 8 * std::cos(a), 25 + 8 * std::sin(a), 24 + 19 * std::cos(a),
                   25 + 19 * std::sin(a), 4.5f, P::Steel);
        }
        c.circle(24, 25, 13.5f,
                 Paint::radial({20, 21}, 15, P::Olive.shade(1.5f), P::Olive.shade(0.55f)));
        c.circle(24, 23, 6.5f, P::Bone);
        // The jaw starts at 26.5, above the lower edge of the skull circle at 29.5, so the two
        // merge into one shape.
        c.rect(20.5f, 26.5f, 7, 4.5f, P::Bone, 1);
        c.circle(21.6f, 23, 1.8f, P::Ink);
        c.circle(26.4f, 23, 1.8f, P::Ink);
        c.line(22.5f, 28.5f, 22.5f, 31, 0.9f, P::Ink);
        c.line(25.5f, 28.5f, 25.5f, 31, 0.9f, P::Ink);
        return withHalo(c, P::Health).toImage();
    }
    // Bundle of red dynamite: clears everything.
    c.polyline({{16, 15}, {18, 9}, {24, 6}}, 1.8f, P::Brass);
    c.polyline({{32, 15}, {30, 9}, {24, 6}}, 1.8f, P::Brass);
    c.line(24, 13, 24, 6, 1.8f, P::Brass);
    for (int i = 0; i < 3; ++i) {
        // Three sticks, each 9 wide, stand side by side from x = 11 to 38. The middle one starts
        // 2.5 higher and is 2.5 longer, so all end at y = 41. Their tops also cover the lower ends
        // of the fuses drawn before.
        const float x = 11 + i * 9, y = (i == 1) ? 12 : 14.5f;
        c.rect(x, y, 9, 29 - (i == 1 ? 0 : 2.5f),
               Paint::linear({x, 0}, P::MedRed.shade(1.25f), {x + 9, 0}, P::CrimsonDark), 2);
    }
    c.rect(10, 27, 28, 5, P::Bone, 1);
    c.setBlend(Blend::Add);
    c.polygon(star(24, 6, 7, 2.5f, 7), P::FireYellow);
    c.setBlend(Blend::Over);
    c.circle(24, 6, 2, P::White);
    return withHalo(c, P::FireRed).toImage();
}

Image pickupFuel(int) {
    Canvas c(kSize, kSize);
    c.rect(13, 5, 14, 9, P::FuelOrange.shade(0.8f), 3);
    // Cuts the grip opening out of the handle block, leaving 3.5 pixels of material on either
    // side. Over has to be restored before the spout, which would otherwise erase as well.
    c.setBlend(Blend::Erase);
    c.rect(16.5f, 7.5f, 7, 4, P::White, 1.5f);
    c.setBlend(Blend::Over);
    c.rectCentered(33, 10, 5, 9, P::Gunmetal, 1, 0.6f);
    c.rect(10, 12, 28, 31,
           Paint::linear({10, 12}, P::FuelOrange.shade(1.2f), {38, 43}, P::FuelOrange.shade(0.7f)),
           4);
    c.setBlend(Blend::Atop);
    c.line(15, 17, 33, 38, 3, P::FuelOrange.shade(0.7f));
    c.line(33, 17, 15, 38, 3, P::FuelOrange.shade(0.7f));
    c.setBlend(Blend::Over);
    // Flame mark: this feeds the flamethrower.
    c.circle(24, 30.5f, 5, P::FireYellow);
    // The tip of the flame. Its base corners lie just inside the circle below (4.4 from the
    // middle, where the circle reaches about 4.6), so the two join without a notch.
    c.polygon({{19.6f, 28.5f}, {24, 18.5f}, {28.4f, 28.5f}}, P::FireYellow);
    c.circle(24, 31.5f, 2.4f, P::FireRed);
    return withHalo(c, P::FuelOrange).toImage();
}

Image pickupMedkit(int) {
    Canvas c(kSize, kSize);
    c.rect(17, 6.5f, 14, 9, P::Gunmetal, 3);
    // The opening must be cut before the case is drawn: it reaches down to y = 14.5 while the case
    // starts at 13, so erasing later would bite into the case.
    c.setBlend(Blend::Erase);
    c.rect(20, 9.5f, 8, 5, P::White, 1.5f);
    c.setBlend(Blend::Over);
    c.rect(6, 13, 36, 28, Paint::linear({6, 13}, P::White, {6, 41}, P::Concrete), 5);
    c.line(7, 20, 41, 20, 1.2f, P::Grout);
    c.rectCentered(24, 28.5f, 16, 5.5f, P::MedRed, 1);
    c.rectCentered(24, 28.5f, 5.5f, 16, P::MedRed, 1);
    return withHalo(c, P::MedRed).toImage();
}

Image pickupLifeOrb(int) {
    Canvas c(kSize, kSize);
    c.circle(24, 24, 14.5f,
             Paint::radial({20, 19}, 17, P::LifePink.shade(1.35f), P::MedRed.shade(0.75f)));
    // A heart made of two circles that overlap by one pixel in the middle and a triangle that
    // forms the point.
    c.circle(20.3f, 21.5f, 4.2f, P::White);
    c.circle(27.7f, 21.5f, 4.2f, P::White);
    c.polygon({{16.4f, 23}, {31.6f, 23}, {24, 31.5f}}, P::White);
    c.ellipse(18, 15.5f, 3.5f, 2, P::White.fade(0.6f), -0.6f);
    // Sparkles outside the outline: it is alive and runs away.
    Canvas s = withHalo(c, P::LifePink);
    // Drawn on the canvas that withHalo returns, because on c they would have been given an ink
    // outline too.
    s.setBlend(Blend::Add);
    s.polygon(star(40, 9, 4.5f, 1.2f, 4, 0), P::White);
    s.polygon(star(8, 37, 3.5f, 1, 4, 0), P::White);
    return s.toImage();
}

Image pickupExplosiveAmmo(int) {
    Canvas c(kSize, kSize);
    c.polygon(star(24, 24, 22, 13, 12, 0), P::FireOrange);
    // Twelve tips are 30 degrees apart, and 0.26 radians is about half of that, so the inner
    // yellow tips point into the notches of the orange burst.
    c.polygon(star(24, 24, 15, 10, 12, 0.26f), P::FireYellow);
    for (int i = 0; i < 3; ++i) {
        // Three rounds spaced 9 apart, the width of their base plates, so the plates touch; the
        // middle round stands 3 pixels higher.
        const float x = 15 + i * 9, top = (i == 1) ? 12 : 15;
        c.ellipse(x, top + 5, 4, 6.5f, P::FireRed);
        // The case is drawn over the lower half of the red ellipse, leaving only a rounded bullet
        // tip in view.
        c.rect(x - 4, top + 6, 8, 19,
               Paint::linear({x - 4, 0}, P::Brass.shade(1.3f), {x + 4, 0}, P::GoldDark), 1.5f);
        c.rect(x - 4.5f, top + 24, 9, 3, P::GoldDark.shade(0.8f), 1);
    }
    return withHalo(c, P::FireOrange).toImage();
}

}  // namespace lapida::art::sprites
