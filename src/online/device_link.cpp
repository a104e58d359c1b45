// The device's side of an online match over NATS.
#include "online/device_link.h"

#include <nats/nats.h>

#include <chrono>

#include "online/room_code.h"
#include "online/wire.h"
#include "platform/platform.h"

namespace kb::online {

namespace {

constexpr std::size_t kMaxViewBytes = 8192;
constexpr std::size_t kMaxWaitingViews = 64;
constexpr std::int64_t kMaxSeq = std::int64_t{1} << 53;

}  // namespace

std::optional<View> viewFromText(std::string_view text) {
    const std::optional<Fields> f = Fields::decode(text, kMaxViewBytes, 32);
    if (!f || f->number("v", kProtocolVersion, kProtocolVersion) == std::nullopt) return std::nullopt;
    View v;
    const auto seq = f->number("seq", 0, kMaxSeq);
    const auto you = f->number("you", 1, 2);
    const auto phase = f->number("phase", 1, 5);
    const auto turn = f->number("turn", 1, 2);
    const auto first = f->number("first", 1, 2);
    const auto c1 = f->number("c1", 0, 2 * kMaxRosterSize);
    const auto c2 = f->number("c2", 0, 2 * kMaxRosterSize);
    const auto rounds = f->number("rounds", 0, kMaxSeq);
    const auto winner = f->number("winner", 0, 2);
    const auto leaver = f->number("leaver", 0, 2);
    if (!seq || !you || !phase || !turn || !first || !c1 || !c2 || !rounds || !winner || !leaver) return std::nullopt;
    v.seq = *seq;
    v.you = playerNumbered(*you);
    v.phase = static_cast<Phase>(*phase);
    v.turn = playerNumbered(*turn);
    v.firstPlayer = playerNumbered(*first);
    v.cards1 = static_cast<std::int32_t>(*c1);
    v.cards2 = static_cast<std::int32_t>(*c2);
    v.rounds = *rounds;
    v.winner = playerNumbered(*winner);
    v.leaver = playerNumbered(*leaver);
    if (f->has("card")) {
        v.card = cardFromText(*f->text("card"));
        if (!v.card) return std::nullopt;
    }
    if (v.phase == Phase::playing && !v.card) return std::nullopt;
    if (v.rounds > 0) {
        const auto rs = f->number("rs", 1, 6);
        const auto ro = f->number("ro", 1, 4);
        const auto rc = f->number("rc", 1, 2);
        const auto r1 = cardFromText(f->text("r1").value_or(""));
        const auto r2 = cardFromText(f->text("r2").value_or(""));
        if (!rs || !ro || !rc || !r1 || !r2) return std::nullopt;
        v.lastStat = static_cast<std::int32_t>(*rs);
        v.lastOutcome = static_cast<RoundOutcome>(*ro);
        v.lastChooser = playerNumbered(*rc);
        v.last1 = *r1;
        v.last2 = *r2;
    }
    return v;
}

std::unique_ptr<DeviceLink> DeviceLink::connect(const std::string& url) {
    std::string error;
    Connection nc = connectTo(url, kReachWithinMs, error);
    if (!nc) return nullptr;
    std::unique_ptr<DeviceLink> link(new DeviceLink());
    link->nc_ = std::move(nc);
    natsInbox* inbox = nullptr;
    if (natsInbox_Create(&inbox) != NATS_OK) return nullptr;
    link->inbox_ = inbox;
    natsInbox_Destroy(inbox);
    if (natsConnection_Subscribe(&link->sub_, link->nc_.get(), (link->inbox_ + ".view").c_str(), onView, link.get()) !=
            NATS_OK ||
        natsConnection_FlushTimeout(link->nc_.get(), kReachWithinMs) != NATS_OK) {
        return nullptr;
    }
    return link;
}

DeviceLink::~DeviceLink() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeHeartbeat_.notify_all();
    if (heartbeat_.joinable()) heartbeat_.join();
    if (sub_ != nullptr) {
        natsSubscription_Unsubscribe(sub_);
        natsSubscription_Destroy(sub_);
    }
    // The connection closes before this object goes, so no view arrives into freed memory.
    nc_.reset();
}

void DeviceLink::onView(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    auto& link = *static_cast<DeviceLink*>(closure);
    std::string body(natsMsg_GetData(msg), static_cast<std::size_t>(natsMsg_GetDataLength(msg)));
    natsMsg_Destroy(msg);
    {
        std::lock_guard lock(link.mutex_);
        if (link.arrived_.size() >= kMaxWaitingViews) link.arrived_.pop_front();
        link.arrived_.push_back(std::move(body));
    }
    wakeFromAnyThread();
}

JoinResult DeviceLink::join(const std::string& kind, const std::string& code) {
    std::string subject;
    if (kind == "join") {
        const std::optional<std::string> normal = normalRoomCode(code);
        if (!normal) return JoinResult::noRoom;
        subject = "kb.room." + *normal + ".join";
    } else {
        subject = kind == "host" ? std::string(kHostSubject) : std::string(kQuickSubject);
    }
    Fields request;
    request.set("v", kProtocolVersion);
    request.set("pub", toBase64(keys_.publicKey()));
    request.set("inbox", inbox_);
    const std::string body = request.encode();
    natsMsg* reply = nullptr;
    const natsStatus s = natsConnection_Request(&reply, nc_.get(), subject.c_str(), body.data(),
                                                static_cast<int>(body.size()), kReachWithinMs);
    if (s != NATS_OK) return JoinResult::unreachable;
    const std::string text(natsMsg_GetData(reply), static_cast<std::size_t>(natsMsg_GetDataLength(reply)));
    natsMsg_Destroy(reply);
    const std::optional<Fields> f = Fields::decode(text, kMaxClientMessage, 8);
    if (!f) return JoinResult::refused;
    if (f->text("why") == "version" || f->number("v", kProtocolVersion, kProtocolVersion) == std::nullopt) {
        return JoinResult::versionMismatch;
    }
    if (f->text("k") != "joined") return f->text("why") == "noroom" ? JoinResult::noRoom : JoinResult::refused;
    const auto room = normalRoomCode(f->text("room").value_or(""));
    const auto player = f->number("p", 1, 2);
    const auto servicePub = fromBase64(f->text("pub").value_or(""), kPublicKeyBytes);
    if (!room || !player || !servicePub) return JoinResult::refused;
    const auto key = keys_.agree(*servicePub, boundTo(*room, playerNumbered(*player), "key"));
    if (!key) return JoinResult::refused;
    {
        std::lock_guard lock(mutex_);
        room_ = *room;
        player_ = playerNumbered(*player);
        key_ = *key;
    }
    joined_ = true;
    heartbeat_ = std::thread([this] { heartbeats(); });
    wakeFromAnyThread();
    return JoinResult::joined;
}

std::optional<View> DeviceLink::takeView() {
    if (!joined_) return std::nullopt;
    std::deque<std::string> arrived;
    {
        std::lock_guard lock(mutex_);
        arrived.swap(arrived_);
    }
    std::optional<View> newest;
    for (const std::string& body : arrived) {
        const std::optional<Fields> f = Fields::decode(body, kMaxViewBytes, 4);
        const auto box = f ? fromBase64(f->text("box").value_or(""), kMaxViewBytes) : std::nullopt;
        const auto text = box ? openBox(key_, boundTo(room_, player_, "down"), *box) : std::nullopt;
        std::optional<View> view = text ? viewFromText(*text) : std::nullopt;
        if (!view || view->you != player_) {
            ++refusedViews_;
            continue;
        }
        if (view->seq > newestTaken_ && (!newest || view->seq > newest->seq)) newest = std::move(view);
    }
    if (newest) {
        newestTaken_ = newest->seq;
        newestSeen_ = newest->seq;
    }
    return newest;
}

void DeviceLink::send(const std::string& act, std::initializer_list<std::pair<const char*, std::int64_t>> numbers) {
    if (!joined_) return;
    std::string subject;
    Fields outer;
    {
        std::lock_guard lock(mutex_);
        Fields inner;
        inner.set("seq", ++seq_);
        inner.set("act", act);
        for (const auto& [name, value] : numbers) inner.set(name, value);
        outer.set("v", kProtocolVersion);
        outer.set("p", playerNumber(player_));
        outer.set("box", toBase64(seal(key_, boundTo(room_, player_, "up"), inner.encode())));
        subject = "kb.room." + room_ + ".play";
    }
    const std::string body = outer.encode();
    natsConnection_Publish(nc_.get(), subject.c_str(), body.data(), static_cast<int>(body.size()));
}

void DeviceLink::choose(std::int32_t stat, std::int64_t round) {
    // The round it is for keeps a choice sent again from counting twice.
    send("choose", {{"stat", stat}, {"round", round}});
}

void DeviceLink::beat() {
    send("beat", {{"seen", newestSeen_.load()}});
}

void DeviceLink::leave() {
    send("leave", {});
    // Without a server the message cannot go; the service's silence limit tells the other.
    if (natsConnection_Status(nc_.get()) == NATS_CONN_STATUS_CONNECTED) {
        natsConnection_FlushTimeout(nc_.get(), kReachWithinMs);
    }
}

bool DeviceLink::serverLost() {
    const double now = secondsNow();
    if (natsConnection_Status(nc_.get()) == NATS_CONN_STATUS_CONNECTED) {
        downSince_ = -1;
        return false;
    }
    if (downSince_ < 0) downSince_ = now;
    return now - downSince_ > kReachWithinMs / 1000.0;
}

void DeviceLink::heartbeats() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (wakeHeartbeat_.wait_for(lock, std::chrono::milliseconds(kHeartbeatEveryMs), [this] { return stopping_; })) {
            break;
        }
        lock.unlock();
        beat();
        lock.lock();
    }
}

}  // namespace kb::online
