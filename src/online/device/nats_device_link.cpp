// The device's transport over NATS's C client, on the desktop.
#include <nats/nats.h>

#include <atomic>
#include <mutex>

#include "online/device/link.h"
#include "online/protocol/nats_link.h"
#include "online/protocol/subjects.h"
#include "platform/platform.h"

namespace kb::online {

namespace {

// The client library runs onView and onGone on threads of its own, while the game's side calls the
// overrides. The two meet only in arrived_, guarded by mutex_, and in the atomic gone_.
class NatsLink : public Link {
  public:
    static std::unique_ptr<Link> open(const std::string& url, int withinMs);
    ~NatsLink() override;

    const std::string& inbox() const override { return inbox_; }
    Answer request(std::string_view subject, const std::string& body, int withinMs) override;
    void publish(const std::string& subject, const std::string& body, const std::string& reply) override;
    std::deque<std::string> takeArrived() override;
    // Reading and clearing are one step, so a word that comes in between is not lost; several
    // words before a call count as one.
    bool takeGone() override { return gone_.exchange(false); }
    bool connected() override { return natsConnection_Status(nc_.get()) == NATS_CONN_STATUS_CONNECTED; }
    void flush(int withinMs) override { natsConnection_FlushTimeout(nc_.get(), withinMs); }

  private:
    // Private, so that a link comes only from open(), which hands it out with both subscriptions
    // in place.
    NatsLink() = default;
    static void onView(natsConnection*, natsSubscription*, natsMsg* msg, void* closure);
    static void onGone(natsConnection*, natsSubscription*, natsMsg* msg, void* closure);

    Connection nc_;
    natsSubscription* sub_ = nullptr;
    natsSubscription* goneSub_ = nullptr;
    std::string inbox_;
    std::mutex mutex_;
    std::deque<std::string> arrived_;
    std::atomic<bool> gone_{false};  // the server found nobody hearing the match
};

std::unique_ptr<Link> NatsLink::open(const std::string& url, int withinMs) {
    std::string error;
    Connection nc = connectTo(url, withinMs, error);
    if (!nc) return nullptr;
    // The object has its final heap address before subscribing, because that address is the
    // closure both callbacks get. Any later failure returns through the destructor, which undoes
    // what was set up so far.
    std::unique_ptr<NatsLink> link(new NatsLink());
    link->nc_ = std::move(nc);
    natsInbox* inbox = nullptr;
    if (natsInbox_Create(&inbox) != NATS_OK) return nullptr;
    link->inbox_ = inbox;
    natsInbox_Destroy(inbox);
    // The flush waits for the server's answer, so the server has handled both subscriptions before
    // a request can name this inbox.
    if (natsConnection_Subscribe(&link->sub_, link->nc_.get(), viewSubject(link->inbox_).c_str(), onView, link.get()) !=
            NATS_OK ||
        natsConnection_Subscribe(&link->goneSub_, link->nc_.get(), goneSubject(link->inbox_).c_str(), onGone,
                                 link.get()) != NATS_OK ||
        natsConnection_FlushTimeout(link->nc_.get(), withinMs) != NATS_OK) {
        return nullptr;
    }
    return link;
}

NatsLink::~NatsLink() {
    // Either pointer is still null when open() gave up before that subscription was made.
    for (natsSubscription* sub : {sub_, goneSub_}) {
        if (sub == nullptr) continue;
        natsSubscription_Unsubscribe(sub);
        natsSubscription_Destroy(sub);
    }
    // The connection closes before this object goes, so no view arrives into freed memory.
    nc_.reset();
}

void NatsLink::onView(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    auto& link = *static_cast<NatsLink*>(closure);
    // The length is passed because a body may hold zero bytes, and the copy is made before the
    // message that owns the data is destroyed.
    std::string body(natsMsg_GetData(msg), static_cast<std::size_t>(natsMsg_GetDataLength(msg)));
    natsMsg_Destroy(msg);
    {
        std::lock_guard lock(link.mutex_);
        // With 64 bodies waiting, the next one pushes out the oldest; DeviceLink::takeView keeps
        // only the newest view anyway.
        if (link.arrived_.size() >= kMaxWaitingViews) link.arrived_.pop_front();
        link.arrived_.push_back(std::move(body));
    }
    // Called after the lock is released, so the woken thread need not wait for it in takeArrived.
    wakeFromAnyThread();
}

void NatsLink::onGone(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    natsMsg_Destroy(msg);
    static_cast<NatsLink*>(closure)->gone_ = true;
    wakeFromAnyThread();
}

// No service at all is said at once: the server answers a request nobody hears.
Link::Answer NatsLink::request(std::string_view subject, const std::string& body, int withinMs) {
    natsMsg* reply = nullptr;
    // The string_view may lack a terminating zero, so a temporary string supplies one for the
    // call.
    const natsStatus s = natsConnection_Request(&reply, nc_.get(), std::string(subject).c_str(), body.data(),
                                                static_cast<int>(body.size()), withinMs);
    Answer answer;
    answer.nobody = s == NATS_NO_RESPONDERS;
    // After a timeout or any other failure text stays empty; nobody alone tells a missing service
    // from a slow one.
    if (s != NATS_OK) return answer;
    answer.text.emplace(natsMsg_GetData(reply), static_cast<std::size_t>(natsMsg_GetDataLength(reply)));
    natsMsg_Destroy(reply);
    return answer;
}

void NatsLink::publish(const std::string& subject, const std::string& body, const std::string& reply) {
    natsConnection_PublishRequest(nc_.get(), subject.c_str(), reply.c_str(), body.data(),
                                  static_cast<int>(body.size()));
}

std::deque<std::string> NatsLink::takeArrived() {
    std::deque<std::string> arrived;
    std::lock_guard lock(mutex_);
    // The swap empties the queue in one short step, so onView is hardly held up.
    arrived.swap(arrived_);
    return arrived;
}

}  // namespace

std::unique_ptr<Link> connectServer(const std::string& url, int withinMs) {
    return NatsLink::open(url, withinMs);
}

}  // namespace kb::online
