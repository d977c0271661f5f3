// What a browser test reads of the running game through the page (Module.ccall): the scene, the
// clock, the frame count, the time scale and where the character is; and where a named control
// is on the canvas element, so the test can touch it as a finger would.
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"

extern "C" EMSCRIPTEN_KEEPALIVE const char* lapida_status() {
    static std::string text;
    nlohmann::json j = nlohmann::json::object();
    if (lapida::Engine* e = lapida::Engine::tryGet()) {
        j["scene"] = e->activeScene().name;
        j["frame"] = e->frameCount();
        j["time"] = e->time();
        j["timeScale"] = e->timeScale();
        if (lapida::GameObject* p = e->find("Personaje(Clone)")) {
            auto pos = p->transform().position();
            j["player"] = {{"x", pos.x}, {"y", pos.y}};
        }
    }
    text = j.dump();
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* lapida_control(const char* name) {
    static std::string text;
    nlohmann::json j = nlohmann::json::object();
    lapida::Engine* e = lapida::Engine::tryGet();
    lapida::GameObject* o = e ? e->find(name) : nullptr;
    auto* rect = o ? o->getComponent<lapida::RectTransform>() : nullptr;
    if (rect) {
        lapida::UiRect r = rect->canvasRect();
        lapida::Vec2 centre = lapida::Screen::metrics().canvasToPixel({r.x + r.w / 2, r.y + r.h / 2});
        j = {{"x", centre.x}, {"y", centre.y}, {"active", o->activeInHierarchy()}};
    }
    text = j.dump();
    return text.c_str();
}
