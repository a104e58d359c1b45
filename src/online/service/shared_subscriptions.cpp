/*
 * Counts open subscriptions so that the client library can be ended after the last handler call.
 * subscribe adds one, the client's completion callback takes one away and wakes the waiter, and
 * endClient waits for zero before closing the library.
 */
#include "online/service/shared_subscriptions.h"

#include <chrono>

namespace kb::online {

natsStatus SharedSubscriptions::subscribe(natsSubscription** sub, natsConnection* nc, const std::string& subject,
                                          natsMsgHandler handler, void* closure, const std::string& queue) {
    const natsStatus s = queue.empty()
                             ? natsConnection_Subscribe(sub, nc, subject.c_str(), handler, closure)
                             : natsConnection_QueueSubscribe(sub, nc, subject.c_str(), queue.c_str(), handler, closure);
    if (s != NATS_OK) return s;
    // Held until the count has gone up: a completion callback arriving at once on another thread
    // waits here, so it cannot lower the count first.
    std::lock_guard lock(mutex_);
    // A subscription closed already (its connection closed meanwhile) takes no callback: it
    // was never counted, and has nothing left to hand on.
    if (natsSubscription_SetOnCompleteCB(*sub, onClosed, this) == NATS_OK) ++open_;
    return s;
}

void SharedSubscriptions::onClosed(void* closure) {
    auto& self = *static_cast<SharedSubscriptions*>(closure);
    std::lock_guard lock(self.mutex_);
    --self.open_;
    self.closed_.notify_all();
}

bool SharedSubscriptions::waitAllClosed(int ms) {
    std::unique_lock lock(mutex_);
    return closed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return open_ == 0; });
}

bool endClient(SharedSubscriptions& subscriptions, int ms) {
    // A timeout here does not skip closing the library, so the call can take twice `ms`.
    const bool delivered = subscriptions.waitAllClosed(ms);
    return nats_CloseAndWait(ms) == NATS_OK && delivered;
}

}  // namespace kb::online
