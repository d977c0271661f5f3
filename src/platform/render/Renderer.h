#pragma once
// The window and everything drawn in it: the world seen by Camera::main(), then the layers (the
// user interface), then the F3 debug overlay. Headless it draws into SDL's offscreen video driver,
// so screenshots work with no display at all.
//
// Keys (windowed): F11 toggles full screen, F3 the debug overlay (frame time, object counts and
// the registered debug drawers).
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Painter.h"
#include "platform/render/RenderLayer.h"
#include "platform/render/SpriteAtlas.h"

struct SDL_Window;
struct SDL_Renderer;

namespace lapida {

class TextCache;
class DebugDraw;
class Camera;
class SpriteRenderer;
class StaticWorldCache;

struct RendererOptions {
    /// Offscreen: no display needed, software drawing, nothing shown.
    bool headless = false;
    /// Window (or offscreen picture) size in points; 0 = the reference size, shrunk to fit the
    /// display when windowed.
    int width = 0;
    int height = 0;
    /// Draw and present in every render() call. Headless runs usually draw only when a
    /// screenshot is taken (the picture is a function of the state, not of past frames).
    bool drawEveryFrame = true;
    bool vsync = true;
    /// Force the software renderer (benchmarks, comparisons).
    bool software = false;
    /// Draw through geometry batches as on a GPU even in software (benchmarks count the GPU
    /// path's draw calls and vertices this way on a machine without one).
    bool batchAsGpu = false;
    /// Software drawing keeps the static map in a cached picture (StaticWorldCache).
    bool cacheStaticWorld = true;
    std::string title = "Lápida";
};

class Renderer : public EngineSystem {
  public:
    explicit Renderer(Engine& engine, RendererOptions options = {});
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    static Renderer* current();

    /// The window and its renderer exist.
    bool ready() const { return renderer_ != nullptr; }
    /// Why not, when not ready.
    const std::string& error() const { return error_; }

    /// Sprites to bake; the provider is called once, at the first draw.
    using SpriteProvider = std::function<std::vector<SpriteSource>()>;
    void setSpriteProvider(SpriteProvider provider);
    void setSprites(std::vector<SpriteSource> sprites);

    /// Layers are drawn in increasing `order` after the world.
    void addLayer(RenderLayer* layer, int order);
    void removeLayer(RenderLayer* layer);

    /// Debug shapes drawn while the overlay is on; returns an id for removeDebugDrawer.
    int addDebugDrawer(std::function<void(DebugDraw&)> fn);
    void removeDebugDrawer(int id);
    bool debugOverlay() const { return overlay_; }
    void setDebugOverlay(bool on) { overlay_ = on; }

    void render() override;

    /// Draws the current state into the back buffer (no present).
    void drawFrame();
    void present();
    /// Draws the current state and writes it as a PNG. False (logged) on failure.
    bool saveScreenshot(const std::filesystem::path& file);
    /// Draws the current state and reads it back: RGBA bytes, rows top to bottom.
    bool capture(std::vector<std::uint8_t>& rgba, int& width, int& height);

    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    void setWindowSize(int width, int height);

    const DrawStats& lastStats() const { return stats_; }
    void setBatchAsGpu(bool on) { options_.batchAsGpu = on; }
    void setCacheStaticWorld(bool on) { options_.cacheStaticWorld = on; }
    SpriteAtlas& atlas() { return atlas_; }
    TextCache* textCache() { return texts_.get(); }
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }

  private:
    void ensureSprites();
    void updateMetrics();
    struct WorldSprite {
        SpriteRenderer* sr;
        const SpriteFrame* frame;
        int order;
        float z;
        std::uint64_t id;
        bool isStatic;
    };
    /// World to pixels: x' = ax * x + bx, y' = ay * y + by. The products land on 1/256 of a pixel
    /// first, so moving the map by whole pixels (the cached map, drawn into chunks) moves every
    /// corner by exactly that much and the edges round the same way.
    struct PixelMap {
        float ax, bx, ay, by;
        static float onGrid(float v) { return std::round(v * 256.0f) / 256.0f; }
        Vec2 operator()(Vec2 w) const { return {onGrid(ax * w.x) + bx, onGrid(ay * w.y) + by}; }
    };
    void drawWorld(Painter& p, const Camera& cam, SDL_Color background);
    /// False when the sprite lies wholly outside `view`.
    bool drawSprite(Painter& p, const WorldSprite& it, const PixelMap& map, const WorldRect& view);
    void drawOverlay(Painter& p, const Camera* cam);

    Engine& engine_;
    RendererOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::string error_;
    bool videoReady_ = false;
    bool fullscreen_ = false;
    bool overlay_ = false;
    SpriteAtlas atlas_;
    std::unique_ptr<TextCache> texts_;
    std::unique_ptr<StaticWorldCache> worldCache_;  // software renderer only
    // Kept between frames so the world drawing allocates nothing.
    std::vector<SpriteRenderer*> enabled_;
    std::vector<WorldSprite> sprites_;
    DrawBuffers buffers_;
    SpriteProvider provider_;
    bool spritesLoaded_ = false;
    struct Layer {
        RenderLayer* layer;
        int order;
    };
    std::vector<Layer> layers_;
    struct Drawer {
        int id;
        std::function<void(DebugDraw&)> fn;
    };
    std::vector<Drawer> drawers_;
    int nextDrawer_ = 1;
    DrawStats stats_;
    // Frame timing for the overlay (wall clock; display only).
    std::uint64_t lastRender_ = 0;
    double frameMs_ = 0, drawMs_ = 0;
};

}  // namespace lapida
