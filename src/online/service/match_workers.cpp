// The match service's threads: each match's messages on one thread, in order.
#include "online/service/match_workers.h"

#include <algorithm>

#include "online/protocol/subjects.h"
#include "online/protocol/wire.h"

namespace kb::online {

// Every worker exists before the first thread starts, and the number stays fixed afterwards, since
// threadOf divides by it. At least one is made, so that remainder is always defined.
MatchWorkers::MatchWorkers(MatchService& service, std::size_t threads, Reply reply)
    : service_(service), reply_(std::move(reply)) {
    threads = std::max<std::size_t>(threads, 1);
    for (std::size_t i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
    for (auto& worker : workers_) worker->thread = std::thread([this, &w = *worker] { run(w); });
}

MatchWorkers::~MatchWorkers() {
    stop();
}

// A match's messages go by shard, so one thread takes them all in the order queued: with 4
// threads, shard 13 is always thread 1 (13 % 4). Other subjects are spread by a hash of their
// reply address.
std::size_t MatchWorkers::threadOf(std::string_view subject, std::string_view replyTo) const {
    const std::size_t count = workers_.size();
    if (subject.starts_with(kMatchSubjectPrefix)) {
        return MatchService::shardOf(subject.substr(kMatchSubjectPrefix.size())) % count;
    }
    return std::hash<std::string_view>{}(replyTo) % count;
}

void MatchWorkers::post(std::string subject, std::string body, std::string replyTo) {
    if (body.size() > kMaxClientMessage) {
        ++tooLong_;
        return;
    }
    const std::size_t bytes = subject.size() + body.size() + replyTo.size();
    // Checked before the worker's lock is taken, so several posts at once can each pass and go
    // slightly over the limits.
    if (stopped_ || waiting_ >= kMostWaiting || waitingBytes_ + bytes > kMostWaitingBytes) {
        ++dropped_;
        return;
    }
    Worker& worker = *workers_[threadOf(subject, replyTo)];
    {
        std::lock_guard lock(worker.mutex);
        // stop may have emptied this queue since the check above; a message added now would never
        // be taken.
        if (worker.stopping) {
            ++dropped_;
            return;
        }
        worker.waiting.push_back({std::move(subject), std::move(body), std::move(replyTo)});
        // Counted under the lock, before the worker can take the message and subtract it.
        ++waiting_;
        waitingBytes_ += bytes;
    }
    worker.wake.notify_one();
}

void MatchWorkers::run(Worker& worker) {
    std::unique_lock lock(worker.mutex);
    for (;;) {
        worker.wake.wait(lock, [&] { return worker.stopping || !worker.waiting.empty(); });
        // Stopping comes before waiting messages; stop clears those and counts them as dropped.
        if (worker.stopping) break;
        Message message = std::move(worker.waiting.front());
        worker.waiting.pop_front();
        // Set before unlocking, or drain could see an empty queue while its last message is still
        // being handled.
        worker.busy = true;
        lock.unlock();
        --waiting_;
        waitingBytes_ -= message.bytes();
        const std::string answer = service_.handle(message.subject, message.body);
        if (!answer.empty() && !message.replyTo.empty()) reply_(message.replyTo, answer);
        lock.lock();
        worker.busy = false;
        if (worker.waiting.empty()) worker.idle.notify_all();
    }
    worker.busy = false;
    worker.idle.notify_all();
}

void MatchWorkers::drain() {
    for (auto& worker : workers_) {
        std::unique_lock lock(worker->mutex);
        // Workers are waited for in turn, so messages posted meanwhile to one already passed are
        // not covered.
        worker->idle.wait(lock, [&] { return worker->stopping || (worker->waiting.empty() && !worker->busy); });
    }
}

void MatchWorkers::stop() {
    stopped_ = true;
    for (auto& worker : workers_) {
        {
            std::lock_guard lock(worker->mutex);
            worker->stopping = true;
            dropped_ += static_cast<std::int64_t>(worker->waiting.size());
            waiting_ -= worker->waiting.size();
            for (const Message& m : worker->waiting) waitingBytes_ -= m.bytes();
            worker->waiting.clear();
        }
        worker->wake.notify_all();
    }
    // Joined only after all are told to stop, so messages in hand finish side by side. Threads
    // already joined are skipped when the destructor calls stop again.
    for (auto& worker : workers_) {
        if (worker->thread.joinable()) worker->thread.join();
    }
}

}  // namespace kb::online
