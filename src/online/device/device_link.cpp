// What a device's link does on every transport: the join, the views that came, opened and
// kept, the acts sealed and sent, the heartbeats, and telling when the server is gone.
#include "online/device/device_link.h"

#include <chrono>

#include "online/protocol/subjects.h"
#include "platform/platform.h"

namespace kb::online {

namespace {

// Beats sealed ahead: enough for two minutes, for a hidden tab whose game loop the browser
// lets run only about once a minute; sealed again when fewer than one minute's are left.
constexpr int kBeatsAhead = 40;
constexpr int kBeatsLow = 20;

LinkMaker& linkMaker() {
    static LinkMaker maker;
    return maker;
}

}  // namespace

void useLinks(LinkMaker maker) {
    linkMaker() = std::move(maker);
}

std::unique_ptr<DeviceLink> DeviceLink::connect(const std::string& url) {
    std::unique_ptr<Link> link = linkMaker() ? linkMaker()(url, kReachWithinMs) : connectServer(url, kReachWithinMs);
    if (!link) return nullptr;
    return std::make_unique<DeviceLink>(std::move(link));
}

DeviceLink::DeviceLink(std::unique_ptr<Link> link) : link_(std::move(link)) {}

DeviceLink::~DeviceLink() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeHeartbeat_.notify_all();
    if (heartbeat_.joinable()) heartbeat_.join();
    // The transport ends before this object goes, so no view arrives into freed memory.
    link_.reset();
}

JoinResult DeviceLink::join(const std::string& kind, const std::string& code) {
    const Link::Answer hello = link_->request(kHelloSubject, helloRequest(), kReachWithinMs);
    if (!hello.text) return hello.nobody ? JoinResult::noService : JoinResult::unreachable;
    const Hello service = readHello(*hello.text);
    if (service.result != JoinResult::joined) return service.result;
    const std::optional<std::string> body = joinRequest(keys_, service.servicePub, kind, code, link_->inbox());
    if (!body) return JoinResult::noRoom;
    const Link::Answer reply = link_->request(service.to, *body, kReachWithinMs);
    if (!reply.text) return JoinResult::unreachable;
    JoinReply answer = readJoinReply(*reply.text, keys_, service.servicePub);
    if (answer.result != JoinResult::joined) return answer.result;
    {
        std::lock_guard lock(mutex_);
        room_ = answer.room;
        token_ = answer.token;
        player_ = answer.player;
        key_ = answer.key;
    }
    joined_ = true;
    if (BeatsAhead* ahead = link_->beatsAhead()) {
        ahead->start(matchSubject(token_), goneSubject(link_->inbox()), kHeartbeatEveryMs);
        supplyBeats();
    } else {
        heartbeat_ = std::thread([this] { heartbeats(); });
        wakeFromAnyThread();
    }
    return JoinResult::joined;
}

std::optional<View> DeviceLink::takeView() {
    if (!joined_) return std::nullopt;
    std::optional<View> newest;
    for (const std::string& body : link_->takeArrived()) {
        consider(body, newest);
    }
    take(newest);
    supplyBeats();
    return newest;
}

void DeviceLink::consider(std::string_view body, std::optional<View>& newest) {
    std::optional<View> view = openView(body, key_, room_, player_);
    if (!view) {
        ++refusedViews_;
        return;
    }
    if (view->seq > newestTaken_ && (!newest || view->seq > newest->seq)) newest = std::move(view);
}

void DeviceLink::take(const std::optional<View>& newest) {
    if (!newest) return;
    newestTaken_ = newest->seq;
    newestSeen_ = newest->seq;
    // The service lets a match go once it has ended: nothing hears it any more, and nothing
    // needs to.
    if (newest->phase != Phase::waiting && newest->phase != Phase::playing) finished_ = true;
}

// The beats carry the newest view seen (the service sends it again to a device behind) and
// numbers above every act sent so far: an act sent after them makes them replays, so they
// are sealed again after each act and each new view.
void DeviceLink::supplyBeats() {
    BeatsAhead* ahead = link_->beatsAhead();
    if (ahead == nullptr || !joined_) return;
    if (finished_) {
        ahead->replace({});
        return;
    }
    const bool stale = beatsSealedSeen_ != newestSeen_.load();
    if (!stale && ahead->left() >= kBeatsLow) return;
    std::vector<std::string> beats;
    for (int i = 0; i < kBeatsAhead; ++i) {
        beats.push_back(sealedAct(key_, room_, player_, ++seq_, "beat", {{"seen", newestSeen_.load()}}));
    }
    ahead->replace(beats);
    beatsSealedSeen_ = newestSeen_.load();
}

void DeviceLink::sendSealed(const std::string& act,
                            std::initializer_list<std::pair<const char*, std::int64_t>> numbers) {
    if (!joined_) return;
    std::string subject;
    std::string body;
    {
        std::lock_guard lock(mutex_);
        body = sealedAct(key_, room_, player_, ++seq_, act, numbers);
        subject = matchSubject(token_);
    }
    // The server answers on the reply subject only when nobody hears the match.
    link_->publish(subject, body, goneSubject(link_->inbox()));
}

void DeviceLink::send(const std::string& act, std::initializer_list<std::pair<const char*, std::int64_t>> numbers) {
    sendSealed(act, numbers);
    sealBeatsAgain();
}

void DeviceLink::sealBeatsAgain() {
    // Only a transport with beats of its own has any sealed ahead (the heartbeat thread
    // sends through send() and touches none of them).
    if (link_->beatsAhead() == nullptr) return;
    beatsSealedSeen_ = -1;
    supplyBeats();
}

bool DeviceLink::resume() {
    std::string body;
    {
        std::lock_guard lock(mutex_);
        body = resumeRequest(key_, room_, token_, player_, ++seq_);
    }
    const Link::Answer answer = link_->request(kResumeSubject, body, kReachWithinMs);
    noService_ = answer.nobody;
    // The beats sealed ahead are older than the resume now.
    sealBeatsAgain();
    // A service that answers without taking the match on says it has no such match in play:
    // it ended meanwhile, and the view saying how is on its way.
    const bool resumed = answer.text && readResumeReply(*answer.text);
    if (answer.text && !resumed) endedAtSeconds_ = secondsNow();
    return resumed;
}

void DeviceLink::choose(std::int32_t stat, std::int64_t round) {
    // The round it is for keeps a choice sent again from counting twice.
    send("choose", {{"stat", stat}, {"round", round}});
}

void DeviceLink::beat() {
    send("beat", {{"seen", newestSeen_.load()}});
}

void DeviceLink::leave() {
    if (!joined_) return;
    if (BeatsAhead* ahead = link_->beatsAhead()) ahead->replace({});
    sendSealed("leave", {});
    // Without a server the message cannot go; the service's silence limit tells the other.
    if (link_->connected()) link_->flush(kReachWithinMs);
}

bool DeviceLink::serverLost() {
    if (lost_) return true;
    const double now = secondsNow();
    if (link_->connected()) {
        downSince_ = -1;
        if (joined_ && link_->takeGone() && !finished_ && !resume() && endedAtSeconds_ < 0) {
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
