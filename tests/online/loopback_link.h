// A server and one real match service in the test's own process: devices reach it through
// LoopbackLink (the device link's transport, as NATS is on the desktop), the service runs on
// a store in memory and a clock the test moves, and the test can take the server or the
// service away, or put any body into a device's inbox.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "online/device/link.h"
#include "online/service/match_service.h"

namespace kb::online {

class LoopbackLink;

class LoopbackServer {
  public:
    LoopbackServer();
    // The game's own links come from this server until it goes.
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // A transport with an inbox of its own; nothing while the server is down.
    std::unique_ptr<Link> connect();
    // The game's DeviceLink::connect takes its transport from here from now on.
    void serveTheGame();

    // The server gone: nothing is answered or delivered, and no link is connected.
    void setDown(bool down) { down_ = down; }
    // The server there, its match service gone: requests are answered "nobody", and a
    // message of a match is answered on its reply subject as nobody hears it.
    void setServiceGone(bool gone) { serviceGone_ = gone; }
    // The service's clock, in milliseconds.
    void advanceMs(std::int64_t ms) { nowMs_ += ms; }
    void sweep() { service_.sweep(); }
    MatchService& service() { return service_; }

    // Every body the service sent to `inbox`'s views, oldest first.
    std::vector<std::string> viewsSentTo(const std::string& inbox);
    // The inboxes of the links made so far, in order (the game's among them).
    std::vector<std::string> inboxes();
    // Puts `body` among the views that came to `inbox`, as if the service had sent it.
    void deliver(const std::string& inbox, const std::string& body);

  private:
    friend class LoopbackLink;
    class Store : public MatchStore {
      public:
        std::optional<Entry> get(const std::string& key) override;
        std::uint64_t create(const std::string& key, const std::string& value) override;
        std::uint64_t update(const std::string& key, const std::string& value, std::uint64_t revision) override;
        void remove(const std::string& key) override;

      private:
        std::mutex mutex_;
        std::map<std::string, Entry> values_;
        std::uint64_t revision_ = 0;
    };

    void route(const std::string& subject, const std::string& body);
    Link::Answer request(std::string_view subject, const std::string& body);
    void publish(const std::string& subject, const std::string& body, const std::string& reply);
    void forget(LoopbackLink* link);

    Store store_;
    std::atomic<std::int64_t> nowMs_{1000};
    std::atomic<bool> down_{false};
    std::atomic<bool> serviceGone_{false};
    std::mutex mutex_;
    std::set<std::string> heard_;                           // the tokens of the matches the service hears
    std::map<std::string, LoopbackLink*> links_;            // by inbox
    std::vector<std::string> inboxes_;                      // every inbox made, in order
    std::map<std::string, std::vector<std::string>> sent_;  // view bodies by inbox
    int made_ = 0;
    bool servingTheGame_ = false;
    MatchService service_;
};

class LoopbackLink : public Link {
  public:
    LoopbackLink(LoopbackServer& server, std::string inbox) : server_(server), inbox_(std::move(inbox)) {}
    ~LoopbackLink() override { server_.forget(this); }

    const std::string& inbox() const override { return inbox_; }
    Answer request(std::string_view subject, const std::string& body, int) override {
        return server_.request(subject, body);
    }
    void publish(const std::string& subject, const std::string& body, const std::string& reply) override {
        server_.publish(subject, body, reply);
    }
    std::deque<std::string> takeArrived() override;
    bool takeGone() override { return gone_.exchange(false); }
    bool connected() override { return !server_.down_; }
    void flush(int) override {}

    // Called by the server with its lock held.
    void arrive(const std::string& body);
    void gone() { gone_ = true; }

  private:
    LoopbackServer& server_;
    std::string inbox_;
    std::mutex mutex_;
    std::deque<std::string> arrived_;
    std::atomic<bool> gone_{false};
};

}  // namespace kb::online
