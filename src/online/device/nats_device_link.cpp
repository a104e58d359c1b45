// The device's side of an online match over NATS.
#include <nats/nats.h>

#include <chrono>

#include "online/device/device_link.h"
#include "online/protocol/subjects.h"
#include "platform/platform.h"

namespace kb::online {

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
    if (natsConnection_Subscribe(&link->sub_, link->nc_.get(), viewSubject(link->inbox_).c_str(), onView, link.get()) !=
            NATS_OK ||
        natsConnection_Subscribe(&link->goneSub_, link->nc_.get(), goneSubject(link->inbox_).c_str(), onGone,
                                 link.get()) != NATS_OK ||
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
    for (natsSubscription* sub : {sub_, goneSub_}) {
        if (sub == nullptr) continue;
        natsSubscription_Unsubscribe(sub);
        natsSubscription_Destroy(sub);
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

void DeviceLink::onGone(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    natsMsg_Destroy(msg);
    static_cast<DeviceLink*>(closure)->gone_ = true;
    wakeFromAnyThread();
}

namespace {

// The answer to a request, or nothing when none came within the limit. No service at all is
// said at once (the server answers a request nobody hears): `nobody` is then set.
std::optional<std::string> ask(natsConnection* nc, std::string_view subject, const std::string& body, int withinMs,
                               bool& nobody) {
    natsMsg* reply = nullptr;
    const natsStatus s = natsConnection_Request(&reply, nc, std::string(subject).c_str(), body.data(),
                                                static_cast<int>(body.size()), withinMs);
    nobody = s == NATS_NO_RESPONDERS;
    if (s != NATS_OK) return std::nullopt;
    std::string text(natsMsg_GetData(reply), static_cast<std::size_t>(natsMsg_GetDataLength(reply)));
    natsMsg_Destroy(reply);
    return text;
}

}  // namespace

JoinResult DeviceLink::join(const std::string& kind, const std::string& code) {
    bool nobody = false;
    const std::optional<std::string> helloText = ask(nc_.get(), kHelloSubject, helloRequest(), kReachWithinMs, nobody);
    if (!helloText) return nobody ? JoinResult::noService : JoinResult::unreachable;
    const Hello hello = readHello(*helloText);
    if (hello.result != JoinResult::joined) return hello.result;
    const std::optional<std::string> body = joinRequest(keys_, hello.servicePub, kind, code, inbox_);
    if (!body) return JoinResult::noRoom;
    const std::optional<std::string> text = ask(nc_.get(), hello.to, *body, kReachWithinMs, nobody);
    if (!text) return JoinResult::unreachable;
    JoinReply answer = readJoinReply(*text, keys_, hello.servicePub);
    if (answer.result != JoinResult::joined) return answer.result;
    {
        std::lock_guard lock(mutex_);
        room_ = answer.room;
        token_ = answer.token;
        player_ = answer.player;
        key_ = answer.key;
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
        consider(body, newest);
    }
    take(newest);
    return newest;
}

void DeviceLink::send(const std::string& act, std::initializer_list<std::pair<const char*, std::int64_t>> numbers) {
    if (!joined_) return;
    std::string subject;
    std::string body;
    {
        std::lock_guard lock(mutex_);
        body = sealedAct(key_, room_, player_, ++seq_, act, numbers);
        subject = matchSubject(token_);
    }
    // The server answers on the reply subject only when nobody hears the match.
    natsConnection_PublishRequest(nc_.get(), subject.c_str(), goneSubject(inbox_).c_str(), body.data(),
                                  static_cast<int>(body.size()));
}

bool DeviceLink::resume() {
    std::string body;
    {
        std::lock_guard lock(mutex_);
        body = resumeRequest(key_, room_, token_, player_, ++seq_);
    }
    bool nobody = false;
    const std::optional<std::string> text = ask(nc_.get(), kResumeSubject, body, kReachWithinMs, nobody);
    noService_ = nobody;
    // A service that answers without taking the match on says it has no such match in play:
    // it ended meanwhile, and the view saying how is on its way.
    if (text && !readResumeReply(*text)) endedAtSeconds_ = secondsNow();
    return text && readResumeReply(*text);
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
    if (lost_) return true;
    const double now = secondsNow();
    if (natsConnection_Status(nc_.get()) == NATS_CONN_STATUS_CONNECTED) {
        downSince_ = -1;
        if (joined_ && gone_.exchange(false) && !finished_ && !resume() && endedAtSeconds_ < 0) {
            lost_ = true;
        }
        // The view of the end never came.
        if (endedAtSeconds_ >= 0 && !finished_ && now - endedAtSeconds_ > kReachWithinMs / 1000.0) lost_ = true;
        return lost_;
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
        if (!finished_) beat();
        lock.lock();
    }
}

}  // namespace kb::online
