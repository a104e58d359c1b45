// The press, the close request and the hit area, for every screen.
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

}  // namespace kb
