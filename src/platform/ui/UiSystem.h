#pragma once
// The interface service: routes pointer presses to the top-most control, runs the layout groups,
// and draws every canvas over the world (a renderer layer at order 100).
//
// It takes the InputSystem's pointer events (constructed after it, it installs itself as the
// sink), so a press that lands on a control is marked as taken by the interface and never
// reaches the sticks or world input beneath it. Without a renderer it still routes pointers,
// which is how tests drive the interface.
#include <map>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/input/Input.h"
#include "platform/render/RenderLayer.h"
#include "platform/ui/FocusNavigation.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"

namespace lapida {

class Canvas;
class LayoutGroup;

class UiSystem : public EngineSystem, public RenderLayer {
  public:
    explicit UiSystem(Engine& engine);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    static UiSystem* current();

    struct Hit {
        GameObject* object = nullptr;  ///< the raycast target hit (nullptr: nothing)
        Component* handlerComponent = nullptr;
        PointerHandler* handler = nullptr;  ///< who would get a press there (may be null)
    };
    /// The top-most interface object at a canvas point.
    Hit raycast(Vec2 canvasPoint);
    bool isOverUi(Vec2 canvasPoint) { return raycast(canvasPoint).object != nullptr; }

    /// A pointer change; returns true when a press was taken by the interface.
    bool handlePointer(const PointerEvent& e);
    /// Runs every layout group now.
    void layoutNow();
    /// Keyboard and gamepad focus in menus.
    FocusNavigator& focus() { return focus_; }

    void frameStart() override;
    void sceneUnloading() override;
    void drawLayer(Painter& painter) override;

  private:
    struct Node {
        GameObject* object;
        UiRect rect;
        UiXform xform;
        UiRect clip;
        bool clipped;
        int depth;
    };
    struct Pointer {
        Ref<Component> component;
        PointerHandler* handler = nullptr;
        Vec2 pressPosition;
    };
    void collect(std::vector<Node>& out);
    void visit(GameObject* o, const UiRect& parentRect, const UiXform& parentXform,
               const UiRect& clip, bool clipped, int depth, std::vector<Node>& out);
    static bool isTarget(GameObject* o);
    static std::pair<Component*, PointerHandler*> handlerFor(GameObject* o);

    Engine& engine_;
    std::map<int, Pointer> pointers_;
    Ref<Component> hover_;
    PointerHandler* hoverHandler_ = nullptr;
    struct Group {
        int depth, seq;
        LayoutGroup* group;
    };
    // Kept between frames so drawing and layout allocate nothing.
    std::vector<Node> nodes_, layoutNodes_;
    std::vector<Group> groups_;
    std::vector<Canvas*> roots_;
    FocusNavigator focus_;
};

}  // namespace lapida
