// The match service's threads. Every match's key-value write waits for the server's answer;
// one thread taking the messages one after another would make every match wait for every
// other match's writes. MatchWorkers hands each message to one of a fixed set of threads by
// the match's subject, so that the writes of different matches are in flight together while the
// messages of one match are still taken one at a time, in the order they came.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "online/service/match_service.h"

namespace kb::online {

class MatchWorkers {
  public:
    // Sends a join's answer to the inbox the device asked on.
    using Reply = std::function<void(const std::string& inbox, const std::string& body)>;

    // Messages waiting beyond this many, or this many bytes, all threads together, are
    // dropped and counted (a server holds no more for a slow subscriber either); a device
    // sends its heartbeat again. A message longer than any a device sends is dropped unread.
    static constexpr std::size_t kMostWaiting = 65536;
    static constexpr std::size_t kMostWaitingBytes = 16u << 20;

    // `threads` threads, at least one; a divisor of MatchService::kShards keeps each shard
    // of matches on one thread.
    MatchWorkers(MatchService& service, std::size_t threads, Reply reply);
    ~MatchWorkers();
    MatchWorkers(const MatchWorkers&) = delete;
    MatchWorkers& operator=(const MatchWorkers&) = delete;

    // A message as it came from the server; `replyTo` empty when it asks for no answer.
    void post(std::string subject, std::string body, std::string replyTo);
    // Which thread takes the messages of `subject`: a match's always the same one; a hello,
    // join or resume by its inbox, to spread them.
    std::size_t threadOf(std::string_view subject, std::string_view replyTo) const;
    // Waits until every message posted so far has been handled.
    void drain();
    // Drops what waits, lets each thread finish the message in hand and ends them. Messages
    // posted afterwards are dropped.
    void stop();

    std::int64_t dropped() const { return dropped_; }
    std::int64_t tooLong() const { return tooLong_; }
    std::size_t waitingBytes() const { return waitingBytes_; }
    std::size_t threads() const { return workers_.size(); }

  private:
    struct Message {
        std::string subject;
        std::string body;
        std::string replyTo;
        // What it holds of the bytes waiting for the threads.
        std::size_t bytes() const { return subject.size() + body.size() + replyTo.size(); }
    };
    struct Worker {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::deque<Message> waiting;
        bool busy = false;
        bool stopping = false;
        std::thread thread;
    };
    void run(Worker& worker);

    MatchService& service_;
    Reply reply_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::atomic<std::size_t> waiting_ = 0;
    std::atomic<std::size_t> waitingBytes_ = 0;
    std::atomic<std::int64_t> tooLong_ = 0;
    std::atomic<std::int64_t> dropped_ = 0;
    std::atomic<bool> stopped_ = false;
};

}  // namespace kb::online
