#include "content/MenuScenes.h"

#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiFactory.h"

namespace lapida::content {

void buildMainMenuScene(Engine& e) {
    using ui::Place;
    GameObject& canvas = ui::makeCanvas(e, "Canvas");
    ui::makeImage(canvas, "Fondo", Place::fill(), "panel");
    ui::makeText(canvas, "Titulo", Place::centre({0, 290}, {900, 120}), "Lápida", 96);
    ui::makeText(canvas, "Subtitulo", Place::centre({0, 195}, {900, 60}), "Elige un mapa", 40);
    struct Mapa {
        const char* label;
        const char* value;
        const char* scene;
        const char* preview;
        float x;
    };
    for (const Mapa& m : {Mapa{"La casa", "map1", "Mapa1", "map_preview_house", -440},
                          Mapa{"El restaurante", "map2", "Mapa2", "map_preview_restaurant", 0},
                          Mapa{"El cementerio", "map3", "GameScene", "map_preview_graveyard", 440}}) {
        ui::makeImage(canvas, std::string("Vista") + m.scene, Place::centre({m.x, 20}, {384, 216}), m.preview);
        Button* b =
            ui::makeButton(canvas, m.scene, Place::centre({m.x, -170}, {360, 100}), m.label, 34).getComponent<Button>();
        std::string value = m.value, scene = m.scene;
        b->onClick.subscribe(*b, [value, scene] {
            Settings::shared().setString("mapaActual", value);
            Engine::get().loadScene(scene);
        });
    }
}

}  // namespace lapida::content
