/*
 * Opens an SDL window with a renderer and draws each frame in order: world sprites, layers, debug
 * overlay. The constructor falls back from accelerated to software drawing and returns early on
 * failure, leaving renderer_ null, which the drawing methods test first. drawFrame loads the
 * sprites, refreshes the shared Screen metrics, then passes one Painter to drawWorld, the layers
 * and drawOverlay; render adds keys, timing and presenting, and capture reads the pixels back.
 * drawWorld sorts the sprites and may take the leading static ones from the cached picture, while
 * drawSprite turns a sprite into quads.
 */
#include "platform/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/DebugDraw.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/StaticWorldCache.h"
#include "platform/render/TextCache.h"

namespace lapida {
namespace {

// The renderer constructed last. It is set before setup runs, so it can point to one that is not
// ready(), and a destructor clears it only if it still points to that object.
Renderer* gRenderer = nullptr;

#if defined(_WIN32)
// OpenGL entry points use stdcall on 32-bit Windows; a call with the default convention would
// unbalance the stack.
#define LAPIDA_GL_API __stdcall
#else
#define LAPIDA_GL_API
#endif

// What draws behind an OpenGL renderer (GL_RENDERER), "" for any other renderer.
std::string glRasteriser(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    // The six-letter prefix also accepts SDL's "opengles" and "opengles2". glGetString needs a
    // current context, hence the last test.
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name ||
        std::string_view(info.name).substr(0, 6) != "opengl" || !SDL_GL_GetCurrentContext())
        return "";
    using GetString = const unsigned char*(LAPIDA_GL_API*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Mesa's and the usual emulators' rasterisers that run on the processor.
bool isSoftwareRasteriser(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"})
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

double msSince(std::uint64_t t0) {
    // Ticks to milliseconds: 25,000 ticks at 10,000,000 per second give 2.5.
    return static_cast<double>(SDL_GetPerformanceCounter() - t0) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

// ---------------------------------------------------------------- renderer

Renderer::Renderer(Engine& engine, RendererOptions options)
    : engine_(engine), options_(std::move(options)) {
    gRenderer = this;
    if (options_.headless) {
        // Must precede SDL_InitSubSystem, which picks the driver. Override priority makes it win
        // over an environment variable.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        // Keep the offscreen picture in plain memory: SDL would otherwise present it through a
        // GL texture drawn by Mesa's software rasteriser, a few milliseconds per frame for nothing.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("couldn't start SDL video: ") + SDL_GetError();
        Log::error("Renderer: " + error_);
        return;
    }
    videoReady_ = true;

    int w = options_.width > 0 ? options_.width : static_cast<int>(kReferenceWidth);
    int h = options_.height > 0 ? options_.height : static_cast<int>(kReferenceHeight);
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.headless) {
        flags |= SDL_WINDOW_HIDDEN;
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
        SDL_Rect usable;
        // One factor, at most 1, shrinks both sides. If the reference were 2000 by 1000 and the
        // usable area 1000 by 800, k = min(1, 0.46, 0.704) = 0.46 and the window 920 by 460.
        if (options_.width <= 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            // Keep the 2:1 shape and leave room for the desktop's own bars.
            float k = std::min({1.0f, usable.w * 0.92f / w, usable.h * 0.88f / h});
            w = static_cast<int>(w * k);
            h = static_cast<int>(h * k);
        }
    }
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        error_ = std::string("couldn't open a window: ") + SDL_GetError();
        Log::error("Renderer: " + error_);
        return;
    }
    if (!options_.headless) SDL_SetWindowMinimumSize(window_, 320, 160);

    bool software = options_.headless || options_.software;
    if (!software) {
        Uint32 rf = SDL_RENDERER_ACCELERATED | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        renderer_ = SDL_CreateRenderer(window_, -1, rf);
        if (!renderer_) {
            Log::warning(std::string("Renderer: no accelerated renderer (") + SDL_GetError() +
                         "); drawing in software");
        } else if (const std::string gl = glRasteriser(renderer_);
                   isSoftwareRasteriser(gl) && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
            // No GPU (a virtual machine, a remote desktop): OpenGL runs on the processor and
            // costs several times our own software drawing, which caches the map.
            Log::warning("Renderer: OpenGL draws on the processor (" + gl +
                         "); drawing in software");
            // SDL allows one renderer per window, so this one must go before the software one is
            // made. A driver chosen through SDL_HINT_RENDER_DRIVER never gets here and is kept.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    if (!renderer_) {
        // Show the picture straight from memory, not through a texture of that same OpenGL;
        // where the system has no such window memory (some display servers), through a texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        // Only a window gets the second try. Headless keeps its override, which the plain
        // SDL_SetHint above cannot replace.
        if (!renderer_ && !options_.headless) {
            SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (!renderer_) {
        error_ = std::string("couldn't create a renderer: ") + SDL_GetError();
        Log::error("Renderer: " + error_);
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    texts_ = std::make_unique<TextCache>(renderer_);
    updateMetrics();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // Chunks are drawn into target textures, hence the second flag. Otherwise worldCache_ stays
    // null and drawWorld draws the sprites directly.
    if ((info.flags & SDL_RENDERER_SOFTWARE) && (info.flags & SDL_RENDERER_TARGETTEXTURE))
        worldCache_ =
            std::make_unique<StaticWorldCache>(renderer_, SDL_GetWindowPixelFormat(window_));
    const char* driver = SDL_GetCurrentVideoDriver();
    const ScreenMetrics& m = Screen::metrics();
    Log::info(std::string("Video: ") + (driver ? driver : "?") + ", renderer " +
              (info.name ? info.name : "?") + ", " + std::to_string(m.outputWidth) + "x" +
              std::to_string(m.outputHeight) + " pixels");
    if (!options_.headless && driver &&
        (std::string(driver) == "offscreen" || std::string(driver) == "dummy"))
        Log::warning("Renderer: no display found; the window is not visible");
}

// Members are destroyed after this body, so whatever was built with the renderer is released by
// hand before the renderer goes. The null checks let a half-finished constructor be undone too.
Renderer::~Renderer() {
    worldCache_.reset();
    texts_.reset();
    atlas_.release();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (gRenderer == this) gRenderer = nullptr;
    Screen::reset();
}

Renderer* Renderer::current() {
    return gRenderer;
}

void Renderer::setSpriteProvider(SpriteProvider provider) {
    provider_ = std::move(provider);
    spritesLoaded_ = false;
}

// Dropping the provider and setting the flag keep ensureSprites from replacing this list at the
// next draw.
void Renderer::setSprites(std::vector<SpriteSource> sprites) {
    provider_ = nullptr;
    atlas_.setSources(std::move(sprites));
    spritesLoaded_ = true;
    if (renderer_) atlas_.build(renderer_);
}

// The flag is set before the provider runs, so a provider that returns nothing is not asked again
// until setSpriteProvider clears the flag.
void Renderer::ensureSprites() {
    if (!spritesLoaded_) {
        spritesLoaded_ = true;
        if (provider_) atlas_.setSources(provider_());
    }
    if (!atlas_.built() && renderer_) atlas_.build(renderer_);
}

// Removing first makes a second call move the layer instead of drawing it twice. The stable sort
// keeps equal orders in the order they were added: A at 100, B at 100, C at 50 draw as C, A, B.
// The pointer is not owned, so a layer must be removed before it dies.
void Renderer::addLayer(RenderLayer* layer, int order) {
    removeLayer(layer);
    layers_.push_back({layer, order});
    std::stable_sort(layers_.begin(), layers_.end(),
                     [](const Layer& a, const Layer& b) { return a.order < b.order; });
}

void Renderer::removeLayer(RenderLayer* layer) {
    std::erase_if(layers_, [layer](const Layer& l) { return l.layer == layer; });
}

// Ids start at 1 and are not reused, so removing a stale id does nothing.
int Renderer::addDebugDrawer(std::function<void(DebugDraw&)> fn) {
    drawers_.push_back({nextDrawer_, std::move(fn)});
    return nextDrawer_++;
}

void Renderer::removeDebugDrawer(int id) {
    std::erase_if(drawers_, [id](const Drawer& d) { return d.id == id; });
}

void Renderer::updateMetrics() {
    if (!renderer_ || !window_) return;
    int ow = 0, oh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    SDL_GetWindowSize(window_, &ww, &wh);
    // With no output area the last metrics stay in force. Output is in pixels and the window in
    // points: on a high-density display 1000 points may be 2000 pixels.
    if (ow <= 0 || oh <= 0) return;
    Screen::setMetrics(ScreenMetrics::forOutput(ow, oh, ww > 0 ? ww : ow, wh > 0 ? wh : oh));
}

void Renderer::setFullscreen(bool on) {
    if (!window_ || options_.headless) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        fullscreen_ = on;
    else
        Log::warning(std::string("Renderer: full screen refused: ") + SDL_GetError());
}

void Renderer::setWindowSize(int w, int h) {
    if (!window_ || w <= 0 || h <= 0) return;
    SDL_SetWindowSize(window_, w, h);
    updateMetrics();
}

void Renderer::render() {
    if (!renderer_) return;
    if (Input::getKeyDown(Key::F11)) setFullscreen(!fullscreen_);
    if (Input::getKeyDown(Key::F3)) overlay_ = !overlay_;
    std::uint64_t now = SDL_GetPerformanceCounter();
    // Moving average, nine parts old to one part new: an average of 16 ms followed by a 26 ms
    // frame becomes 17. The first call has no earlier time to compare with. This runs before the
    // drawEveryFrame test, so it measures the time between calls even when nothing is drawn.
    if (lastRender_ != 0) frameMs_ = frameMs_ * 0.9 + msSince(lastRender_) * 0.1;
    lastRender_ = now;
    if (!options_.drawEveryFrame) return;
    drawFrame();
    present();
}

void Renderer::present() {
    if (renderer_) SDL_RenderPresent(renderer_);
}

void Renderer::drawFrame() {
    if (!renderer_) return;
    std::uint64_t t0 = SDL_GetPerformanceCounter();
    ensureSprites();
    // Must come before the Painter is made, because the Painter keeps its own copy of the metrics.
    updateMetrics();
    const ScreenMetrics& m = Screen::metrics();

    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    {
        Painter p(renderer_, atlas_, *texts_, m, buffers_, options_.batchAsGpu);
        Camera* cam = Camera::main();
        SDL_Color bg = toSdl(cam ? cam->backgroundColor : Color{0.06f, 0.06f, 0.08f, 1});
        // A world view fills the whole screen; only an interface alone keeps its bars.
        const bool bars = !cam && (m.viewport.x > 0 || m.viewport.y > 0 ||
                                   m.viewport.w < m.outputWidth || m.viewport.h < m.outputHeight);
        // Black bars, the camera's background inside them.
        SDL_SetRenderDrawColor(renderer_, bars ? 0 : bg.r, bars ? 0 : bg.g, bars ? 0 : bg.b, 255);
        SDL_RenderClear(renderer_);
        if (bars) {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
            SDL_FRect vp{m.viewport.x, m.viewport.y, m.viewport.w, m.viewport.h};
            SDL_RenderFillRectF(renderer_, &vp);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        }
        const PixelRect whole{0, 0, static_cast<float>(m.outputWidth),
                              static_cast<float>(m.outputHeight)};
        p.setClip(cam ? &whole : &m.viewport);
        if (cam) drawWorld(p, *cam, bg);
        // The loop walks layers_ itself, so drawLayer must not add or remove layers.
        for (const Layer& l : layers_) l.layer->drawLayer(p);
        p.flush();  // the last batch counts too
        // Copied before the overlay draws, so the numbers it shows leave out its own quads and
        // text.
        stats_ = p.stats;
        if (overlay_) drawOverlay(p, cam);
        p.setClip(nullptr);
        p.flush();
    }
    texts_->endFrame();
    drawMs_ = drawMs_ * 0.9 + msSince(t0) * 0.1;
}

void Renderer::drawWorld(Painter& p, const Camera& cam, SDL_Color background) {
    const ScreenMetrics& m = p.screen();
    const WorldRect view = cam.viewRect();
    const float k = cam.canvasUnitsPerWorldUnit() * m.scale;
    const Vec3 at = cam.transform().position();
    // Puts the camera's position at the viewport's centre and flips y, as pixels grow downwards.
    // With k = 50, centre (500, 250) and camera (2, 1), bx = 400 and by = 300; world point (3, 2)
    // lands on (550, 200), one unit right and one up.
    const PixelMap map{k, m.viewport.x + kReferenceWidth / 2 * m.scale - at.x * k, -k,
                       m.viewport.y + kReferenceHeight / 2 * m.scale + at.y * k};

    SpriteRenderer::enabledRenderers(enabled_);
    sprites_.clear();
    for (SpriteRenderer* sr : enabled_) {
        if (!sr->isActiveAndEnabled() || sr->sprite().empty() || sr->color().a <= 0) continue;
        // The name is looked up again only after the atlas generation changes or while no index is
        // held. The placeholder's index is stored too, so an unknown name costs one lookup per
        // generation.
        if (sr->cachedGeneration != atlas_.generation() || sr->cachedIndex < 0) {
            int i = atlas_.indexOf(sr->sprite());
            if (i < 0) {
                atlas_.get(sr->sprite());  // warns once
                i = atlas_.placeholderIndex();
            }
            sr->cachedIndex = i;
            sr->cachedGeneration = atlas_.generation();
        }
        sprites_.push_back({sr, &atlas_.frame(sr->cachedIndex), sr->sortingOrder(),
                            sr->transform().position().z, sr->gameObject().id(), sr->isStatic()});
    }
    // Back to front: lower order first, then larger z, so a sprite at z 5 lies behind one at z 1
    // of the same order. The id settles ties, since std::sort could otherwise swap equal sprites
    // between frames and make them flicker.
    std::sort(sprites_.begin(), sprites_.end(), [](const WorldSprite& a, const WorldSprite& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;
        return a.id < b.id;
    });

    // The static sprites drawn before anything that moves can come from the cached picture.
    std::size_t firstMoving = 0;
    while (firstMoving < sprites_.size() && sprites_[firstMoving].isStatic) ++firstMoving;
    const bool cache = worldCache_ && options_.cacheStaticWorld && !options_.batchAsGpu;
    // With the cache the map moves by whole pixels, drawn through it or not, so both agree.
    PixelMap still = map;
    if (worldCache_) {
        still.bx = std::round(map.bx);
        still.by = std::round(map.by);
    }
    int chunks = -1;
    if (cache && firstMoving > 0) {
        // Hashes the sequence of static sprites and their frames. Position, size and colour are
        // not mixed in, so changing those alone leaves the key the same.
        std::uint64_t h = 1469598103934665603ull;
        auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        mix(static_cast<std::uint64_t>(atlas_.generation()));
        for (std::size_t i = 0; i < firstMoving; ++i) {
            mix(sprites_[i].id);
            mix(static_cast<std::uint64_t>(sprites_[i].sr->cachedIndex));
        }
        // The offsets bx and by are left out: scrolling only shifts where chunks land, while a
        // zoom changes ax and ay and so the key.
        const StaticWorldCache::Key key{
            map.ax, map.ay, h,
            static_cast<std::uint32_t>(background.r << 16 | background.g << 8 | background.b)};
        constexpr float S = StaticWorldCache::kChunk;
        // One pointer captured: the function object stays in place, no allocation per frame.
        struct Chunking {
            Renderer* self;
            Painter* p;
            PixelMap map;
            std::size_t count;
        } job{this, &p, map, firstMoving};
        // Draws one chunk: `local` moves its corner to pixel (0, 0) and `area` is the world it
        // covers, used for culling. As ay is negative, row cy + 1 gives the lower y. If S were 256
        // with ax = 64 and ay = -64, chunk (1, 0) would cover x 4 to 8 and y -4 to 0.
        auto paint = [&job](int cx, int cy) {
            const PixelMap& m = job.map;
            const PixelMap local{m.ax, -cx * S, m.ay, -cy * S};
            const WorldRect area{cx * S / m.ax, (cy + 1) * S / m.ay, (cx + 1) * S / m.ax,
                                 cy * S / m.ay};
            for (std::size_t i = 0; i < job.count; ++i)
                job.self->drawSprite(*job.p, job.self->sprites_[i], local, area);
            // The batch must go out while the chunk is still the render target.
            job.p->flush();
        };
        chunks = worldCache_->draw(key, static_cast<int>(still.bx), static_cast<int>(still.by),
                                   m.outputWidth, m.outputHeight, paint);
        p.reapplyClip();  // drawing chunks changed targets
        if (chunks >= 0) p.stats.chunks = chunks;
    }
    // A negative `chunks` means the cache was not used, so the leading static sprites are drawn
    // here with the rounded map. Later ones use the exact map, even static ones, because something
    // moving lies beneath them.
    for (std::size_t i = chunks >= 0 ? firstMoving : 0; i < sprites_.size(); ++i) {
        if (drawSprite(p, sprites_[i], i < firstMoving ? still : map, view))
            ++p.stats.sprites;
        else
            ++p.stats.culled;
    }
}

bool Renderer::drawSprite(Painter& p, const WorldSprite& it, const PixelMap& map,
                          const WorldRect& view) {
    SpriteRenderer& sr = *it.sr;
    const SpriteFrame& f = *it.frame;
    Transform& t = sr.transform();
    const Vec3 pos = t.position();
    const Vec3 sc = t.lossyScale();
    const float rot = t.rotation();
    const Vec2 natural{f.worldWidth(), f.worldHeight()};
    const Vec2 size = (sr.size().x != 0 || sr.size().y != 0) ? sr.size() : natural;
    // Local extents around the pivot, y up.
    const float left = -f.meta.pivotX * size.x, right = (1 - f.meta.pivotX) * size.x;
    // The pivot is a fraction from the image's top-left. Size 2 by 4 with pivot (0.5, 1) gives
    // left -1, right 1, top 4, bottom 0, so the sprite stands on its position.
    const float top = f.meta.pivotY * size.y, bottom = -(1 - f.meta.pivotY) * size.y;
    const float c = std::cos(rot * kDeg2Rad), s = std::sin(rot * kDeg2Rad);
    // Scales, then turns counter-clockwise, then moves. Local (1, 0) with scale (2, 1), 90 degrees
    // and position (5, 5) becomes (5, 7).
    auto world = [&](float lx, float ly) {
        float x = lx * sc.x, y = ly * sc.y;
        return Vec2{pos.x + x * c - y * s, pos.y + x * s + y * c};
    };
    // Takes the extremes of all four corners because rotation or a negative scale changes which
    // corner is leftmost or lowest. For a turned sprite the box is larger than the shape, so
    // culling may keep a hidden sprite but doesn't drop a visible one.
    auto bounds = [](const Vec2(&q)[4]) {
        return WorldRect{
            std::min({q[0].x, q[1].x, q[2].x, q[3].x}), std::min({q[0].y, q[1].y, q[2].y, q[3].y}),
            std::max({q[0].x, q[1].x, q[2].x, q[3].x}), std::max({q[0].y, q[1].y, q[2].y, q[3].y})};
    };
    const Vec2 w4[4] = {world(left, top), world(right, top), world(right, bottom),
                        world(left, bottom)};
    if (!bounds(w4).overlaps(view)) return false;
    const Color col = sr.color();
    const bool fx = sr.flipX(), fy = sr.flipY();
    // A natural size of zero would be a divisor below, so it takes the single quad. Flipping swaps
    // texture coordinates and leaves the corners, and so the culling, alone.
    if (!sr.tiled() || natural.x <= 0 || natural.y <= 0) {
        const Vec2 px[4] = {map(w4[0]), map(w4[1]), map(w4[2]), map(w4[3])};
        p.quad(f, px, col, fx ? 1.0f : 0.0f, fy ? 1.0f : 0.0f, fx ? 0.0f : 1.0f, fy ? 0.0f : 1.0f);
        return true;
    }
    // Tiled: whole tiles from the top-left corner, the last row and column cut to fit.
    const int nx = static_cast<int>(std::ceil(size.x / natural.x - 1e-4f));
    // The small subtraction absorbs rounding: a ratio of 3.00005 gives 3 tiles, not a fourth
    // sliver, while 2.5 still gives 3.
    const int ny = static_cast<int>(std::ceil(size.y / natural.y - 1e-4f));
    for (int j = 0; j < ny; ++j) {
        const float y0 = top - j * natural.y;
        const float hUsed = std::min(natural.y, y0 - bottom);
        for (int i = 0; i < nx; ++i) {
            const float x0 = left + i * natural.x;
            const float wUsed = std::min(natural.x, right - x0);
            const Vec2 q[4] = {world(x0, y0), world(x0 + wUsed, y0), world(x0 + wUsed, y0 - hUsed),
                               world(x0, y0 - hUsed)};
            // Tiles are culled one by one, so a wide tiled sprite sends only those near the view.
            if (!bounds(q).overlaps(view)) continue;
            const Vec2 px[4] = {map(q[0]), map(q[1]), map(q[2]), map(q[3])};
            const float fu = wUsed / natural.x, fv = hUsed / natural.y;
            // A cut tile shows the matching part of the image. With fu = 0.25 the range is 0 to
            // 0.25, or 1 to 0.75 when flipped, which is the first quarter of the mirrored image.
            p.quad(f, px, col, fx ? 1.0f : 0.0f, fy ? 1.0f : 0.0f, fx ? 1.0f - fu : fu,
                   fy ? 1.0f - fv : fv);
        }
    }
    return true;
}

void Renderer::drawOverlay(Painter& p, const Camera* cam) {
    // Debug drawers need a camera, so without one only the text box appears.
    if (cam) {
        DebugDraw dd(p, *cam);
        for (auto& d : drawers_) d.fn(dd);
    }
    const ScreenMetrics& m = p.screen();
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "frame %.2f ms (%.0f fps)  draw %.2f ms\nobjects %zu  sprites %d drawn, %d "
                  "culled\nquads %d  batches %d  map chunks %d  "
                  "texts %d  cached texts %zu",
                  frameMs_, frameMs_ > 0 ? 1000.0 / frameMs_ : 0.0, drawMs_, engine_.objectCount(),
                  stats_.sprites, stats_.culled, stats_.quads, stats_.batches, stats_.chunks,
                  stats_.texts, texts_->size());
    TextLayoutKey key{buf, FontStyle::Normal,
                      std::max(8, static_cast<int>(std::lround(15 * m.scale)))};
    Vec2 size = Fonts::shared().measure(key);
    // Padding of 6 at each side and 4 above and below, matching the text offset used further down.
    PixelRect box{m.viewport.x + 6 * m.scale, m.viewport.y + 6 * m.scale, size.x + 12 * m.scale,
                  size.y + 8 * m.scale};
    p.fill(box, {0, 0, 0, 0.6f});
    p.text(key, {box.x + 6 * m.scale, box.y + 4 * m.scale, size.x, size.y}, TextAlign::UpperLeft,
           {0.7f, 1, 0.7f, 1});
}

bool Renderer::capture(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    if (!renderer_) return false;
    // Draws afresh, so this works when render() skips drawing, and reads before any present, after
    // which the back buffer's content is undefined.
    drawFrame();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    rgba.assign(static_cast<std::size_t>(w * h * 4), 0);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) != 0) {
        Log::error(std::string("Renderer: couldn't read the picture back: ") + SDL_GetError());
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool Renderer::saveScreenshot(const std::filesystem::path& file) {
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    if (!capture(px, w, h)) {
        Log::error("Screenshot not saved: " +
                   (error_.empty() ? std::string("no picture") : error_));
        return false;
    }
    // The surface borrows px's memory without copying, so px must outlive it; SDL_FreeSurface
    // leaves those bytes alone.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        Log::error(std::string("Screenshot not saved: ") + SDL_GetError());
        return false;
    }
    std::error_code ec;
    // A bare file name has no parent to create. The error code is not examined: a missing folder
    // shows up as a failed save below.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    int rc = IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        Log::error("Screenshot not saved to " + file.string() + ": " + IMG_GetError());
        return false;
    }
    Log::info("Screenshot saved to " + file.string());
    return true;
}

}  // namespace lapida
