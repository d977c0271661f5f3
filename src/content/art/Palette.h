#pragma once
// The game's one palette. Every sprite picks from these names (shades derived with
// Color::shade / Color::lerp), so the whole game reads as one set. Hues carry meaning:
// blue = the player, yellow-green = melee zombies, crimson = ranged enemies and their shots,
// violet = tombstones and their curse, gold = coins and rewards.

#include "content/art/Image.h"

namespace lapida::art {

struct Palette {
    // Neutrals
    static constexpr Color Ink{24, 20, 32};      // outlines, darkest shadow
    static constexpr Color Shadow{0, 0, 0, 90};  // soft ground shadow
    static constexpr Color White{255, 255, 255};
    static constexpr Color Bone{236, 228, 204};
    static constexpr Color Steel{150, 160, 172};
    static constexpr Color SteelDark{78, 86, 98};
    static constexpr Color Gunmetal{46, 50, 60};
    static constexpr Color Stone{142, 140, 150};
    static constexpr Color StoneDark{92, 90, 102};
    static constexpr Color Concrete{188, 184, 176};

    // The player
    static constexpr Color Skin{240, 190, 150};
    static constexpr Color SkinShade{206, 148, 112};
    static constexpr Color Hair{96, 58, 34};
    static constexpr Color PlayerShirt{52, 116, 222};
    static constexpr Color PlayerShirtDark{34, 74, 160};
    static constexpr Color Boots{58, 44, 40};

    // Melee zombie
    static constexpr Color Rot{132, 178, 70};
    static constexpr Color RotDark{86, 124, 44};
    static constexpr Color RotSpot{104, 92, 52};
    static constexpr Color Rags{110, 84, 110};
    static constexpr Color RagsDark{74, 54, 76};
    static constexpr Color EyeRed{236, 40, 40};

    // Ranged enemy and its shots
    static constexpr Color Crimson{196, 38, 58};
    static constexpr Color CrimsonDark{122, 20, 40};
    static constexpr Color Hot{255, 92, 160};  // enemy bullet glow (pink-magenta)

    // Tombstone and curse
    static constexpr Color Curse{148, 84, 220};
    static constexpr Color CurseDark{84, 40, 140};
    static constexpr Color Dirt{110, 76, 50};
    static constexpr Color DirtDark{74, 50, 34};
    static constexpr Color Moss{92, 130, 62};

    // Fire, shots, explosions
    static constexpr Color FireYellow{255, 230, 110};
    static constexpr Color FireOrange{255, 146, 40};
    static constexpr Color FireRed{222, 58, 30};
    static constexpr Color Smoke{90, 86, 92};
    static constexpr Color Brass{222, 178, 72};

    // Pick-ups and interface
    static constexpr Color ShieldBlue{58, 132, 240};
    static constexpr Color ShieldLight{170, 230, 255};
    static constexpr Color Gold{250, 196, 44};
    static constexpr Color GoldDark{176, 118, 20};
    static constexpr Color MedRed{226, 44, 52};
    static constexpr Color LifePink{255, 96, 150};
    static constexpr Color FuelOrange{246, 128, 24};
    static constexpr Color Olive{104, 112, 56};
    static constexpr Color Health{84, 214, 92};
    static constexpr Color Dash{255, 204, 60};
    static constexpr Color UiPanel{44, 38, 66};
    static constexpr Color UiPanelLight{72, 64, 104};
    static constexpr Color UiButton{66, 170, 110};
    static constexpr Color UiButtonDark{38, 112, 70};

    // Floors and walls
    static constexpr Color Wood{170, 112, 62};
    static constexpr Color WoodDark{120, 76, 40};
    static constexpr Color WoodLight{204, 150, 92};
    static constexpr Color TileLight{226, 234, 238};
    static constexpr Color TileBlue{120, 170, 200};
    static constexpr Color Grout{150, 158, 164};
    static constexpr Color Carpet{150, 52, 64};
    static constexpr Color CarpetLight{196, 150, 92};
    static constexpr Color Plaster{218, 204, 176};
    static constexpr Color Brick{164, 70, 50};
    static constexpr Color Terracotta{196, 110, 72};
    static constexpr Color Checker{36, 36, 44};
    static constexpr Color Cloth{246, 242, 232};
    static constexpr Color Grass{82, 142, 60};
    static constexpr Color GrassDark{56, 104, 44};
    static constexpr Color Hedge{44, 96, 48};
    static constexpr Color Gravel{168, 156, 132};
};

}  // namespace lapida::art
