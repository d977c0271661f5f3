#pragma once
// One picture of many sprites, for looking at the art (and for tests that check it bakes).

#include <string>
#include <utility>
#include <vector>

#include "content/art/Image.h"

namespace lapida::art {

struct SheetEntry {
    const Image* image;
    int repeat = 1;  ///< draw the image repeat x repeat times edge to edge (to check tile seams)
};

/// Packs the entries left to right in rows no wider than `maxWidth` (each cell framed, on a
/// mid-grey background), magnified `scale` times with nearest-neighbour sampling.
Image makeContactSheet(const std::vector<SheetEntry>& entries, int maxWidth = 1024, int scale = 1);

/// A contact sheet of the whole ArtLibrary, tiles shown 2 x 2.
Image makeArtLibrarySheet(int maxWidth = 1024, int scale = 1);

}  // namespace lapida::art
