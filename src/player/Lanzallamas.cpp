/*
 * Replays the flame's state on every enable, if the animator has it.
 */
#include "player/Lanzallamas.h"

#include "platform/render/Animator.h"

namespace lapida {

void Lanzallamas::onEnable() {
    if (anim && anim->hasState(estado)) anim->play(estado);
}

}  // namespace lapida
