// The matches in JetStream key-value, as every match service keeps them.
#include "online/service/nats_store.h"

#include <nats/nats.h>

namespace kb::online {

namespace {

// In nanoseconds, as the client passes it to the server unchanged.
constexpr std::int64_t kMatchLifetimeNs = 2LL * 60 * 60 * 1000 * 1000 * 1000;
// 1,048,576 bytes. The server refuses a longer value, so create and update then return 0.
constexpr std::int32_t kLargestRecord = 1 << 20;
// The whole store, at most: room for the services' matches at their cap many times over,
// and a bound whatever happens.
constexpr std::int64_t kLargestStore = std::int64_t{512} << 20;

std::string lastError(natsStatus status) {
    return natsStatus_GetText(status);
}

}  // namespace

// Owns the two client handles but not the connection under them. Both start null, which the
// destroy calls accept, so open may give up at any step. The store goes before the context it was
// made from.
struct KeyValueStore::Handles {
    jsCtx* js = nullptr;
    kvStore* kv = nullptr;
    ~Handles() {
        kvStore_Destroy(kv);
        jsCtx_Destroy(js);
    }
};

std::unique_ptr<KeyValueStore> KeyValueStore::open(natsConnection* nc, std::string& error) {
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->handles_ = std::make_unique<Handles>();
    natsStatus s = natsConnection_JetStream(&store->handles_->js, nc, nullptr);
    if (s == NATS_OK) s = js_KeyValue(&store->handles_->kv, store->handles_->js, kMatchBucket);
    // Only a missing bucket is made here; any other failure falls through to the error below. A
    // bucket found by the lookup keeps the limits it has, whatever the constants above say.
    if (s == NATS_NOT_FOUND) {
        kvConfig config;
        kvConfig_Init(&config);
        config.Bucket = kMatchBucket;
        config.History = 1;
        config.TTL = kMatchLifetimeNs;
        config.MaxValueSize = kLargestRecord;
        config.MaxBytes = kLargestStore;
        s = js_CreateKeyValue(&store->handles_->kv, store->handles_->js, &config);
        if (s != NATS_OK) {
            // Taken before the second lookup, which can replace the client's last error. If that
            // lookup fails too, the caller still reads why the creation failed.
            error = std::string(lastError(s)) + ": " + nats_GetLastError(nullptr);
            // Another service made it at the same moment.
            s = js_KeyValue(&store->handles_->kv, store->handles_->js, kMatchBucket);
            if (s == NATS_OK) error.clear();
        }
    }
    if (s != NATS_OK) {
        if (error.empty()) error = lastError(s);
        return nullptr;
    }
    return store;
}

KeyValueStore::~KeyValueStore() = default;

// A missing key and a failed request both come back as nothing.
std::optional<MatchStore::Entry> KeyValueStore::get(const std::string& key) {
    kvEntry* e = nullptr;
    if (kvStore_Get(&e, handles_->kv, key.c_str()) != NATS_OK) return std::nullopt;
    Entry entry;
    const char* data = static_cast<const char*>(kvEntry_Value(e));
    // The length is passed, so zero bytes inside a value survive. The copy must be made before the
    // entry is destroyed, as the entry owns the data.
    entry.value.assign(data == nullptr ? "" : data, static_cast<std::size_t>(kvEntry_ValueLen(e)));
    entry.revision = kvEntry_Revision(e);
    kvEntry_Destroy(e);
    return entry;
}

// Succeeds only while the key has no live value. 0 can stand for failure because the server
// numbers revisions from 1.
std::uint64_t KeyValueStore::create(const std::string& key, const std::string& value) {
    std::uint64_t revision = 0;
    if (kvStore_Create(&revision, handles_->kv, key.c_str(), value.data(), static_cast<int>(value.size())) != NATS_OK) {
        return 0;
    }
    return revision;
}

// Writes only if the key is still at `revision`. When two services both read revision 7, the first
// update gets a higher number and the second, still naming 7, gets 0 and changes nothing.
std::uint64_t KeyValueStore::update(const std::string& key, const std::string& value, std::uint64_t revision) {
    std::uint64_t next = 0;
    if (kvStore_Update(&next, handles_->kv, key.c_str(), value.data(), static_cast<int>(value.size()), revision) !=
        NATS_OK) {
        return 0;
    }
    return next;
}

void KeyValueStore::remove(const std::string& key) {
    kvStore_Delete(handles_->kv, key.c_str());
}

}  // namespace kb::online

namespace kb::online {

// An empty list can also mean that the request failed.
std::vector<std::string> KeyValueStore::keys() {
    std::vector<std::string> out;
    kvKeysList list{};
    if (kvStore_Keys(&list, handles_->kv, nullptr) != NATS_OK) return out;
    for (int i = 0; i < list.Count; ++i) out.emplace_back(list.Keys[i]);
    kvKeysList_Destroy(&list);
    return out;
}

}  // namespace kb::online
