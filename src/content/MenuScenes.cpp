#include "content/MenuScenes.h"

#include "content/Bootstrap.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiFactory.h"
#include "profile/DatosJugador.h"

namespace lapida::content {

namespace {

class AbrirMenu : public Component {
public:
    void start() override { Engine::get().loadSceneAsync("MainMenu"); }
};

}  // namespace

void buildStartupScene(Engine& e) {
    if (!e.findObjectOfType<DatosJugador>(true)) createProfile(e, std::nullopt);
    e.createObject("Inicio").addComponent<AbrirMenu>();
}

void buildMainMenuScene(Engine& e) {
    using ui::Place;
    GameObject& canvas = ui::makeCanvas(e, "Canvas");
    ui::makeImage(canvas, "Fondo", Place::fill(), "panel");
    ui::makeText(canvas, "Titulo", Place::centre({0, 300}, {900, 120}), "Lápida", 96);
    ui::makeText(canvas, "Subtitulo", Place::centre({0, 190}, {900, 60}), "Elige un mapa", 40);
    struct Mapa {
        const char* label;
        const char* value;
        const char* scene;
        float x;
    };
    for (const Mapa& m : {Mapa{"La casa", "map1", "Mapa1", -420}, Mapa{"El restaurante", "map2", "Mapa2", 0},
                          Mapa{"El tercer mapa", "map3", "GameScene", 420}}) {
        Button* b = ui::makeButton(canvas, m.scene, Place::centre({m.x, 0}, {360, 120}), m.label, 36).getComponent<Button>();
        std::string value = m.value, scene = m.scene;
        b->onClick.subscribe(*b, [value, scene] {
            Settings::shared().setString("mapaActual", value);
            Engine::get().loadScene(scene);
        });
    }
}

}  // namespace lapida::content
