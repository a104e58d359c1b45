// The device's side of an online match over NATS.
#include "online/device_link.h"

#include <nats/nats.h>

#include <chrono>

#include "platform/platform.h"

namespace kb::online {

// Carries one player's side of a match over a NATS connection. Connecting subscribes to a private
// inbox, joining agrees a key and starts the heartbeat thread, and after that sealed views come in
// while choices, beats and a leave go out. The NATS client's thread only queues raw bodies, which
// takeView later opens on its caller's thread. One mutex guards that queue, the sequence number
// and the stop flag. Until join has succeeded, sending does nothing and no view is handed out.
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
    // The subscription is flushed to the server before any join can go out, so the service's first
    // view finds a listener. On failure the returned link is destroyed, and its destructor undoes
    // what was set up.
    if (natsConnection_Subscribe(&link->sub_, link->nc_.get(), (link->inbox_ + ".view").c_str(), onView, link.get()) !=
            NATS_OK ||
        natsConnection_FlushTimeout(link->nc_.get(), kReachWithinMs) != NATS_OK) {
        return nullptr;
    }
    return link;
}

// The heartbeat thread has to end before the connection closes, because it may be publishing. The
// flag is set under the mutex so that the thread cannot miss it between its test and its wait.
DeviceLink::~DeviceLink() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeHeartbeat_.notify_all();
    // The thread exists only after a successful join.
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
        // Dropping the oldest loses nothing that lasts: a view holds the whole state, not a change
        // to it.
        if (link.arrived_.size() >= kMaxWaitingViews) link.arrived_.pop_front();
        link.arrived_.push_back(std::move(body));
    }
    wakeFromAnyThread();
}

JoinResult DeviceLink::join(const std::string& kind, const std::string& code) {
    const std::optional<std::string> subject = joinSubject(kind, code);
    if (!subject) return JoinResult::noRoom;
    const std::string body = joinRequest(keys_, inbox_);
    natsMsg* reply = nullptr;
    const natsStatus s = natsConnection_Request(&reply, nc_.get(), subject->c_str(), body.data(),
                                                static_cast<int>(body.size()), kReachWithinMs);
    if (s != NATS_OK) return JoinResult::unreachable;
    const std::string text(natsMsg_GetData(reply), static_cast<std::size_t>(natsMsg_GetDataLength(reply)));
    natsMsg_Destroy(reply);
    JoinReply answer = readJoinReply(text, keys_);
    if (answer.result != JoinResult::joined) return answer.result;
    {
        std::lock_guard lock(mutex_);
        room_ = answer.room;
        player_ = answer.player;
        key_ = answer.key;
    }
    // Raised before the thread starts, since send drops everything while it is false.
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
        // Swapping keeps the lock short, so the client's thread is not held up while bodies are
        // opened.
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
        // The caller and the heartbeat thread both send, so the number is raised and used under
        // the lock and no two acts share one.
        std::lock_guard lock(mutex_);
        body = sealedAct(key_, room_, player_, ++seq_, act, numbers);
        subject = playSubject(room_);
    }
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

// Counts from the first call that finds the connection down: first seen at 10.0 s, it gives true
// once the time is past 15.0 s. Any call that finds it up starts the count afresh.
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
        // beat takes the same mutex through send, and a std::mutex cannot be locked twice by one
        // thread.
        lock.unlock();
        beat();
        lock.lock();
    }
}

}  // namespace kb::online
