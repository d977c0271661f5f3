/*
 * Lays sprites out in rows and paints them onto one sheet. A first pass only assigns positions,
 * which yields the sheet size; a second pass draws a frame and the magnified pixels at each
 * position. The library sheet feeds the baked sprites through the same path.
 */
#include "content/art/ContactSheet.h"

#include <algorithm>

#include "content/art/ArtLibrary.h"

namespace lapida::art {

Image makeContactSheet(const std::vector<SheetEntry>& entries, int maxWidth, int scale) {
    constexpr int kPad = 6;
    const Color background(128, 128, 128), frame(104, 104, 104);
    scale = std::max(scale, 1);
    struct Placed {
        const SheetEntry* e;
        int x, y;
    };
    std::vector<Placed> placed;
    int x = kPad, y = kPad, rowH = 0, width = 0;
    for (const SheetEntry& e : entries) {
        if (!e.image || e.image->empty()) continue;
        const int w = e.image->width * e.repeat * scale, h = e.image->height * e.repeat * scale;
        // The second test keeps an entry that is too wide on its own from wrapping forever onto
        // empty rows; it stays alone in its row and the sheet grows past maxWidth.
        if (x + w + kPad > maxWidth && x > kPad) {
            x = kPad;
            y += rowH + kPad;
            rowH = 0;
        }
        placed.push_back({&e, x, y});
        x += w + kPad;
        rowH = std::max(rowH, h);
        width = std::max(width, x);
    }
    if (placed.empty()) return {};
    Image sheet(width, y + rowH + kPad, background);
    for (const Placed& p : placed) {
        const Image& img = *p.e->image;
        const int w = img.width * p.e->repeat * scale, h = img.height * p.e->repeat * scale;
        // The frame lies one pixel outside the cell, which the padding of 6 keeps inside the
        // sheet.
        for (int i = -1; i <= w; ++i) {
            sheet.set(p.x + i, p.y - 1, frame);
            sheet.set(p.x + i, p.y + h, frame);
        }
        for (int j = -1; j <= h; ++j) {
            sheet.set(p.x - 1, p.y + j, frame);
            sheet.set(p.x + w, p.y + j, frame);
        }
        Image big(w, h);
        // Dividing undoes the magnification and the modulo repeats the tile: with a width of 2,
        // scale 3 and repeat 2, column 7 reads 7 / 3 = 2, then 2 % 2 = 0.
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                big.set(i, j, img.at((i / scale) % img.width, (j / scale) % img.height));
        sheet.blit(big, p.x, p.y);
    }
    return sheet;
}

Image makeArtLibrarySheet(int maxWidth, int scale) {
    const auto baked = ArtLibrary::bakeAll();
    std::vector<SheetEntry> entries;
    // Entries point into baked, which must therefore live until the sheet is made.
    for (size_t i = 0; i < baked.size(); ++i)
        entries.push_back({&baked[i].second, ArtLibrary::names()[i].tiles ? 2 : 1});
    return makeContactSheet(entries, maxWidth, scale);
}

}  // namespace lapida::art
