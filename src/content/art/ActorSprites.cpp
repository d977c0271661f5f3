// Characters, the tombstone, shots and effects.
#include <cmath>

#include "content/art/Palette.h"
#include "content/art/SpriteMakers.h"

namespace lapida::art::sprites {

namespace {
using P = Palette;
constexpr float kPi = 3.14159265358979f;
// Walk cycle: how far the feet (and swinging arms) are from rest in each of the four frames.
constexpr float kStep[4] = {7, 0, -7, 0};

// A negative frame means standing still. The mask wraps the others round the cycle of four, so
// frame 5 uses entry 1.
float stepOf(int frame) {
    return frame < 0 ? 0.0f : kStep[frame & 3];
}

// Eases from 0 at e0 to 1 at e1 and stays flat outside them; the two edges must differ. For edges
// 0.3 and 0.8, x = 0.4 gives t = 0.2 and a result of 0.04 * 2.6 = 0.104.
float smoothstep(float e0, float e1, float x) {
    const float t = std::fmin(std::fmax((x - e0) / (e1 - e0), 0.0f), 1.0f);
    return t * t * (3 - 2 * t);
}
}  // namespace

// Call it when the drawing is complete. The outline goes first, so the shadow belongs to the
// outlined figure and gets no ink line of its own. A blur of zero leaves the shadow out.
void finishActor(Canvas& c, float outline, float shadowBlur) {
    c.outline(P::Ink, outline);
    // Centred shadow: actors rotate, an offset shadow would swing around them.
    if (shadowBlur > 0) c.dropShadow(0, 1, shadowBlur, P::Shadow);
}

Image character(int frame) {
    Canvas c(64, 64);
    const float s = stepOf(frame);
    // The figure faces +x and its feet slide along that axis in opposite directions. In frame 0
    // the step is 7, so they stand 9.1 pixels ahead of and behind x 30.
    c.ellipse(30 + s * 1.3f, 23, 7, 4.5f, P::Boots);
    c.ellipse(30 - s * 1.3f, 41, 7, 4.5f, P::Boots);
    // The last argument tilts the body a little against the step, at most 7 * 0.012 = 0.084 either
    // way.
    c.ellipse(28, 32, 9.5f, 17,
              Paint::linear({28, 15}, P::PlayerShirt.shade(1.2f), {28, 49}, P::PlayerShirtDark),
              -s * 0.012f);
    // Both hands on a pistol held at the right side (image down): the muzzle is 0.3 units
    // forward and 0.13 to the right of the centre, where the bullets leave.
    c.line(29, 18.5f, 41, 36.5f, 5.5f, P::PlayerShirtDark);
    c.line(29, 45.5f, 40, 42, 5.5f, P::PlayerShirtDark);
    // The barrel line ends at (53, 40). Measured from the centre (32, 32) at 64 pixels per unit,
    // that is 21 / 64 = 0.33 forward and 8 / 64 = 0.125 to the side, so a change here also moves
    // the muzzle.
    c.line(39, 40, 53, 40, 5, P::Gunmetal);
    c.line(41, 38.6f, 52, 38.6f, 1.3f, P::Steel);
    c.circle(41.5f, 37.5f, 3, P::Skin);
    c.circle(40, 42, 3, P::Skin);
    // The head is drawn after the arms and torso because later shapes cover earlier ones.
    c.circle(29, 32, 9, P::Skin);
    c.circle(26.8f, 32, 8.3f, Paint::radial({24, 29}, 9, P::Hair.shade(1.35f), P::Hair));
    c.ellipse(36.2f, 32, 1.2f, 1.7f, P::SkinShade);  // nose
    finishActor(c);
    return c.toImage();
}

Image zombie(int frame) {
    Canvas c(64, 64);
    const float s = stepOf(frame);
    const float sway = s * 0.55f;
    c.ellipse(28 + s * 1.3f, 23, 7, 4.5f, P::RagsDark.shade(0.8f));
    c.ellipse(28 - s * 1.3f, 41, 7, 4.5f, P::RagsDark.shade(0.8f));
    // Arms stretched straight ahead, swinging with the step: the zombie's silhouette.
    for (int side = -1; side <= 1; side += 2) {
        // One arm reaches out as the other draws back: in frame 0 the sway is 3.85, so they end at
        // 56.85 and 49.15. The code below pulls each hand 1.5 pixels towards the middle.
        const float y = 32 + side * 11.5f, reach = 53 - side * sway;
        c.line(29, y, reach, y + side * -1.5f, 6.5f, P::Rot);
        c.circle(reach + 0.5f, y - side * 1.5f, 4, P::Rot);
        for (int k = -1; k <= 1; ++k)
            c.line(reach + 2, y - side * 1.5f + k * 2.2f, reach + 6, y - side * 1.5f + k * 2.6f,
                   1.6f, P::RotDark);
    }
    c.ellipse(27, 32, 9.5f, 16,
              Paint::linear({27, 16}, P::Rags.shade(1.15f), {27, 48}, P::RagsDark), -s * 0.015f);
    // Atop paints just where there are pixels already, so the stains cannot spill over the edge of
    // the body.
    c.setBlend(Blend::Atop);
    c.circle(22, 25, 3.2f, P::RagsDark.shade(0.8f));
    c.circle(21, 38, 3, P::Rot.shade(0.85f));
    c.circle(30, 43, 2.2f, P::RagsDark.shade(0.8f));
    // Back to normal blending, or the sleeves and head would be cut off at the silhouette drawn so
    // far.
    c.setBlend(Blend::Over);
    // Torn sleeves over the shoulders.
    c.line(26, 20.5f, 35, 20.5f, 7.5f, P::Rags);
    c.line(26, 43.5f, 35, 43.5f, 7.5f, P::Rags);
    c.circle(33, 32, 9, Paint::radial({31, 30}, 10, P::Rot.shade(1.1f), P::RotDark));
    c.setBlend(Blend::Atop);
    c.circle(28, 28, 2.6f, P::RotSpot);
    c.circle(30, 37, 2, P::RotSpot);
    c.setBlend(Blend::Over);
    c.circle(39.5f, 28.5f, 1.9f, P::EyeRed);
    c.circle(39.5f, 35.5f, 1.9f, P::EyeRed);
    c.line(26, 30, 29, 33, 1.2f, P::Ink.fade(0.7f));
    finishActor(c);
    return c.toImage();
}

Image ranged(int frame) {
    Canvas c(64, 64);
    const float s = stepOf(frame);
    c.ellipse(29 + s * 1.3f, 23, 7, 4.5f, P::Boots);
    c.ellipse(29 - s * 1.3f, 41, 7, 4.5f, P::Boots);
    c.ellipse(28, 32, 10.5f, 16.5f,
              Paint::linear({28, 15}, P::Crimson.shade(1.15f), {28, 49}, P::CrimsonDark),
              -s * 0.01f);
    // Clips the bandolier to the body, so its ends need not match the edge of the coat.
    c.setBlend(Blend::Atop);
    c.line(19, 21, 36, 45, 3, P::Brass.shade(0.85f));  // bandolier
    c.setBlend(Blend::Over);
    // A long rifle held at the right side: it is what tells this enemy from the zombie.
    c.line(21, 43, 34, 43, 5.5f, P::Wood);
    c.rect(32, 40.5f, 16, 5, P::Gunmetal, 1.5f);
    c.rect(37, 38.2f, 8, 2.6f, P::Ink, 1);
    c.line(47, 43, 61, 43, 3, P::SteelDark);
    // Sleeves and hands come after the rifle, so they appear to grip it from above.
    c.line(30, 45, 37, 44.5f, 6.5f, P::CrimsonDark);
    c.line(30, 19, 46, 41, 6, P::CrimsonDark);
    c.circle(47, 42, 3, P::Bone);
    c.circle(37.5f, 44.5f, 3, P::Bone);
    c.circle(30, 32, 10, P::CrimsonDark.shade(0.85f));  // hood
    c.ellipse(34.5f, 32, 5.5f, 6.5f, Paint::radial({35, 31}, 7, P::Bone, P::Bone.shade(0.8f)));
    c.circle(37.2f, 29.6f, 1.7f, P::Ink);
    c.circle(37.2f, 34.4f, 1.7f, P::Ink);
    // Added light over the dark sockets makes the eyes glow. The mode must be reset before the
    // outline is drawn.
    c.setBlend(Blend::Add);
    c.circle(37.4f, 29.6f, 0.9f, P::Hot);
    c.circle(37.4f, 34.4f, 0.9f, P::Hot);
    c.setBlend(Blend::Over);
    finishActor(c);
    return c.toImage();
}

// There is a single picture, so the frame number is accepted and ignored.
Image tombstone(int) {
    Canvas c(64, 80);
    c.ellipse(32, 66, 28, 11, Paint::radial({32, 64}, 28, P::Dirt, P::DirtDark));
    // Seven clods at steps of 0.9 radians go almost exactly once round the mound, since 7 * 0.9 =
    // 6.3 and a full turn is 6.28.
    for (int i = 0; i < 7; ++i) {
        const float a = i * 0.9f + 0.3f;
        c.circle(32 + 23 * std::cos(a), 66 + 8 * std::sin(a), 2.2f, P::DirtDark.shade(0.85f));
    }
    // A slab with a rounded top, drawn twice: a darker copy moved by (4, 2) shows past the front
    // one and gives the stone its thickness.
    auto stone = [&](float dx, float dy, const Paint& p) {
        c.rect(13 + dx, 26 + dy, 38, 40, p, 3);
        c.ellipse(32 + dx, 27 + dy, 19, 17, p);
    };
    stone(4, 2, P::StoneDark.shade(0.75f));
    stone(0, 0, Paint::linear({13, 0}, P::Stone.shade(1.2f), {51, 0}, P::Stone.shade(0.85f)));
    // The engraved cross glows with the curse that raises the dead.
    c.line(32, 20, 32, 50, 5.5f, P::CurseDark);
    c.line(23, 30, 41, 30, 5.5f, P::CurseDark);
    // A thinner, brighter line over the dark one leaves a dark rim, which makes the cross look
    // carved.
    c.line(32, 21, 32, 49, 2.4f, P::Curse.shade(1.35f));
    c.line(24, 30, 40, 30, 2.4f, P::Curse.shade(1.35f));
    c.polyline({{17, 39}, {21, 44}, {19, 49}, {23, 55}}, 1.2f, P::Ink.fade(0.6f));
    c.setBlend(Blend::Atop);
    c.circle(15, 62, 5, P::Moss);
    c.circle(48, 60, 4, P::Moss);
    c.circle(20, 65, 4, P::Moss.shade(0.85f));
    c.setBlend(Blend::Over);
    // Earth drawn over the foot of the slab, so the stone looks sunk into the ground.
    c.ellipse(32, 68, 22, 5, P::Dirt);
    finishActor(c, 1.5f, 5);
    return c.toImage();
}

Image slowArea(int) {
    Canvas c(128, 128);
    // A wobbly circle: radius r times a few slow sine ripples around the rim (the ripple
    // factor depends only on the pixel's angle, so it is worked out once per pixel).
    std::vector<float> dist(128 * 128), wobble(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Half a pixel is added to measure from the pixel's centre. The angle jumps from pi to
            // -pi on the left side, but the ripples repeat a whole number of times per turn (5, 9
            // and 13), so no seam appears there.
            const float dx = x + 0.5f - 64, dy = y + 0.5f - 64, a = std::atan2(dy, dx);
            dist[y * 128 + x] = std::hypot(dx, dy);
            wobble[y * 128 + x] = 1 + 0.05f * std::sin(5 * a) + 0.03f * std::sin(9 * a + 1.3f) +
                                  0.02f * std::sin(13 * a + 0.4f);
        }
    // The shape function is negative inside the blob and positive outside. The ripples add up to
    // 10 % at most, so the largest radius, 58, reaches 63.8 and still fits the 64 pixels from the
    // centre to the edge.
    auto blob = [&](float r, const Paint& p) {
        c.shape(0, 0, 128, 128, p, [&, r](float x, float y) {
            // Cutting the sample position down to whole numbers finds its pixel in the tables,
            // which cover exactly the 128 x 128 area passed to the shape.
            const int i = static_cast<int>(y) * 128 + static_cast<int>(x);
            return dist[i] - r * wobble[i];
        });
    };
    blob(58, P::CurseDark.fade(0.75f));
    // Erasing a disc of radius 53 turns the dark blob into a ring. The see-through filling that
    // follows is half a pixel larger, so no gap is left between the two.
    c.setBlend(Blend::Erase);
    blob(53, P::White);
    c.setBlend(Blend::Over);
    blob(53.5f, Paint::radial({64, 64}, 54, P::Curse.fade(0.22f), P::Curse.fade(0.42f)));
    const Color swirl = P::Curse.shade(1.4f).fade(0.45f);
    c.arc(64, 64, 18, 3, 0.2f, 2.4f, swirl);
    c.arc(64, 64, 32, 3, 2.6f, 5.0f, swirl);
    c.arc(64, 64, 44, 3, -0.8f, 1.2f, swirl);
    c.arc(64, 64, 40, 2.5f, 3.4f, 4.6f, swirl);
    for (int i = 0; i < 9; ++i) {
        // Positions and sizes come from a hash of the bubble's index, so the picture is the same
        // whenever it is made.
        const float a = hash01(i, 1, 77) * 2 * kPi, d = 8 + hash01(i, 2, 77) * 38;
        c.ring(64 + d * std::cos(a), 64 + d * std::sin(a), 2 + hash01(i, 3, 77) * 2.5f, 1.3f,
               P::Curse.shade(1.5f).fade(0.6f));
    }
    return c.toImage();
}

Image bulletNormal(int) {
    // Unlike the actors, which face +x, the bullet points to the top of its image: the tip is at y
    // 5 and the tail fades out towards y 22.
    Canvas c(12, 24);
    c.ellipse(6, 12, 5, 11, P::FireYellow.fade(0.3f));
    c.line(6, 21, 6, 9, 4, Paint::linear({6, 22}, P::FireYellow.fade(0), {6, 10}, P::FireYellow));
    c.line(6, 5, 6, 12, 4.5f, P::FireYellow.shade(1.3f));
    c.circle(6, 5, 2.2f, P::White);
    return c.toImage();
}

Image bulletExplosive(int) {
    Canvas c(20, 32);
    c.ellipse(10, 15, 9, 15, P::FireOrange.fade(0.4f));
    c.line(10, 29, 10, 18, 5,
           Paint::linear({10, 30}, P::Smoke.fade(0), {10, 18}, P::Smoke.fade(0.8f)));
    // The gradient runs across the shell, from x 6 to 14, and not along it, so the body looks
    // round.
    c.line(10, 9, 10, 20, 8.5f, Paint::linear({6, 0}, P::FireOrange, {14, 0}, P::FireRed));
    c.line(5.5f, 17, 14.5f, 17, 1.8f, P::Ink);
    c.circle(10, 8, 4, P::FireYellow);
    c.circle(9, 7, 1.5f, P::White);
    c.outline(P::Ink.fade(0.8f), 1);
    return c.toImage();
}

Image bulletEnemy(int) {
    Canvas c(20, 20);
    c.circle(10, 10, 9.5f, P::Hot.fade(0.35f));
    c.circle(10, 10, 6, Paint::radial({9, 9}, 6, P::White, P::Hot));
    c.ring(10, 10, 6, 1.3f, P::CrimsonDark);
    return c.toImage();
}

Image flame(int frame) {
    // A jet 3 x 1.25 units from its base (the pivot, at the left) forward along +x.
    Canvas c(192, 80);
    struct Layer {
        Color col;
        float scale;
    };
    const Layer layers[] = {{P::FireRed.fade(0.75f), 1.0f},
                            {P::FireOrange.fade(0.9f), 0.75f},
                            {P::FireYellow, 0.5f},
                            {P::White.fade(0.9f), 0.22f}};
    // Each frame shifts the phase of the waves by 2.1 radians, so the jet seems to ripple from
    // frame to frame.
    const float ph = frame * 2.1f;
    // From wide red to narrow white: later layers cover the middle of earlier ones, and all follow
    // the same centre line.
    for (const Layer& L : layers) {
        const int n = 30;
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / (n - 1);
            const float x = 8 + t * 168;
            // Both waves are multiplied by t, so the base stays fixed at y 40 while the tip can
            // swing up to 7 pixels.
            const float y =
                40 + std::sin(t * 9 + ph) * 5 * t + std::sin(t * 23 + ph * 1.7f) * 2 * t;
            // The jet widens quickly, from 5 at the base to about 30 at t = 0.7, then narrows to
            // 35 * 0.45 = 15.75 at the tip. These are the radii before the layer's scale and the
            // jitter of 10 % either way.
            float r = (5 + 30 * std::sqrt(t)) * (1 - smoothstep(0.7f, 1.0f, t) * 0.55f);
            r *= L.scale * (0.9f + 0.2f * hash01(i, frame, 5));
            const float fade = 1 - smoothstep(0.8f, 1.0f, t) * 0.7f;
            if (r > 0.5f) c.circle(x, y, r, L.col.fade(fade));
        }
    }
    for (int i = 0; i < 5; ++i) {
        const float x = 150 + hash01(i, frame, 9) * 36, y = 24 + hash01(i, frame, 10) * 32;
        c.circle(x, y, 5 + hash01(i, frame, 11) * 6, P::Smoke.fade(0.35f));
    }
    return c.toImage();
}

Image explosion(int frame) {
    Canvas c(128, 128);
    // Expects frames 0 to 5, which become ages from 0 to 1; a negative frame would put a negative
    // number under the square root below.
    const float t = frame / 5.0f;
    // Fast at first, then slower: the radius is 22 in frame 0, about 40 in frame 1 and 62 in frame
    // 5, just inside the canvas.
    const float R = 22 + 40 * std::sqrt(t);
    // The first frame is a bare flash with none of the puffs used later, so it returns early.
    if (frame == 0) {
        c.circle(64, 64, 26, P::FireYellow.fade(0.5f));
        c.circle(64, 64, 18, P::FireYellow);
        c.circle(64, 64, 11, P::White);
        c.ring(64, 64, 30, 3, P::White.fade(0.7f));
        return c.toImage();
    }
    // Outer puffs turn from fire to smoke as the blast ages.
    const Color outer = Color::lerp(P::FireOrange, P::Smoke, smoothstep(0.3f, 0.8f, t));
    const float alpha = 1 - smoothstep(0.6f, 1.0f, t) * 0.55f;
    for (int i = 0; i < 11; ++i) {
        // The frame is left out of these hashes, so each puff keeps its direction and its share of
        // the radius while the blast grows. The random part of the angle, up to 0.5, is less than
        // the spacing of 0.57, so puffs never swap places.
        const float a = i * 2 * kPi / 11 + hash01(i, 0, 3) * 0.5f;
        const float d = R * (0.55f + 0.2f * hash01(i, 1, 3));
        const float pr = R * (0.38f + 0.12f * hash01(i, 2, 3));
        c.circle(64 + d * std::cos(a), 64 + d * std::sin(a), pr, outer.fade(alpha));
    }
    // The core takes a falling share of the growing blast: 0.63 of the radius in frame 1, about 25
    // pixels, and 0.15 in frame 5, about 9.
    const float core = R * (0.75f - 0.6f * t);
    if (core > 1) {
        c.circle(64, 64, core, Color::lerp(P::FireRed, P::FireOrange, 1 - t).fade(alpha));
        c.circle(64, 64, core * 0.7f, P::FireYellow.fade(1 - t * 0.8f));
        if (t < 0.5f) c.circle(64, 64, core * 0.35f, P::White);
    }
    // Embers appear in frames 3 to 5 and dim from 0.6 to 0.2.
    if (t >= 0.6f) {
        c.setBlend(Blend::Add);
        for (int i = 0; i < 10; ++i) {
            // The angle depends on the frame and the distance does not, so the embers jump around
            // the blast and the picture flickers.
            const float a = hash01(i, frame, 4) * 2 * kPi, d = R * (0.4f + 0.6f * hash01(i, 1, 4));
            c.circle(64 + d * std::cos(a), 64 + d * std::sin(a), 1.8f,
                     P::FireOrange.fade(1.2f - t));
        }
        c.setBlend(Blend::Over);
    }
    return c.toImage();
}

Image shieldBubble(int) {
    // Near-white so the sprite tint decides its final blue.
    Canvas c(96, 96);
    // Nearly clear in the middle and half opaque at the rim, so whatever is drawn behind the
    // bubble stays visible.
    c.circle(48, 48, 46,
             Paint::radial({48, 48}, 46, P::ShieldLight.fade(0.06f), P::ShieldLight.fade(0.5f)));
    c.ring(48, 48, 45, 3, P::ShieldLight.fade(0.9f));
    c.ring(48, 48, 40.5f, 1.5f, P::White.fade(0.35f));
    // A short arc and a dot at the upper left look like reflected light and make the flat disc
    // read as a sphere.
    c.arc(48, 48, 36, 5, -2.7f, -1.7f, P::White.fade(0.6f));
    c.circle(30, 33, 3, P::White.fade(0.7f));
    return c.toImage();
}

}  // namespace lapida::art::sprites
