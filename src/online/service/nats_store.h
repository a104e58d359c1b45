// The store every match service keeps the matches in: JetStream key-value on the NATS server.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/service/match_service.h"

struct __natsConnection;

namespace kb::online {

// The key-value bucket every match service keeps the matches in.
inline constexpr char kMatchBucket[] = "kelta-boskan-matches";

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
