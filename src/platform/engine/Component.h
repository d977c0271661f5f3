#pragma once
// Base of every behaviour. The engine calls the hooks at fixed moments:
//
//   awake        once, when the object is first active (for templates: when the copy is made;
//                for scenes: after every object of the scene exists)
//   onEnable     each time the component becomes active and enabled
//   onSceneLoaded after a scene has loaded (all its objects awake), before any start
//   start        once, before the component's first fixedUpdate/update
//   fixedUpdate  every fixed step of 0.02 s of game time, before the physics step
//   update / lateUpdate  every frame
//   onDisable    each time it stops being active and enabled (also before onDestroy)
//   onDestroy    once, at the end of the frame in which it was destroyed
//   contact hooks  after each physics step, for both objects of a contact
//
// An exception escaping a hook is caught there and logged as an exception; the frame goes on.
#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace lapida {

class GameObject;
class Transform;
class Engine;
struct SceneInfo;
class Collider2D;
struct Collision2D;
class Collider3D;

class Component : public Lifetime {
  public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const { return *transform_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    /// The component is enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* getComponent() const;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // Left as they are, the frame hooks mark the component idle for them: the engine calls each
    // once and then no more, instead of thousands of empty calls a frame.
    virtual void fixedUpdate() { idle_ |= kIdleFixedUpdate; }
    virtual void update() { idle_ |= kIdleUpdate; }
    virtual void lateUpdate() { idle_ |= kIdleLateUpdate; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onSceneLoaded(const SceneInfo&) {}

    // Left as they are, the 2D contact hooks mark the component deaf to them, the same way:
    // its object then stops offering it that hook (GameObject::contactHearers).
    virtual void onTriggerEnter2D(Collider2D&) { becameDeaf(kHearTriggerEnter2D); }
    virtual void onTriggerStay2D(Collider2D&) { becameDeaf(kHearTriggerStay2D); }
    virtual void onTriggerExit2D(Collider2D&) { becameDeaf(kHearTriggerExit2D); }
    virtual void onCollisionEnter2D(const Collision2D&) { becameDeaf(kHearCollisionEnter2D); }
    virtual void onCollisionStay2D(const Collision2D&) { becameDeaf(kHearCollisionStay2D); }
    virtual void onCollisionExit2D(const Collision2D&) { becameDeaf(kHearCollisionExit2D); }
    virtual void onTriggerEnter3D(Collider3D&) {}
    virtual void onTriggerStay3D(Collider3D&) {}
    virtual void onTriggerExit3D(Collider3D&) {}

    /// A named message sent to the object (GameObject::sendMessage). Unknown names are ignored.
    virtual void onMessage(std::string_view /*name*/, const std::any& /*arg*/) {}

    // Frame routines owned by this component.
    RoutineHandle startRoutine(Routine r);
    void stopRoutine(const RoutineHandle& h) { h.stop(); }
    void stopAllRoutines();

    // Calls scheduled by name on game time. They keep running while the object is inactive and
    // end with the component.
    void invoke(std::string name, float delay, std::function<void()> fn);
    void invokeRepeating(std::string name, float delay, float period, std::function<void()> fn);
    void cancelInvoke(std::string_view name);
    void cancelInvoke();
    bool isInvoking(std::string_view name) const;

    // The 2D contact hooks, one bit each.
    static constexpr std::uint8_t kHearTriggerEnter2D = 1, kHearTriggerStay2D = 2,
                                  kHearTriggerExit2D = 4, kHearCollisionEnter2D = 8,
                                  kHearCollisionStay2D = 16, kHearCollisionExit2D = 32,
                                  kHearAllContacts2D = 63;
    /// False once the hook has shown itself empty (or the component never hears contacts).
    bool mayHear(std::uint8_t hook) const { return (deaf_ & hook) == 0; }

  protected:
    /// For components whose contact hooks are empty by design (the physics components): their
    /// objects never offer them a contact.
    void hearNoContacts2D() { deaf_ = kHearAllContacts2D; }

  private:
    void becameDeaf(std::uint8_t hook);
    friend class GameObject;
    friend class Engine;
    static constexpr std::uint8_t kIdleFixedUpdate = 1, kIdleUpdate = 2, kIdleLateUpdate = 4;
    GameObject* object_ = nullptr;
    Transform* transform_ = nullptr;  // the object's, kept here so that reaching it costs no call
    std::uint8_t idle_ = 0;
    std::uint8_t deaf_ = 0;  // contact hooks shown to be empty
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool enabledCalled_ = false;  // onEnable ran and onDisable has not yet
    std::vector<std::weak_ptr<RoutineState>> routines_;
};

}  // namespace lapida
