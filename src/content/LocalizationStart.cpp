/*
 * Gives a new text service its three sources: a download address, a cache path and the packed
 * file's text.
 */
#include "content/LocalizationStart.h"

#include "localization/LocalizationService.h"
#include "platform/engine/Application.h"
#include "platform/log/Log.h"
#include "platform/services/OnlineServices.h"
#include "platform/settings/AtomicFile.h"

namespace lapida::content {

GameObject& createLocalization(Engine& engine) {
    GameObject& o = engine.createObject("LocalizationService");
    auto& service = o.addComponent<LocalizationService>();
    // Without online services the endpoint keeps its default.
    if (auto* online = services::OnlineServices::get()) service.endpoint = online->endpoints().languageFile;
    service.cacheFile = Application::dataDir() / "language-cache.json";
    const auto packed = Application::assetsDir() / "online" / "language.json";
    // An unreadable packed file costs only a warning; the service is still returned, its
    // multilanguageFile untouched.
    if (auto text = readWholeFile(packed)) service.multilanguageFile = std::move(*text);
    else Log::warning("The packed language file is missing: " + packed.string());
    return o;
}

}  // namespace lapida::content
