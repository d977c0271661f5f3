/*
 * Makes an object carrying an AdsController and marks it to outlive the next scene load.
 */
#include "content/AdsStart.h"

#include "ads/AdsController.h"

namespace lapida::content {

GameObject& createAdsController(Engine& engine) {
    GameObject& o = engine.createObject("AdsController");
    o.addComponent<AdsController>();
    engine.dontDestroyOnLoad(&o);
    return o;
}

}  // namespace lapida::content
