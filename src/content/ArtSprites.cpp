/*
 * Runs the drawing function of each art library entry and packs its pixels and placement data into
 * a SpriteSource.
 */
#include "content/ArtSprites.h"

#include "content/art/ArtLibrary.h"

namespace lapida::content {

std::vector<SpriteSource> artSprites() {
    std::vector<SpriteSource> out;
    for (const art::SpriteInfo& info : art::ArtLibrary::names()) {
        art::Image img = info.make(info.variant);
        SpriteSource s;
        s.name = info.name;
        s.width = img.width;
        s.height = img.height;
        // Moved to spare a copy of the pixels; img must not be read for them after this.
        s.rgba = std::move(img.rgba);
        s.meta.pivotX = info.pivotX;
        s.meta.pivotY = info.pivotY;
        s.meta.pixelsPerUnit = static_cast<float>(art::ArtLibrary::kPixelsPerUnit);
        s.meta.ui = info.space == art::SpriteSpace::Ui;
        s.meta.slice = info.slice;
        s.meta.tiles = info.tiles;
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace lapida::content
