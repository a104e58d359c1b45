// What the game and the match service share of the NATS C client: a connection made with the
// project's settings and the key-value store the matches live in.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/service/match_service.h"

struct __natsConnection;
struct __kvStore;

namespace kb::online {

// The key-value bucket every match service keeps the matches in.
inline constexpr char kMatchBucket[] = "kelta-boskan-matches";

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

// The matches in JetStream key-value: the bucket is made when it is missing (matches expire
// two hours after their last change).
class KeyValueStore : public MatchStore {
  public:
    // Nothing when JetStream is not available on the server.
    static std::unique_ptr<KeyValueStore> open(__natsConnection* nc, std::string& error);
    ~KeyValueStore() override;

    std::optional<Entry> get(const std::string& key) override;
    std::uint64_t create(const std::string& key, const std::string& value) override;
    std::uint64_t update(const std::string& key, const std::string& value, std::uint64_t revision) override;
    void remove(const std::string& key) override;
    // Every key in the bucket now (for an operator's look at the rooms, and the tests).
    std::vector<std::string> keys();

  private:
    KeyValueStore() = default;
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

}  // namespace kb::online
