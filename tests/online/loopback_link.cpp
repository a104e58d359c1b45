// The loopback server: the real match service behind the device link's transport, in-process.
#include "loopback_link.h"

#include "online/protocol/subjects.h"
#include "platform/platform.h"

namespace kb::online {

// Runs the server side of a match inside the test process. A request goes straight into the
// service and returns its reply. Views the service sends come back through route, which copies
// them into the queue of the link whose inbox they name, until the device takes them. The server's
// mutex guards the links, the heard tokens and the record of sent views. It is not recursive, so
// it must be free whenever the service is called, because the service's callbacks lock it.
std::optional<MatchStore::Entry> LoopbackServer::Store::get(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

// Returns 0 when the key exists. Real revisions start at 1, so 0 can only mean failure.
std::uint64_t LoopbackServer::Store::create(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    if (values_.contains(key)) return 0;
    values_[key] = {value, ++revision_};
    return revision_;
}

// Writes only if the caller saw the latest revision. After a create that returned 1, an update
// with 1 stores revision 2, and a second update with 1 gets 0. The counter is shared by all keys,
// so a key removed and created again never repeats a revision.
std::uint64_t LoopbackServer::Store::update(const std::string& key, const std::string& value, std::uint64_t revision) {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end() || found->second.revision != revision) return 0;
    found->second = {value, ++revision_};
    return revision_;
}

void LoopbackServer::Store::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
}

namespace {

ServiceSetup setupFor(std::mutex& mutex, std::set<std::string>& heard) {
    ServiceSetup setup;
    setup.hold = [&mutex, &heard](const std::string& token) {
        std::lock_guard lock(mutex);
        heard.insert(token);
    };
    setup.drop = [&mutex, &heard](const std::string& token) {
        std::lock_guard lock(mutex);
        heard.erase(token);
    };
    return setup;
}

}  // namespace

LoopbackServer::LoopbackServer()
    : service_(
          store_, [this](const std::string& subject, const std::string& body) { route(subject, body); },
          [this] { return nowMs_.load(); }, setupFor(mutex_, heard_)) {}

LoopbackServer::~LoopbackServer() {
    // The factory given to useLinks captures this server, so it must not outlive it.
    if (servingTheGame_) useLinks(nullptr);
}

void LoopbackServer::serveTheGame() {
    servingTheGame_ = true;
    useLinks([this](const std::string&, int) { return connect(); });
}

std::unique_ptr<Link> LoopbackServer::connect() {
    if (down_) return nullptr;
    std::lock_guard lock(mutex_);
    std::string inbox = std::string(kDeviceInboxPrefix) + "loop" + std::to_string(++made_);
    auto link = std::make_unique<LoopbackLink>(*this, inbox);
    links_[inbox] = link.get();
    inboxes_.push_back(inbox);
    return link;
}

// Runs from the link's destructor. Taking the lock waits for any delivery in progress, so route
// never holds a dangling pointer.
void LoopbackServer::forget(LoopbackLink* link) {
    std::lock_guard lock(mutex_);
    links_.erase(link->inbox());
}

std::vector<std::string> LoopbackServer::viewsSentTo(const std::string& inbox) {
    std::lock_guard lock(mutex_);
    return sent_[inbox];
}

std::vector<std::string> LoopbackServer::inboxes() {
    std::lock_guard lock(mutex_);
    return inboxes_;
}

void LoopbackServer::deliver(const std::string& inbox, const std::string& body) {
    std::lock_guard lock(mutex_);
    const auto found = links_.find(inbox);
    if (found != links_.end()) found->second->arrive(body);
}

// What the service sends goes only to views: the one kind of subject it sends on.
void LoopbackServer::route(const std::string& subject, const std::string& body) {
    if (down_) return;
    std::lock_guard lock(mutex_);
    for (const auto& [inbox, link] : links_) {
        if (viewSubject(inbox) != subject) continue;
        // Kept even after the link drops old views or goes away.
        sent_[inbox].push_back(body);
        link->arrive(body);
    }
}

Link::Answer LoopbackServer::request(std::string_view subject, const std::string& body) {
    Link::Answer answer;
    // Neither text nor nobody is set, which sets a lost server apart from a missing service.
    if (down_) return answer;
    if (serviceGone_) {
        answer.nobody = true;
        return answer;
    }
    std::string reply = service_.handle(subject, body);
    // A service that does not answer leaves the request to time out.
    if (!reply.empty()) answer.text = std::move(reply);
    return answer;
}

void LoopbackServer::publish(const std::string& subject, const std::string& body, const std::string& reply) {
    if (down_) return;
    bool heard = false;
    if (!serviceGone_ && subject.starts_with(kMatchSubjectPrefix)) {
        // Held for the lookup only: handle below may call hold, drop or route, which take this
        // mutex.
        std::lock_guard lock(mutex_);
        heard = heard_.contains(subject.substr(kMatchSubjectPrefix.size()));
    }
    if (heard) {
        service_.handle(subject, body);
        return;
    }
    // Nobody hears it: the server says so on the reply subject.
    std::lock_guard lock(mutex_);
    for (const auto& [inbox, link] : links_) {
        if (goneSubject(inbox) == reply) link->gone();
    }
    wakeFromAnyThread();
}

std::deque<std::string> LoopbackLink::takeArrived() {
    std::deque<std::string> arrived;
    std::lock_guard lock(mutex_);
    arrived.swap(arrived_);
    return arrived;
}

void LoopbackLink::arrive(const std::string& body) {
    {
        std::lock_guard lock(mutex_);
        // A full queue loses its oldest view to make room for the newest.
        if (arrived_.size() >= kMaxWaitingViews) arrived_.pop_front();
        arrived_.push_back(body);
    }
    wakeFromAnyThread();
}

}  // namespace kb::online
