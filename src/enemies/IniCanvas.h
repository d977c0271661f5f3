#pragma once
// On the user-interface root "Canvas": makes the character's health bar and each tombstone's bar.
#include <any>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"

namespace lapida {

class ControladorLapida;

/// The four-entry message a tombstone sends to have its bar made.
struct BarraLapidaDatos {
    Vec3 posicion;
    float contador = 0;
    int idLapida = 0;
    GameObject* lapida = nullptr;
};

class IniCanvas : public Component {
public:
    Prefab barra;
    GameObject* pos = nullptr;
    Prefab barraLapida;
    GameObject* aux = nullptr;
    GameObject* lapida = nullptr;

    void start() override;
    void onMessage(std::string_view name, const std::any& arg) override;
    void crearBarra(const BarraLapidaDatos& datos);
};

}  // namespace lapida
