// For the browser test: the code of the room that waits for a friend, read from the match
// store as the services read it (their user, KELTA_BOSKAN_MATCH_PASSWORD, and their secret,
// KELTA_BOSKAN_MATCH_SECRET): no player can learn it otherwise.
//
//   online_room_code PORT SECONDS
//
// Prints the code and ends with 0, or ends with 1 when no such room came within SECONDS.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "online/protocol/nats_link.h"
#include "online/protocol/secure_box.h"
#include "online/protocol/subjects.h"
#include "online/service/match_service.h"
#include "online/service/nats_store.h"

int main(int argc, char** argv) {
    using namespace kb::online;
    const char* password = std::getenv("KELTA_BOSKAN_MATCH_PASSWORD");
    const char* secret = std::getenv("KELTA_BOSKAN_MATCH_SECRET");
    if (argc != 3 || password == nullptr || secret == nullptr) return 2;
    std::string error;
    Connection nc = connectTo(std::string("nats://match:") + password + "@127.0.0.1:" + argv[1], 5000, error,
                              ServiceConnection{std::string(kServiceInboxPrefix), false});
    std::unique_ptr<KeyValueStore> store = nc ? KeyValueStore::open(nc.get(), error) : nullptr;
    if (!store) {
        std::fprintf(stderr, "online_room_code: %s\n", error.c_str());
        return 1;
    }
    const SessionKey recordKey = keyFromSecret(secret, kRecordKeyPurpose);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    while (std::chrono::steady_clock::now() < end) {
        for (const std::string& key : store->keys()) {
            const auto entry = key.starts_with("m.") ? store->get(key) : std::nullopt;
            const auto text = entry ? openValue(recordKey, key, entry->value) : std::nullopt;
            const auto record = text ? decodeRecord(*text) : std::nullopt;
            if (record && !record->quick && record->phase == Phase::waiting) {
                std::printf("%s\n", record->room.c_str());
                return 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 1;
}
