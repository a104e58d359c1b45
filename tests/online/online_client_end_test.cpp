// The end of the NATS client in a program whose subscriptions share the client's delivery
// threads, as the match service's do: nothing is left undelivered or unfreed, however long the
// last handler takes. The process itself ends the client, so the case is a program of its
// own; the leak check at its exit (the sanitizer build, which the test command makes) is part
// of the test: without it, the case checks only that every subscription ends in time.
#include <gtest/gtest.h>
#include <nats/nats.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "nats_processes.h"
#include "online/protocol/nats_link.h"
#include "online/protocol/room_code.h"
#include "online/protocol/subjects.h"
#include "online/service/shared_subscriptions.h"

namespace kb::online {
namespace {

using OnlineClientEnd = NatsProcesses;

// The first message keeps the delivery thread busy while the rest wait behind it.
void onSlowMessage(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    auto& seen = *static_cast<std::atomic<int>*>(closure);
    if (seen++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(400));
    natsMsg_Destroy(msg);
}

TEST_F(OnlineClientEnd, TheClientEndsOnlyOnceEveryHandlerHasReturned) {
    const int port = basePort_;
    startServer("nats", port);
    ASSERT_EQ(nats_Open(0), NATS_OK);
    ASSERT_EQ(nats_SetMessageDeliveryPoolSize(2), NATS_OK);
    Connection service = serviceConnection(port, true);
    ASSERT_TRUE(service);
    std::string error;
    Connection player = connectTo(playerUrl(port), 5000, error);
    ASSERT_TRUE(player) << error;

    SharedSubscriptions subscriptions;
    std::atomic<int> seen{0};
    natsSubscription* sub = nullptr;
    const std::string subject = matchSubject(newToken());
    ASSERT_EQ(subscriptions.subscribe(&sub, service.get(), subject, onSlowMessage, &seen), NATS_OK);
    ASSERT_EQ(natsConnection_Flush(service.get()), NATS_OK);
    for (int i = 0; i < 50; ++i) natsConnection_PublishString(player.get(), subject.c_str(), "a message");
    ASSERT_EQ(natsConnection_Flush(player.get()), NATS_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(seen.load(), 1) << "the first message is in its handler, the others wait";

    // The service's order: the connection closed, the subscriptions destroyed, the client ended.
    natsConnection_Close(service.get());
    natsSubscription_Destroy(sub);
    player.reset();
    service.reset();
    // The client's own threads have all ended by now; a message they had not freed is a leak.
    EXPECT_TRUE(endClient(subscriptions, 2000));
}

}  // namespace
}  // namespace kb::online
