// Many simulated devices playing online matches at once through a real server and match
// service, for the figures of docs/performance.md (scripts/measure-online.sh runs it).
//
//   online_load URL MATCHES SECONDS [STARTS_PER_SECOND]
//
// Every match is hosted and joined as the game does it (a hello, then the join sealed to the
// service that answered), by a thread of its own at a steady rate (default 200 matches a
// second), and is alive from that moment: each device beats every three seconds from its
// join, and the chooser picks a statistic every two seconds (a player's pace with a short
// pause after each turn), while the other matches are still being started. A match that
// ends is started again. Measured once every match has started, for SECONDS: the time from
// a choice being sent to the view with its outcome reaching the other device (what that
// device draws in its next frame), choices that got no answer within 5 s, and the bytes a
// round costs on the wire. Prints one "key value" line per figure.
#include <nats/nats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/protocol/device_messages.h"
#include "online/protocol/nats_link.h"
#include "online/protocol/secure_box.h"
#include "online/protocol/subjects.h"
#include "online/protocol/wire.h"

namespace {

using namespace kb::online;
using Clock = std::chrono::steady_clock;

// Plays both devices of every match from the main thread, while the NATS callback only stamps and
// queues what arrives. The main loop drains that queue, opens each sealed view with the key of the
// device it was sent to, and decides from the newest views which device chooses next. One choice
// per match is in flight at a time; it ends when the opponent's view shows a later round, and that
// gap is one latency. The inbox number links the two sides: it is made from match and player, and
// split into both again on arrival.
constexpr double kChoiceEverySeconds = 2.0;
constexpr double kBeatEverySeconds = 3.0;

struct SimDevice {
    KeyPair keys;
    std::string inbox;
    std::string room;
    std::string token;
    kb::Player player = kb::Player::none;
    SessionKey key;
    // Raised before each message is sealed, so the first one a device sends carries 1.
    std::int64_t seq = 0;
    std::optional<View> view;
    double nextBeat = 0;
};

struct SimMatch {
    std::unique_ptr<SimDevice> devices[3];
    bool live = false;     // joined, and its messages go out
    bool restart = false;  // ended: the starting thread starts it again
    double nextChoice = 0;
    std::int64_t pendingRound = -1;
    Clock::time_point sentAt;
};

// The time is taken in the callback, so the wait in the queue and the decoding do not count
// towards the latency.
struct Arrival {
    int device;
    std::string body;
    Clock::time_point at;
};

std::mutex arrivedMutex;
std::mutex sendMutex;
std::deque<Arrival> arrived;
std::int64_t bytesIn = 0;

void onView(natsConnection*, natsSubscription*, natsMsg* msg, void*) {
    const std::string subject = natsMsg_GetSubject(msg);
    // _INBOX.kbload<n>.view
    const int device = std::atoi(subject.c_str() + std::string("_INBOX.kbload").size());
    std::lock_guard lock(arrivedMutex);
    bytesIn += natsMsg_GetDataLength(msg);
    // The body is copied because the message is destroyed at the end of the callback. The device
    // number comes from atoi, which stops at the dot: _INBOX.kbload7.view gives 7.
    arrived.push_back({device, std::string(natsMsg_GetData(msg), static_cast<std::size_t>(natsMsg_GetDataLength(msg))),
                       Clock::now()});
    natsMsg_Destroy(msg);
}

double seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::int64_t bytesOut = 0;
std::size_t choiceBytes = 0;

std::optional<std::string> ask(natsConnection* nc, const std::string& subject, const std::string& body) {
    natsMsg* reply = nullptr;
    if (natsConnection_Request(&reply, nc, subject.c_str(), body.data(), static_cast<int>(body.size()), 5000) !=
        NATS_OK) {
        return std::nullopt;
    }
    std::string text(natsMsg_GetData(reply), static_cast<std::size_t>(natsMsg_GetDataLength(reply)));
    natsMsg_Destroy(reply);
    return text;
}

// Joins as the game does: a hello, then the join sealed to the service that answered.
bool joinAs(natsConnection* nc, SimDevice& d, const std::string& kind, const std::string& code) {
    const auto helloText = ask(nc, std::string(kHelloSubject), helloRequest());
    const Hello hello = helloText ? readHello(*helloText) : Hello{};
    if (hello.result != JoinResult::joined) return false;
    const auto body = joinRequest(d.keys, hello.servicePub, kind, code, d.inbox);
    const auto text = body ? ask(nc, hello.to, *body) : std::nullopt;
    const JoinReply answer = text ? readJoinReply(*text, d.keys, hello.servicePub) : JoinReply{};
    if (answer.result != JoinResult::joined) return false;
    d.room = answer.room;
    d.token = answer.token;
    d.player = answer.player;
    d.key = answer.key;
    return true;
}

void send(natsConnection* nc, SimDevice& d, const std::string& act,
          std::initializer_list<std::pair<const char*, std::int64_t>> numbers) {
    const std::string body = sealedAct(d.key, d.room, d.player, ++d.seq, act, numbers);
    const std::string subject = matchSubject(d.token);
    {
        std::lock_guard lock(sendMutex);
        bytesOut += static_cast<std::int64_t>(body.size());
        if (act == "choose") choiceBytes = body.size();
    }
    natsConnection_Publish(nc, subject.c_str(), body.data(), static_cast<int>(body.size()));
}

// A match hosted and joined, live from now on (seconds since t0): its first choice and
// both devices' first beats are due one interval later.
bool startMatch(natsConnection* nc, SimMatch& m, int index, Clock::time_point t0) {
    for (int p = 1; p <= 2; ++p) {
        m.devices[p] = std::make_unique<SimDevice>();
        m.devices[p]->inbox = "_INBOX.kbload" + std::to_string(2 * index + p - 1);
    }
    if (!joinAs(nc, *m.devices[1], "host", {}) || !joinAs(nc, *m.devices[2], "join", m.devices[1]->room)) return false;
    const double now = seconds(t0);
    m.live = true;
    m.nextChoice = now + kChoiceEverySeconds;
    for (int p = 1; p <= 2; ++p) m.devices[p]->nextBeat = now + kBeatEverySeconds;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: online_load URL MATCHES SECONDS [STARTS_PER_SECOND]\n");
        return 2;
    }
    const int matchCount = std::atoi(argv[2]);
    const double runSeconds = std::atof(argv[3]);
    const double startsPerSecond = argc == 5 ? std::atof(argv[4]) : 200.0;
    std::string error;
    Connection nc = connectTo(argv[1], 5000, error);
    if (!nc) {
        std::fprintf(stderr, "online_load: %s\n", error.c_str());
        return 1;
    }
    natsSubscription* sub = nullptr;
    natsConnection_Subscribe(&sub, nc.get(), "_INBOX.*.view", onView, nullptr);
    natsSubscription_SetPendingLimits(sub, -1, -1);
    natsConnection_Flush(nc.get());

    std::vector<SimMatch> matches(static_cast<std::size_t>(matchCount));
    std::mutex matchesMutex;  // `live`, `restart` and a match's devices while it starts
    const auto t0 = Clock::now();
    std::atomic<int> started{0};
    std::atomic<int> failedStarts{0};
    std::atomic<bool> ending{false};
    // Starts the matches one after another at the steady rate, then starts again those that ended.
    std::thread starter([&] {
        for (int i = 0; i < matchCount && !ending; ++i) {
            const double due = i / startsPerSecond;
            const double wait = due - seconds(t0);
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            SimMatch fresh;
            if (!startMatch(nc.get(), fresh, i, t0)) {
                ++failedStarts;
                continue;
            }
            std::lock_guard lock(matchesMutex);
            matches[static_cast<std::size_t>(i)] = std::move(fresh);
            ++started;
        }
        while (!ending) {
            for (int i = 0; i < matchCount && !ending; ++i) {
                {
                    std::lock_guard lock(matchesMutex);
                    if (!matches[static_cast<std::size_t>(i)].restart) continue;
                }
                SimMatch fresh;
                if (!startMatch(nc.get(), fresh, i, t0)) continue;
                std::lock_guard lock(matchesMutex);
                matches[static_cast<std::size_t>(i)] = std::move(fresh);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    std::vector<double> latencies;
    std::int64_t roundsSeen = 0;
    std::int64_t viewBytes = 0;
    std::int64_t views = 0;
    std::int64_t refused = 0;
    std::int64_t unanswered = 0;
    bool measuring = false;
    Clock::time_point start;
    std::int64_t outAtStart = 0;
    std::int64_t inAtStart = 0;
    while (!measuring || seconds(start) < runSeconds) {
        if (!measuring && started + failedStarts == matchCount) {
            measuring = true;
            start = Clock::now();
            std::lock_guard lock(sendMutex);
            outAtStart = bytesOut;
            std::lock_guard lockIn(arrivedMutex);
            inAtStart = bytesIn;
            std::printf("matches_started %d in %.1f s (%d failed)\n", started.load(), seconds(t0), failedStarts.load());
            std::fflush(stdout);  // the measuring script waits for this line
        }
        std::deque<Arrival> batch;
        {
            std::lock_guard lock(arrivedMutex);
            batch.swap(arrived);
        }
        std::unique_lock lock(matchesMutex);
        for (const Arrival& a : batch) {
            SimMatch& m = matches[static_cast<std::size_t>(a.device / 2)];
            if (!m.live) continue;
            SimDevice& d = *m.devices[a.device % 2 + 1];
            const std::optional<View> view = openView(a.body, d.key, d.room, d.player);
            if (!view) {
                ++refused;
                continue;
            }
            viewBytes += static_cast<std::int64_t>(a.body.size());
            ++views;
            if (m.pendingRound >= 0 && view->rounds > m.pendingRound && view->lastChooser != d.player) {
                if (measuring) {
                    latencies.push_back(std::chrono::duration<double, std::milli>(a.at - m.sentAt).count());
                    ++roundsSeen;
                }
                m.pendingRound = -1;
            }
            if (!d.view || view->seq > d.view->seq) d.view = view;
        }
        const double now = seconds(t0);
        for (SimMatch& m : matches) {
            if (!m.live) continue;
            const std::optional<View>& v = m.devices[1]->view;
            if (v && (v->phase == Phase::over || v->phase == Phase::left || v->phase == Phase::notEnough)) {
                m.live = false;
                m.restart = true;
                continue;
            }
            if (m.pendingRound >= 0 && std::chrono::duration<double>(Clock::now() - m.sentAt).count() > 5.0) {
                // No answer: counted, and chosen again at the next turn.
                if (measuring) ++unanswered;
                m.pendingRound = -1;
            }
            if (v && v->phase == Phase::playing && m.pendingRound < 0 && now >= m.nextChoice) {
                SimDevice& chooser = *m.devices[playerNumber(v->turn)];
                if (chooser.view && chooser.view->seq == v->seq) {
                    m.pendingRound = v->rounds;
                    m.sentAt = Clock::now();
                    send(nc.get(), chooser, "choose", {{"stat", 1 + v->rounds % 6}, {"round", v->rounds}});
                    m.nextChoice = now + kChoiceEverySeconds;
                }
            }
            for (int p = 1; p <= 2; ++p) {
                SimDevice& d = *m.devices[p];
                if (now >= d.nextBeat) {
                    send(nc.get(), d, "beat", {{"seen", d.view ? d.view->seq : 0}});
                    d.nextBeat = now + kBeatEverySeconds;
                }
            }
        }
        // The starting thread takes the lock meanwhile.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ending = true;
    starter.join();
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
        return latencies.empty() ? 0.0
                                 : latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))];
    };
    std::printf("matches %d\nrounds %lld\nmedian_ms %.2f\np99_ms %.2f\nunanswered %lld\n", matchCount,
                static_cast<long long>(roundsSeen), at(0.5), at(0.99), static_cast<long long>(unanswered));
    std::printf("bytes_out_per_s %.0f\nbytes_in_per_s %.0f\n", static_cast<double>(bytesOut - outAtStart) / runSeconds,
                static_cast<double>(bytesIn - inAtStart) / runSeconds);
    std::printf("view_bytes %.0f\nchoice_bytes %zu\nrefused_views %lld\n",
                views > 0 ? static_cast<double>(viewBytes) / static_cast<double>(views) : 0.0, choiceBytes,
                static_cast<long long>(refused));
    natsSubscription_Destroy(sub);
    nc.reset();
    nats_Close();
    return 0;
}
