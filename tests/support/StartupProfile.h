#pragma once
// The start-up scene and the player's profile as a launch has them, for the online tests that
// play a launch against a real server.
#include "platform/engine/Engine.h"
#include "platform/services/BackendClient.h"
#include "platform/settings/DeviceStore.h"
#include "profile/DatosJugador.h"

namespace lapida {

/// Loads a bare start-up scene and makes a profile kept in `almacen` that saves through `cliente`.
inline DatosJugador* arrancarPerfil(Engine& engine, services::BackendClient& cliente,
                                    DeviceStore& almacen) {
    engine.addScene("Inicio", [](Engine&) {});
    engine.addScene("MainMenu", [](Engine&) {});
    engine.loadScene("Inicio");
    engine.runFrame(0);
    cliente.setTitleId("LAPIDA");
    GameObject& p = engine.createObject("DatosJugador");
    auto* dj = &p.addComponent<DatosJugador>();
    dj->backend = &cliente;
    dj->almacen = &almacen;
    engine.dontDestroyOnLoad(&p);
    return dj;
}

}  // namespace lapida
