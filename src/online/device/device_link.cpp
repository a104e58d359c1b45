// What a device's link does alike on every transport: the views that came, opened and kept.
#include "online/device/device_link.h"

namespace kb::online {

void DeviceLink::consider(std::string_view body, std::optional<View>& newest) {
    std::optional<View> view = openView(body, key_, room_, player_);
    if (!view) {
        ++refusedViews_;
        return;
    }
    if (view->seq > newestTaken_ && (!newest || view->seq > newest->seq)) newest = std::move(view);
}

void DeviceLink::take(const std::optional<View>& newest) {
    if (!newest) return;
    newestTaken_ = newest->seq;
    newestSeen_ = newest->seq;
    // The service lets a match go once it has ended: nothing hears it any more, and nothing
    // needs to.
    if (newest->phase != Phase::waiting && newest->phase != Phase::playing) finished_ = true;
}

}  // namespace kb::online
