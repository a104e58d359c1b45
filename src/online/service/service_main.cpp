// kelta-boskan-match: the match service. Deals from the roster of a game folder, decides
// every round, and keeps each match in JetStream key-value so that any of several services
// can carry it on.
//
//   kelta-boskan-match [--server URL] [--game-folder DIR] [--threads N] [--most-matches M]
//                      [--rooms-per-second R]
//
// N threads (default 16) take the messages, each match's on one thread in order, so that the
// key-value writes of different matches are in flight together. Past M matches held (default
// 20000), or R new rooms a second (default 500), a new room is refused and the device says
// "Server Busy!".
// URL defaults to KELTA_BOSKAN_SERVER, else nats://127.0.0.1:4222; the user and password of
// the service's own NATS user come from KELTA_BOSKAN_MATCH_USER and
// KELTA_BOSKAN_MATCH_PASSWORD, never from the command line. KELTA_BOSKAN_MATCH_SECRET, the
// same for every service sharing the matches and known to nobody else, seals what the store
// keeps. Ends on SIGTERM or SIGINT.
#include <nats/nats.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "match/match_state.h"
#include "online/protocol/nats_link.h"
#include "online/protocol/secure_box.h"
#include "online/protocol/subjects.h"
#include "online/service/match_service.h"
#include "online/service/match_workers.h"
#include "online/service/nats_store.h"
#include "online/service/shared_subscriptions.h"
#include "platform/platform.h"
#include "roster/roster.h"
#include "roster/settings.h"

namespace {

using namespace kb::online;

constexpr int kConnectTimeoutMs = 5000;
constexpr int kSweepEveryMs = 250;
constexpr int kCloseWithinMs = 2000;
constexpr int kDefaultThreads = 16;
constexpr int kMostThreads = 256;
constexpr int kDeliveryThreads = 2;
// A secret shorter than this is too easy to guess.
constexpr std::size_t kShortestSecret = 16;

std::atomic<bool> stopAsked{false};

void askToStop(int) {
    stopAsked = true;
}

std::int64_t wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The client's delivery thread only hands each message on to the thread of its match.
void onMessage(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    MatchWorkers& workers = *static_cast<MatchWorkers*>(closure);
    const char* replyTo = natsMsg_GetReply(msg);
    // Answers go only to a device's inbox, never to a subject of the service's own.
    const bool answerable =
        replyTo != nullptr && std::strncmp(replyTo, kDeviceInboxPrefix.data(), kDeviceInboxPrefix.size()) == 0;
    workers.post(natsMsg_GetSubject(msg),
                 std::string(natsMsg_GetData(msg), static_cast<std::size_t>(natsMsg_GetDataLength(msg))),
                 answerable ? replyTo : "");
    natsMsg_Destroy(msg);
}

std::string credentialsIn(std::string url) {
    const char* user = std::getenv("KELTA_BOSKAN_MATCH_USER");
    const char* password = std::getenv("KELTA_BOSKAN_MATCH_PASSWORD");
    if (user == nullptr || password == nullptr || url.find('@') != std::string::npos) return url;
    const std::size_t scheme = url.find("://");
    const std::size_t at = scheme == std::string::npos ? 0 : scheme + 3;
    return url.insert(at, std::string(user) + ":" + password + "@");
}

// The subscriptions of the matches this service holds, one each, by token.
class MatchSubscriptions {
  public:
    MatchSubscriptions(natsConnection* nc, SharedSubscriptions& shared, MatchWorkers*& workers)
        : nc_(nc), shared_(shared), workers_(workers) {}
    ~MatchSubscriptions() { stop(); }
    void hold(const std::string& token) {
        std::lock_guard lock(mutex_);
        if (subs_.contains(token)) return;
        natsSubscription* sub = nullptr;
        if (shared_.subscribe(&sub, nc_, matchSubject(token), onMessage, workers_) == NATS_OK) {
            subs_[token] = sub;
        }
    }
    void drop(const std::string& token) {
        std::lock_guard lock(mutex_);
        const auto found = subs_.find(token);
        if (found == subs_.end()) return;
        natsSubscription_Unsubscribe(found->second);
        natsSubscription_Destroy(found->second);
        subs_.erase(found);
    }
    // Called once nothing can hold or drop a match any more.
    void stop() {
        std::lock_guard lock(mutex_);
        for (auto& [token, sub] : subs_) natsSubscription_Destroy(sub);
        subs_.clear();
    }

  private:
    natsConnection* nc_;
    SharedSubscriptions& shared_;
    MatchWorkers*& workers_;
    std::mutex mutex_;
    std::map<std::string, natsSubscription*> subs_;
};

int usage() {
    std::fprintf(stderr,
                 "usage: kelta-boskan-match [--server URL] [--game-folder DIR] [--threads N] [--most-matches M] "
                 "[--rooms-per-second R]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* fromEnvironment = std::getenv("KELTA_BOSKAN_SERVER");
    std::string url = fromEnvironment != nullptr ? fromEnvironment : "nats://127.0.0.1:4222";
    std::string folder = KB_SHIPPED_GAME_DIR;
    int threads = kDefaultThreads;
    ServiceSetup setup;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--server") {
            url = argv[++i];
        } else if (arg == "--game-folder") {
            folder = argv[++i];
        } else if (arg == "--threads") {
            threads = std::atoi(argv[++i]);
            if (threads < 1 || threads > kMostThreads) return usage();
        } else if (arg == "--most-matches") {
            const long most = std::atol(argv[++i]);
            if (most < 1) return usage();
            setup.mostMatches = static_cast<std::size_t>(most);
        } else if (arg == "--rooms-per-second") {
            setup.newRoomsPerSecond = std::atof(argv[++i]);
            if (!(setup.newRoomsPerSecond >= 1)) return usage();
        } else {
            return usage();
        }
    }
    // The roster is read from the game folder as the game reads it: relative paths.
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "kelta-boskan-match: no game folder at %s\n", folder.c_str());
        return 1;
    }
    kb::readSettings();
    kb::readRoster();

    const char* secret = std::getenv("KELTA_BOSKAN_MATCH_SECRET");
    if (secret == nullptr || std::strlen(secret) < kShortestSecret) {
        std::fprintf(stderr,
                     "kelta-boskan-match: KELTA_BOSKAN_MATCH_SECRET must hold the services' secret (%zu characters "
                     "or more)\n",
                     kShortestSecret);
        return 1;
    }
    const SessionKey recordKey = keyFromSecret(secret, kRecordKeyPurpose);

    std::signal(SIGTERM, askToStop);
    std::signal(SIGINT, askToStop);

    // The client spins on a busy lock before it sleeps by default; with many threads sharing
    // the connection on few cores that spinning only takes the time the lock's holder needs.
    nats_Open(0);
    nats_SetMessageDeliveryPoolSize(kDeliveryThreads);
    std::string error;
    Connection nc = connectTo(credentialsIn(url), kConnectTimeoutMs, error,
                              ServiceConnection{std::string(kServiceInboxPrefix), true});
    if (!nc) {
        std::fprintf(stderr, "kelta-boskan-match: server not reachable at %s: %s\n", url.c_str(), error.c_str());
        return 1;
    }
    std::unique_ptr<KeyValueStore> store = KeyValueStore::open(nc.get(), error);
    if (!store) {
        std::fprintf(stderr, "kelta-boskan-match: no JetStream key-value store: %s\n", error.c_str());
        return 1;
    }
    natsConnection* raw = nc.get();
    MatchWorkers* workersFor = nullptr;
    SharedSubscriptions shared;
    MatchSubscriptions heard(raw, shared, workersFor);
    setup.recordKey = recordKey;
    setup.hold = [&heard](const std::string& token) { heard.hold(token); };
    setup.drop = [&heard](const std::string& token) { heard.drop(token); };
    const auto publish = [raw](const std::string& subject, const std::string& body) {
        natsConnection_Publish(raw, subject.c_str(), body.data(), static_cast<int>(body.size()));
    };
    MatchService matches(*store, publish, wallClockMs, std::move(setup));
    MatchWorkers workers(matches, static_cast<std::size_t>(threads), publish);
    workersFor = &workers;
    natsSubscription* sub = nullptr;
    natsSubscription* own = nullptr;
    const bool subscribed =
        shared.subscribe(&sub, raw, "kb.join.*", onMessage, &workers, std::string(kServiceQueue)) == NATS_OK &&
        shared.subscribe(&own, raw, serviceSubject(matches.serviceId()), onMessage, &workers) == NATS_OK &&
        natsConnection_Flush(raw) == NATS_OK;
    if (subscribed) {
        std::printf("kelta-boskan-match: serving %d wrestlers from %s on %s with %d threads\n", kb::settings.rosterSize,
                    folder.c_str(), url.c_str(), threads);
        std::fflush(stdout);
    } else {
        // Ends as a stopped service does: what was subscribed is closed and handed on first.
        std::fprintf(stderr, "kelta-boskan-match: cannot subscribe to its subjects\n");
        stopAsked = true;
    }

    while (!stopAsked) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSweepEveryMs));
        // Without the server no match can be written; a sweep would only wait on the store.
        if (natsConnection_Status(raw) == NATS_CONN_STATUS_CONNECTED) matches.sweep();
    }
    natsSubscription_Unsubscribe(sub);
    natsSubscription_Unsubscribe(own);
    // A write in flight ends at once with the connection closed; what still waits is dropped.
    natsConnection_Close(raw);
    workers.stop();
    heard.stop();
    natsSubscription_Destroy(sub);
    natsSubscription_Destroy(own);
    store.reset();
    nc.reset();
    // Every thread of the client ends before the matches it may be handing a message to go,
    // and with them what OpenSSL keeps for each thread; first every subscription hands on or
    // throws away the last of its messages.
    if (!endClient(shared, kCloseWithinMs))
        std::fprintf(stderr, "kelta-boskan-match: the NATS client did not end within %d ms\n", kCloseWithinMs);
    if (!subscribed) return 1;
    std::printf("kelta-boskan-match: %lld rounds, %lld messages refused\n",
                static_cast<long long>(matches.roundsPlayed()), static_cast<long long>(matches.refusedTotal()));
    std::printf("  dropped waiting: %lld\n", static_cast<long long>(workers.dropped()));
    std::printf("  dropped too long: %lld\n", static_cast<long long>(workers.tooLong()));
    std::printf("  new rooms refused, busy: %lld\n", static_cast<long long>(matches.busyRefusals()));
    std::printf("  given up to another service: %lld\n", static_cast<long long>(matches.givenUp()));
    const char* reasons[] = {"malformed", "version", "unknown room", "bad seal", "replayed", "not allowed"};
    for (std::size_t i = 0; i < std::size(reasons); ++i) {
        std::printf("  %s: %lld\n", reasons[i], static_cast<long long>(matches.refused(static_cast<Refusal>(i))));
    }
    return 0;
}
