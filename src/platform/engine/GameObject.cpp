/*
 * Wires components and parents to an object and turns changes in either into lifecycle hooks. Both
 * setActive and setParent end in updateHierarchyActive, which recomputes the effective active flag
 * down the tree and awakens or disables components where it flips. A component attached during a
 * build, or to an inactive object, is only registered, and its awake waits.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace lapida {

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    raw->transform_ = &transform_;
    components_.push_back(std::move(c));
    // Room for every component in the hearers list as the object is built, so the first contact
    // in play (the list is made on first use) takes nothing from the heap.
    if (hearers_.capacity() < components_.capacity()) hearers_.reserve(components_.capacity());
    // An invalid list needs no update here, since the next rebuildHearers scans components_, which
    // already holds this component.
    if (hearersValid_ && raw->deaf_ != Component::kHearAllContacts2D) {
        hearers_.push_back(raw);
        heard_ |= static_cast<std::uint8_t>(~raw->deaf_ & Component::kHearAllContacts2D);
    }
    engine_.registerComponent(raw);
    if (!building_ && activeInHierarchy_) {
        raw->awoken_ = true;
        engine_.safeHook(raw, "awake", [&] { raw->awake(); });
        engine_.enableComponent(raw);
    }
}

void GameObject::rebuildHearers() {
    hearers_.clear();
    heard_ = 0;
    for (const auto& c : components_)
        if (c->deaf_ != Component::kHearAllContacts2D) {
            hearers_.push_back(c.get());
            // Inverting deaf_ gives the hooks still heard: with three hook bits, deaf 001 adds
            // 110.
            heard_ |= static_cast<std::uint8_t>(~c->deaf_ & Component::kHearAllContacts2D);
        }
    hearersValid_ = true;
    hearersStale_ = false;
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    updateHierarchyActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::updateHierarchyActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    // An unchanged flag ends the walk, because descendants depend on this object only through it.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (!building_ && alive()) {
        if (now) {
            engine_.awakenObject(this);
        } else {
            // Indexing with a fresh size() survives an onDisable that adds components and
            // reallocates the vector.
            for (std::size_t i = 0; i < components_.size(); ++i) {
                Component* c = components_[i].get();
                engine_.disableComponent(c);
                c->stopAllRoutines();
            }
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->updateHierarchyActive(activeInHierarchy_);
}

void GameObject::setParent(GameObject* p, bool keepWorld) {
    if (p == parent_ || p == this) return;
    // World values must be read before the parent link changes what they resolve to.
    Vec3 pos = transform_.position();
    float rot = transform_.rotation();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = p;
    transform_.parent_ = p ? &p->transform_ : nullptr;
    if (p) p->children_.push_back(this);
    if (keepWorld) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
    }
    updateHierarchyActive(p ? p->activeInHierarchy_ : true);
}

// A direct child wins over a deeper match, even one under an earlier sibling.
GameObject* GameObject::findChild(std::string_view name) const {
    for (GameObject* c : children_)
        if (c->name_ == name) return c;
    for (GameObject* c : children_)
        if (GameObject* g = c->findChild(name)) return g;
    return nullptr;
}

// Inactive objects receive messages too; a handler that throws doesn't stop the rest.
void GameObject::sendMessage(std::string_view name, const std::any& arg) {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyed_) continue;
        engine_.safeHook(c, "onMessage", [&] { c->onMessage(name, arg); });
    }
}

}  // namespace lapida
