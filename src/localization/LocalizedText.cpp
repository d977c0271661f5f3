/*
 * Puts a key's text on a label through a routine that waits for the dictionary, so labels may
 * exist before the language file has loaded. Activation, the language event and setKey all start
 * the same refresh, and running_ holds the latest one.
 */
#include "localization/LocalizedText.h"

#include "localization/LocalizationService.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace lapida {

void LocalizedText::awake() { text = getComponent<Text>(); }

void LocalizedText::onEnable() { running_ = startRoutine(refresh()); }

void LocalizedText::start() {
    LocalizationService::OnChangeLanguage.subscribe(*this, [this] { LocalizeText(); });
    LocalizeText();
}

// The subscribed lambda captures this label, so it has to go before the label does.
void LocalizedText::onDestroy() { LocalizationService::OnChangeLanguage.unsubscribe(*this); }

void LocalizedText::LocalizeText() {
    if (!gameObject().activeInHierarchy()) return;  // the next activation refreshes it
    running_.stop();  // one waiting refresh is enough
    running_ = startRoutine(refresh());
}

void LocalizedText::setKey(std::string k) {
    key = std::move(k);
    LocalizeText();
}

// The key is read after the wait, so a key set in the meantime is the one shown. With a ready
// dictionary the loop is skipped and no frame is lost.
Routine LocalizedText::refresh() {
    while (!LocalizationService::initialized()) co_await nextFrame();
    if (text) text->setText(LocalizationService::Instance->GetLocalizedText(key));
}

namespace ui {

GameObject& makeLocalizedText(GameObject& parent, std::string name, const Place& place, std::string key,
                              float fontSize, TextAlign align, Color color, std::string sceneText) {
    GameObject& o = makeText(parent, std::move(name), place, std::move(sceneText), fontSize, align, color);
    o.addComponent<LocalizedText>(std::move(key));
    return o;
}

GameObject& makeLocalizedButton(GameObject& parent, std::string name, const Place& place, std::string key,
                                float fontSize, std::string sceneText) {
    GameObject& o = makeButton(parent, std::move(name), place, std::move(sceneText), fontSize);
    if (GameObject* label = o.findChild("Text")) label->addComponent<LocalizedText>(std::move(key));
    return o;
}

}  // namespace ui

}  // namespace lapida
