// The press, the close request, the hit area and the finger's target, for every screen.
#include "ui/press.h"

#include "platform/platform.h"

namespace kb {

bool leftButtonAlone() {
    return mouse.mouseButtons == kLeftButtonAlone;
}

bool isCloseRequest(const std::string& key) {
    return key == closeKey;
}

bool closeAsked() {
    return isCloseRequest(readKey());
}

bool HitArea::holdsPointer() const {
    return holds(mouse.mouseX, mouse.mouseY);
}

bool clickedOn(const HitArea& area) {
    return leftButtonAlone() && area.holdsPointer();
}

bool fingerOn(const TouchArea& area) {
    return pointerIsFinger() && fingerTouching() && area.holds(mouse.mouseX, mouse.mouseY) &&
           area.holds(fingerDownX(), fingerDownY());
}

bool pointedAt(const HitArea& area, const TouchArea& touch) {
    return pointerIsFinger() ? fingerOn(touch) : area.holdsPointer();
}

}  // namespace kb
