// What the game and the match service share of the NATS C client: a connection made with the
// project's settings.
#pragma once

#include <memory>
#include <string>

struct __natsConnection;

namespace kb::online {

struct ConnectionFree {
    void operator()(__natsConnection* nc) const;
};
using Connection = std::unique_ptr<__natsConnection, ConnectionFree>;

// How a service connects, beyond what a device needs.
struct ServiceConnection {
    // Its requests' answers (JetStream's among them) come on inboxes under this prefix,
    // which only the services' user may hear; empty: the client's own "_INBOX".
    std::string inboxPrefix;
    // The messages of all subscriptions are handed on by a few shared threads (a service
    // hears every match it holds on a subscription of its own), each subscription's by one
    // thread in order.
    bool sharedDelivery = false;
};

// Connects to `url` (a NATS URL, with user and password in it when the server wants them)
// within timeoutMs; it reconnects on its own while the program runs. Nothing when no server
// answers in time; `error` then says why.
Connection connectTo(const std::string& url, int timeoutMs, std::string& error, const ServiceConnection& how = {});

}  // namespace kb::online
