/*
 * Returns the living reporter's object when BugReporter::bugReporter is set and otherwise builds a
 * persistent one, so repeated calls add no second reporter.
 */
#include "content/BugReporterStart.h"

#include "online/BugReporter.h"
#include "platform/engine/GameObject.h"

namespace lapida::content {

GameObject& createBugReporter(Engine& engine) {
    if (BugReporter::bugReporter) return BugReporter::bugReporter->gameObject();
    GameObject& o = engine.createObject("BugReporter");
    o.addComponent<BugReporter>();
    engine.dontDestroyOnLoad(&o);
    return o;
}

}  // namespace lapida::content
