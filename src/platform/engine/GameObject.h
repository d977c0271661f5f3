#pragma once
// A scene object: name, tag, layer, active flag, parent and children, a transform and its
// components. Owned by its scene; components are owned by their object.
#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace lapida {

class Scene;

class GameObject : public Lifetime {
  public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    Engine& engine() const { return engine_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activates or deactivates the object and its children, calling onEnable / onDisable.
    /// Deactivation stops the routines of the affected components.
    void setActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    /// Re-parents; with keepWorld the world position and rotation stay as they are.
    void setParent(GameObject* p, bool keepWorld = true);
    GameObject* findChild(std::string_view name) const;

    /// Adds a component. On a live active object it is awoken and enabled at once; while a
    /// template or scene is being built, that happens when the build ends.
    template <class T, class... A>
    T& addComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// Calls f(T*) for each live component of type T, in the order getComponents lists them,
    /// without building a list; f returns false to stop.
    template <class T, class F>
    void forEachComponent(F&& f) const {
        for (std::size_t i = 0; i < components_.size(); ++i)
            if (Component* c = components_[i].get(); !c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c))
                    if (!f(t)) return;
    }
    /// This object first, then its descendants depth-first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            if (T* t = getComponent<T>()) return t;
        for (GameObject* ch : children_)
            if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// The components that may hear a 2D contact hook, in component order: those that never
    /// hear one (the physics components, and hooks left empty once called) are passed over.
    /// Components added later join at the end at once; the list sheds deaf ones only while no
    /// contact is being told to the object (ContactTelling), so a walk by index stays in step.
    /// As the last mayHearContact brought it up to date: a walk starts right after asking.
    const std::vector<Component*>& contactHearers() const { return hearers_; }
    /// Whether some component may hear this contact hook (Component::kHear... bits).
    bool mayHearContact(std::uint8_t hook) {
        refreshHearers();
        return (heard_ & hook) != 0;
    }
    /// Held while the object's contactHearers are walked.
    class ContactTelling {
      public:
        explicit ContactTelling(GameObject& o) : o_(o) { ++o_.telling_; }
        ~ContactTelling() { --o_.telling_; }
        ContactTelling(const ContactTelling&) = delete;
        ContactTelling& operator=(const ContactTelling&) = delete;

      private:
        GameObject& o_;
    };

    /// Calls onMessage(name, arg) on every component of this object, in order.
    void sendMessage(std::string_view name, const std::any& arg = {});

    bool persistent() const { return persistent_; }
    bool destroyPending() const { return destroyPending_; }
    /// Creation order, unique for the engine's life.
    std::uint64_t id() const { return id_; }

  private:
    friend class Engine;
    friend class Component;
    void attach(std::unique_ptr<Component> c);
    void updateHierarchyActive(bool parentActive);
    void refreshHearers() {
        if (!hearersValid_ || (hearersStale_ && telling_ == 0)) rebuildHearers();
    }
    void rebuildHearers();
    /// Components were taken out of components_: the hearers list must not keep them.
    void dropHearers() {
        hearers_.clear();
        hearersValid_ = false;
    }

    // What the physics step reads of every object each step (layer, flags, hearers, transform,
    // parent) comes first, together, so it takes as few cache lines as it can.
    Engine& engine_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool persistent_ = false;
    bool destroyPending_ = false;
    bool building_ = false;   // inside a template or scene build: hooks wait
    std::uint8_t heard_ = 0;  // the hooks some hearer may hear
    bool hearersValid_ = false;
    bool hearersStale_ = false;  // a hearer has since shown a hook empty
    int telling_ = 0;
    std::vector<Component*> hearers_;
    Transform transform_{*this};
    GameObject* parent_ = nullptr;
    std::uint64_t id_ = 0;
    std::string name_;
    std::string tag_ = "Untagged";
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}

}  // namespace lapida
