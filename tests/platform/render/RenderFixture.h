/*
 * Gives rendering tests a complete engine whose pictures can be read back as pixels. The
 * constructor registers the systems, hands solid-coloured sprites to the renderer and sets up the
 * camera; a test then changes the scene, calls grab() to copy a picture into px, w and h, and
 * inspects it with at(), lit() or ink(). Those helpers read the stored copy, so a change to the
 * scene stays invisible to them until the next grab().
 */
#pragma once
// An engine with an offscreen renderer, a few plain test sprites and a camera showing one sprite
// pixel per screen pixel (64 pixels per world unit), centred on the origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiSystem.h"

namespace lapida::testing {

inline SpriteSource solidSprite(const char* name, int w, int h, std::uint8_t r, std::uint8_t g,
                                std::uint8_t b, bool rightHalfBlue = false) {
    SpriteSource s;
    s.name = name;
    s.width = w;
    s.height = h;
    s.rgba.resize(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &s.rgba[static_cast<std::size_t>((y * w + x) * 4)];
            // Integer division puts the seam at column 32 of a 64 pixel sprite: columns 0 to 31
            // keep the given colour and 32 to 63 turn blue.
            bool blue = rightHalfBlue && x >= w / 2;
            p[0] = blue ? 0 : r;
            p[1] = blue ? 0 : g;
            p[2] = blue ? 255 : b;
            p[3] = 255;
        }
    return s;
}

struct Pixel {
    int r, g, b;
};

class RenderFixture : public ::testing::Test {
  protected:
    RenderFixture() {
        Log::setConsoleEnabled(false);
        engine.addSystem(&input);
        engine.addSystem(&ui);
        engine.addSystem(&renderer);
        std::vector<SpriteSource> sprites;
        sprites.push_back(solidSprite("red", 64, 64, 255, 0, 0));
        sprites.push_back(solidSprite("blue", 64, 64, 0, 0, 255));
        sprites.push_back(solidSprite("halves", 64, 64, 255, 0, 0, true));
        sprites.push_back(solidSprite("tall", 16, 64, 0, 255, 0));
        renderer.setSprites(std::move(sprites));
        GameObject& cam = engine.createObject("Main Camera");
        cam.setTag("MainCamera");
        camera = &cam.addComponent<Camera>();
        // Half the visible height in world units: 740 pixels at 64 per unit are 11.5625 units,
        // half of which is 5.78125.
        camera->orthographicSize = 740.0f / 128.0f;
        camera->backgroundColor = {0, 0, 0, 1};
    }
    ~RenderFixture() override { Log::setConsoleEnabled(true); }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine.runFrame(1.0f / 60.0f);
    }
    /// Draws the current state and keeps the picture.
    void grab() { ASSERT_TRUE(renderer.capture(px, w, h)); }
    // Row 0 is the top of the last grabbed picture. x must lie in 0..w-1 and y in 0..h-1; the
    // alpha byte is dropped.
    Pixel at(int x, int y) const {
        const std::uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
        return {p[0], p[1], p[2]};
    }
    /// Pixels whose brightest channel is above `threshold` inside a rectangle.
    int lit(int x0, int y0, int x1, int y1, int threshold = 100) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Pixel p = at(x, y);
                if (std::max({p.r, p.g, p.b}) > threshold) ++n;
            }
        return n;
    }
    struct Box {
        // The inverted start values let the first pixel found set all four edges through min and
        // max. The far edges are inclusive, hence the + 1 in the sizes, which mean nothing while
        // empty() is true.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        bool empty() const { return x1 < 0; }
        int width() const { return x1 - x0 + 1; }
        int height() const { return y1 - y0 + 1; }
    };
    Box ink(int x0, int y0, int x1, int y1, int threshold = 100) const {
        Box b;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Pixel p = at(x, y);
                if (std::max({p.r, p.g, p.b}) <= threshold) continue;
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
        return b;
    }

    // The systems below take the engine in their initialisers, so it is declared first and, by the
    // reverse order of destruction, goes last.
    Engine engine{1};
    InputSystem input{engine, InputSystem::Options{.readDevices = false}};
    Renderer renderer{engine, [] {
                          RendererOptions o;
                          o.headless = true;
                          o.drawEveryFrame = false;
                          return o;
                      }()};
    UiSystem ui{engine};
    Camera* camera = nullptr;
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
};

}  // namespace lapida::testing
