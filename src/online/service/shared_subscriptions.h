// The subscriptions of a connection whose messages the client's few shared threads hand on,
// counted until each has handed on its last one.
//
// The client frees a message through a thread of its own, and once the client is told to end
// (nats_CloseAndWait) that thread may end before the delivery threads have thrown away what
// they still hold for closed subscriptions; those messages are then never freed. So the
// client is ended only after every subscription has closed and its handler has returned.
#pragma once

#include <nats/nats.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace kb::online {

class SharedSubscriptions {
  public:
    SharedSubscriptions() = default;
    SharedSubscriptions(const SharedSubscriptions&) = delete;
    SharedSubscriptions& operator=(const SharedSubscriptions&) = delete;

    // As natsConnection_Subscribe, or natsConnection_QueueSubscribe when `queue` is given;
    // the subscription counts until it has closed and `handler` has returned for the last time.
    natsStatus subscribe(natsSubscription** sub, natsConnection* nc, const std::string& subject, natsMsgHandler handler,
                         void* closure, const std::string& queue = {});
    // Waits until every subscription made here has closed (unsubscribed, or its connection
    // closed) and its handler has returned; false after `ms`.
    bool waitAllClosed(int ms);

  private:
    static void onClosed(void* closure);

    std::mutex mutex_;
    std::condition_variable closed_;
    int open_ = 0;
};

// Ends the client's library, its threads included: first waits for `subscriptions` (whose
// connection must be closed by now), then for the library itself. False when either did not
// end within `ms` each.
bool endClient(SharedSubscriptions& subscriptions, int ms);

}  // namespace kb::online
