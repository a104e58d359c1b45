// The one rule of a finger on a target.
#include "ui/touch.h"

#include "platform/platform.h"

namespace kb {

bool fingerOn(const TouchArea& area) {
    return pointerIsFinger() && fingerTouching() && area.holds(mouse.mouseX, mouse.mouseY) &&
           area.holds(fingerDownX(), fingerDownY());
}

}  // namespace kb
