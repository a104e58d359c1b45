// The connection of the NATS C client, as the game and the match service make it.
#include "online/protocol/nats_link.h"

#include <nats/nats.h>

namespace kb::online {

namespace {

constexpr std::int64_t kReconnectWaitMs = 500;

std::string lastError(natsStatus status) {
    return natsStatus_GetText(status);
}

}  // namespace

void ConnectionFree::operator()(natsConnection* nc) const {
    natsConnection_Close(nc);
    natsConnection_Destroy(nc);
}

Connection connectTo(const std::string& url, int timeoutMs, std::string& error, const ServiceConnection& how) {
    natsOptions* opts = nullptr;
    natsStatus s = natsOptions_Create(&opts);
    if (s == NATS_OK) s = natsOptions_SetURL(opts, url.c_str());
    if (s == NATS_OK) s = natsOptions_SetTimeout(opts, timeoutMs);
    // Once connected, keep trying for ever: a device back within the silence limit carries on.
    if (s == NATS_OK) s = natsOptions_SetMaxReconnect(opts, -1);
    if (s == NATS_OK) s = natsOptions_SetReconnectWait(opts, kReconnectWaitMs);
    if (s == NATS_OK && !how.inboxPrefix.empty()) s = natsOptions_SetCustomInboxPrefix(opts, how.inboxPrefix.c_str());
    if (s == NATS_OK && how.sharedDelivery) s = natsOptions_UseGlobalMessageDelivery(opts, true);
    natsConnection* nc = nullptr;
    if (s == NATS_OK) s = natsConnection_Connect(&nc, opts);
    natsOptions_Destroy(opts);
    if (s != NATS_OK) {
        error = lastError(s);
        return nullptr;
    }
    return Connection(nc);
}

}  // namespace kb::online
