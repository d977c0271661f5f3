// The menu's map pictures: a small staged scene of each map built from the game's own tiles,
// furniture and actors, drawn at full size (12 x 6.75 units) and halved for smooth edges.
#include <string_view>

#include "content/art/ArtLibrary.h"
#include "content/art/SpriteMakers.h"

namespace lapida::art::sprites {

namespace {
constexpr int kUnit = ArtLibrary::kPixelsPerUnit;
constexpr int kW = 12 * kUnit, kH = 7 * kUnit;  // cropped to 16:9 after halving

struct Stage {
    Image img{kW, kH};
    void tiles(std::string_view name, int x0, int y0, int x1, int y1) {
        const Image t = ArtLibrary::make(name);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) img.copy(t, x * kUnit, y * kUnit);
    }
    // Places a sprite with its centre at (x, y) in units.
    void put(std::string_view name, float x, float y, bool flip = false) {
        const Image s = flip ? flippedX(ArtLibrary::make(name)) : ArtLibrary::make(name);
        img.blit(s, static_cast<int>(x * kUnit) - s.width / 2,
                 static_cast<int>(y * kUnit) - s.height / 2);
    }
    Image finish() const {
        const Image half = halfSize(img);
        Image out(384, 216);
        out.blit(half, 0, -(half.height - 216) / 2);
        return out;
    }
};

// The same cast stands in every picture; staged once (thread-safe static) and laid over each.
const Image& actors() {
    static const Image layer = [] {
        Stage s;
        s.put("slow_area", 2.2f, 3.9f);
        s.put("tombstone", 2.2f, 3.6f);
        s.put("zombie_walk_0", 3.6f, 2.9f);
        s.put("zombie_walk_2", 4.4f, 4.3f);
        s.put("zombie_walk_1", 3.3f, 5.0f);
        s.put("character_walk_0", 6.3f, 3.7f, true);
        s.put("ranged_walk_1", 9.4f, 3.2f, true);
        s.put("bullet_enemy", 8.2f, 3.4f);
        s.put("pickup_medkit", 7.6f, 5.3f);
        return s.img;
    }();
    return layer;
}
}  // namespace

Image mapPreview(int map) {
    Stage s;
    if (map == 0) {
        s.tiles("house_floor_wood", 0, 0, 12, 7);
        s.tiles("house_floor_carpet", 4, 2, 8, 6);
        s.tiles("house_floor_tile", 9, 0, 12, 7);
        s.tiles("house_wall", 0, 0, 12, 1);
        s.tiles("house_wall", 8, 1, 9, 4);
        s.tiles("house_wall", 0, 6, 12, 7);
        s.put("house_bed", 10.6f, 2.4f);
        s.put("house_sofa", 5.5f, 1.75f);
        s.put("house_table", 1.2f, 1.9f);
        s.put("house_wardrobe", 10.5f, 5.4f);
    } else if (map == 1) {
        s.tiles("restaurant_floor_checker", 0, 0, 5, 7);
        s.tiles("restaurant_floor_dining", 5, 0, 12, 7);
        s.tiles("restaurant_wall", 0, 0, 12, 1);
        s.tiles("restaurant_wall", 0, 6, 12, 7);
        s.put("restaurant_counter", 1.5f, 1.6f);
        s.put("restaurant_stove", 3.6f, 1.5f);
        s.put("restaurant_table", 10.4f, 2.2f);
        s.put("restaurant_table", 10.4f, 5.0f);
    } else {
        s.tiles("graveyard_grass", 0, 0, 12, 7);
        s.tiles("graveyard_path", 0, 3, 12, 5);
        s.tiles("graveyard_wall", 0, 0, 12, 1);
        s.tiles("graveyard_hedge", 0, 6, 12, 7);
        s.put("graveyard_tree", 10.8f, 1.8f);
        s.put("graveyard_tree", 0.9f, 5.4f);
        s.put("tombstone", 6.0f, 1.7f);
        s.put("tombstone", 8.0f, 1.9f);
    }
    s.img.blit(actors(), 0, 0);
    return s.finish();
}

}  // namespace lapida::art::sprites
