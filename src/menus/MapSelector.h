#pragma once
// The map choice: one selector for the whole game (it survives scene loads), remembered in the
// settings store under "mapaActual", shown on the menu's home page (label and picture) and
// turned into a scene load by the play button. After a run the menu is built anew; the first
// selector lives on and binds itself to the new menu's "MapSelectedText" and "MapBackground".
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace lapida {

class LocalizedText;
class Image;

class MapSelector : public Component {
  public:
    enum class map { map1 = 0, map2 = 1, map3 = 2 };

    static MapSelector* instance;

    map actualMap = map::map1;
    Ref<LocalizedText> textMap;
    Ref<Image> mapBackgroundImage;
    /// Element 0 is map1's picture, element 1 map2's.
    std::vector<std::string> spriteMapImages;

    static const char* nombre(map m);  ///< "map1", "map2", "map3"
    static constexpr const char* kKeyMap1 = "MAPS_MENU_MAP1_HOUSE";
    static constexpr const char* kKeyMap2 = "MAPS_MENU_MAP2_RESTAURANT";

    void awake() override;
    void start() override;
    void onDestroy() override;
    void onSceneLoaded(const SceneInfo& scene) override;

    void cambiarMapa(map newMap);
    void LoadGame();
    void SetSelectedMapText();
    void ChangeChooseMapButtonText(const std::string& key);

  private:
    void mostrar(const char* key, std::size_t picture);
    bool original_ = false;  // false on a copy that gave way to the live selector
};

/// A button that picks one map.
class MapButton : public Component {
  public:
    MapSelector::map mapa = MapSelector::map::map1;
    MapSelector* selector = nullptr;
    /// Shown while this button's map is the chosen one (may be null).
    GameObject* marcaSeleccion = nullptr;

    void start() override;
    void update() override;
    void cambiarMapa();
};

}  // namespace lapida
