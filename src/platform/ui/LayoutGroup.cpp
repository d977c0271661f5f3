/*
 * Lays out child rectangles in two passes. The first collects the participating children with a
 * chosen size and flex weight per axis. Their total then optionally resizes the group, leftover
 * space is shared out, and the second pass writes each child's anchors, size and position. Index 0
 * means horizontal and 1 vertical throughout.
 */
#include "platform/ui/LayoutGroup.h"

#include <algorithm>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/ui/LayoutSize.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace lapida {
namespace {

struct Child {
    RectTransform* rt;
    Vec2 size;  // chosen size
    float flex[2];
};

// An explicit preference wins but never goes below the minimum: preferred 50 with minimum 80 gives
// 80. A minimum alone is returned as the size, before any Text is measured.
float preferred(RectTransform& rt, int axis) {
    if (auto* ls = rt.getComponent<LayoutSize>()) {
        float p = axis == 0 ? ls->preferredWidth : ls->preferredHeight;
        float m = axis == 0 ? ls->minWidth : ls->minHeight;
        if (p >= 0) return std::max(p, m);
        if (m >= 0) return m;
    }
    if (auto* t = rt.getComponent<Text>()) {
        Vec2 s = t->preferredSize();
        return axis == 0 ? s.x : s.y;
    }
    Vec2 s = rt.size();
    return axis == 0 ? s.x : s.y;
}

}  // namespace

void LayoutGroup::layout() {
    RectTransform* self = getComponent<RectTransform>();
    if (!self) return;
    const int main = axis == LayoutAxis::Horizontal ? 0 : 1;
    const bool control[2] = {childControlWidth, childControlHeight};
    const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};

    std::vector<Child> kids;
    for (GameObject* c : gameObject().children()) {
        if (!c->activeSelf()) continue;
        auto* rt = c->getComponent<RectTransform>();
        if (!rt) continue;
        auto* ls = c->getComponent<LayoutSize>();
        if (ls && ls->ignoreLayout) continue;
        Child k{rt, {}, {0, 0}};
        // Read before the anchors are rewritten below, so a stretched child on an uncontrolled
        // axis keeps the size it had.
        Vec2 cur = rt->size();
        k.size = {control[0] ? preferred(*rt, 0) : cur.x, control[1] ? preferred(*rt, 1) : cur.y};
        k.flex[0] = ls && ls->flexibleWidth > 0 ? ls->flexibleWidth : 0;
        k.flex[1] = ls && ls->flexibleHeight > 0 ? ls->flexibleHeight : 0;
        kids.push_back(k);
    }

    auto axisOf = [](Vec2 v, int a) { return a == 0 ? v.x : v.y; };
    float total = 0, cross = 0;
    for (auto& k : kids) {
        total += axisOf(k.size, main);
        cross = std::max(cross, axisOf(k.size, 1 - main));
    }
    // Gaps lie only between children: three children with spacing 10 add 20. The empty case is
    // tested first because size() - 1 would wrap around.
    total += spacing * static_cast<float>(kids.empty() ? 0 : kids.size() - 1);

    if (fitContent) {
        float w = padding.left + padding.right + (main == 0 ? total : cross);
        float h = padding.top + padding.bottom + (main == 1 ? total : cross);
        // Only a pinned axis is resized, since with stretched anchors sizeDelta is an addition to
        // the anchor span and not the size.
        if (self->anchorMin.x == self->anchorMax.x) self->sizeDelta.x = w;
        if (self->anchorMin.y == self->anchorMax.y) self->sizeDelta.y = h;
    }
    // Must be read after the fitContent step, so that the new size is the one shared out.
    const Vec2 own = self->size();
    const float inner[2] = {own.x - padding.left - padding.right,
                            own.y - padding.top - padding.bottom};

    // Leftover space along the row: to flexible children, else (forced) shared by all.
    float extraSpacing = 0;
    float left = inner[main] - total;
    if (left > 0 && !kids.empty()) {
        float flexSum = 0;
        for (auto& k : kids) flexSum += k.flex[main];
        // Shares follow the weights: 60 left over with weights 1 and 2 adds 20 and 40. This needs
        // only control of the axis, not forced expansion.
        if (flexSum > 0 && control[main]) {
            for (auto& k : kids) (main == 0 ? k.size.x : k.size.y) += left * k.flex[main] / flexSum;
            left = 0;
        } else if (expand[main]) {
            // Controlled children grow equally. Uncontrolled ones keep their size and the share
            // becomes space around them.
            if (control[main])
                for (auto& k : kids)
                    (main == 0 ? k.size.x : k.size.y) += left / static_cast<float>(kids.size());
            else
                extraSpacing = left / static_cast<float>(kids.size());
            left = 0;
        }
    }
    for (auto& k : kids)
        if (control[1 - main] && (expand[1 - main] || k.flex[1 - main] > 0))
            (main == 0 ? k.size.y : k.size.x) = inner[1 - main];

    const int ha = horizontalPart(childAlignment), va = verticalPart(childAlignment);
    const float alignMain = main == 0 ? ha / 2.0f : va / 2.0f;
    // Overflow makes left negative, and the clamp then starts the row at the padding edge. With
    // two uncontrolled children and 40 left over, extraSpacing is 20: 10 before the first, 20 more
    // between them, 10 after the last.
    float cursor = std::max(0.0f, left) * alignMain + extraSpacing / 2;
    for (auto& k : kids) {
        const float along = axisOf(k.size, main), across = axisOf(k.size, 1 - main);
        const float freeCross = inner[1 - main] - across;
        const float alignCross = main == 0 ? va / 2.0f : ha / 2.0f;
        // Offsets from the inner top-left corner, x right, y down.
        float x = main == 0 ? cursor : freeCross * alignCross;
        float y = main == 1 ? cursor : freeCross * alignCross;
        RectTransform& rt = *k.rt;
        rt.anchorMin = rt.anchorMax = {0, 1};
        rt.sizeDelta = k.size;
        // Turns a top-left offset into a pivot position. With padding 5, offset 0, size 40 x 20
        // and a centred pivot, this gives (25, -15); y is negative because canvas y points up.
        rt.anchoredPosition = {padding.left + x + k.size.x * rt.pivot.x,
                               -(padding.top + y + k.size.y * (1 - rt.pivot.y))};
        cursor += along + spacing + extraSpacing;
    }
}

}  // namespace lapida
