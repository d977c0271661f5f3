#pragma once
// The pause of a run: global time scale 0, every playing sound paused, the pause panel shown.
// Toggled by the back/escape key and by the panel's controls; the panel can also leave the run
// for the main menu.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace lapida {

class AudioSource;
class GameObject;

class MenuPausa : public Component {
  public:
    /// The scene the panel's exit opens (the only main menu the game has).
    static constexpr const char* kEscenaMenu = "MainMenu";

    /// The run is paused. Class-wide; every map scene's set-up and the exit clear it.
    static inline bool isPaused = false;

    GameObject* menuPausa = nullptr;             ///< the pause panel (scene)
    std::vector<Ref<AudioSource>> audioSources;  ///< found at the last pause or resume

    void start() override;
    void update() override;

    /// Shows the panel, stops game time and pauses every playing sound.
    void pausar();
    /// Hides the panel, restarts game time and resumes, from where they stopped, exactly the
    /// sounds the pause interrupted.
    void continuar();
    /// Leaves the run for the main menu; the run is abandoned (no end-of-run handling).
    void salir();

  private:
    void buscarFuentes();
    std::vector<Ref<AudioSource>> interrumpidas_;
};

}  // namespace lapida
