#include "content/StartupScene.h"

#include "content/Bootstrap.h"
#include "content/BugReporterStart.h"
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
    createBugReporter(e);
    e.createObject("Inicio").addComponent<AbrirMenu>();
}

}  // namespace lapida::content
