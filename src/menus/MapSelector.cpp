/*
 * Holds the chosen map across scene loads, stores it in the settings and shows it on the menu. One
 * selector stays live; a later copy destroys its own object in awake, and original_ keeps that
 * copy away from the labels afterwards. Buttons hand their map to the live selector, and LoadGame
 * turns the choice into a scene.
 */
#include "menus/MapSelector.h"

#include "localization/LocalizedText.h"
#include "platform/engine/Engine.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"

namespace lapida {

MapSelector* MapSelector::instance = nullptr;

const char* MapSelector::nombre(map m) {
    switch (m) {
        case map::map1: return "map1";
        case map::map2: return "map2";
        case map::map3: return "map3";
    }
    // A value outside the enum falls back to the first map's name.
    return "map1";
}

void MapSelector::awake() {
    if (instance && instance != this) {
        // The menu's own copy gives way to the selector that has lived since the first menu.
        Engine::get().destroy(&gameObject());
        return;
    }
    original_ = true;
    instance = this;
    Engine::get().dontDestroyOnLoad(&gameObject());
}

void MapSelector::start() {
    if (original_) SetSelectedMapText();
}

void MapSelector::onDestroy() {
    if (instance == this) instance = nullptr;
}

void MapSelector::onSceneLoaded(const SceneInfo& scene) {
    // A label that is still bound means this menu is already wired. Once the old menu's label is
    // gone the reference tests empty, and the new objects are found by name.
    if (!original_ || textMap || scene.name != "MainMenu") return;
    Engine& e = Engine::get();
    if (GameObject* o = e.find("MapSelectedText")) textMap = o->getComponent<LocalizedText>();
    if (GameObject* o = e.find("MapBackground")) mapBackgroundImage = o->getComponent<Image>();
    SetSelectedMapText();
}

void MapSelector::mostrar(const char* key, std::size_t picture) {
    ChangeChooseMapButtonText(key);
    // An index past the end of the list leaves the current picture in place, though the label has
    // already changed.
    if (mapBackgroundImage && picture < spriteMapImages.size())
        mapBackgroundImage->setSprite(spriteMapImages[picture]);
}

void MapSelector::SetSelectedMapText() {
    const std::string stored = Settings::shared().getString("mapaActual", "map1");
    // A stored name that matches no branch leaves the map, label and picture as they were.
    if (stored == "map1") {
        actualMap = map::map1;
        mostrar(kKeyMap1, 0);
    } else if (stored == "map2") {
        actualMap = map::map2;
        mostrar(kKeyMap2, 1);
    } else if (stored == "map3") {
        actualMap = map::map1;  // the third map is not offered at a new launch; label and picture stay
    }
}

void MapSelector::cambiarMapa(map newMap) {
    actualMap = newMap;
    Settings::shared().setString("mapaActual", nombre(newMap));
    if (newMap == map::map2) mostrar(kKeyMap2, 1);
    else if (newMap == map::map1) mostrar(kKeyMap1, 0);
}

void MapSelector::ChangeChooseMapButtonText(const std::string& key) {
    if (!textMap) return;
    textMap->setKey(key);
}

void MapSelector::LoadGame() {
    switch (actualMap) {
        case map::map1: Engine::get().loadScene("Mapa1"); break;
        case map::map2: Engine::get().loadScene("Mapa2"); break;
        case map::map3: Engine::get().loadScene("GameScene"); break;
    }
}

void MapButton::start() { selector = MapSelector::instance; }

void MapButton::update() {
    if (marcaSeleccion) {
        // Checked on each update, so the mark also follows a choice made through another button or
        // read from the settings.
        const bool elegido = MapSelector::instance && MapSelector::instance->actualMap == mapa;
        if (marcaSeleccion->activeSelf() != elegido) marcaSeleccion->setActive(elegido);
    }
}

void MapButton::cambiarMapa() {
    if (!selector) selector = MapSelector::instance;
    if (selector) selector->cambiarMapa(mapa);
}

}  // namespace lapida
