// What a device's link to the match services needs of a transport: requests with an answer,
// messages sent, the view bodies that came for its inbox, and the server's word that nobody
// holds its match. NATS's C client carries it on the desktop (nats_device_link.cpp), the
// page's NATS client in the browser (page_device_link_web.cpp), and a match service in the
// same process in the tests; what the bodies say is the device link's (device_link.h).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kb::online {

// Views that came and were not taken yet; the oldest go first beyond this.
constexpr std::size_t kMaxWaitingViews = 64;

// Heartbeats sealed ahead, sent by a transport on a timer of its own: the page's game loop
// may sleep for a minute in a hidden tab while its beats must go on.
class BeatsAhead {
  public:
    virtual ~BeatsAhead() = default;
    // From now on one beat goes every everyMs on `subject` (with `reply`, as Link::publish).
    virtual void start(const std::string& subject, const std::string& reply, int everyMs) = 0;
    // The beats still to go, in order, instead of those before; none stops them.
    virtual void replace(const std::vector<std::string>& beats) = 0;
    virtual int left() = 0;
};

class Link {
  public:
    struct Answer {
        std::optional<std::string> text;  // nothing when none came within the limit
        bool nobody = false;              // the server said at once that nobody hears the subject
    };
    virtual ~Link() = default;

    // The inbox the views (viewSubject) and the word that nobody holds the match (goneSubject)
    // come to; the transport hears both from its start.
    virtual const std::string& inbox() const = 0;
    virtual Answer request(std::string_view subject, const std::string& body, int withinMs) = 0;
    // Sends without waiting; the server answers on `reply` only when nobody hears `subject`.
    virtual void publish(const std::string& subject, const std::string& body, const std::string& reply) = 0;
    // The view bodies that came since the last call, oldest first (kMaxWaitingViews at most).
    // Each wakes the game's wait when it comes.
    virtual std::deque<std::string> takeArrived() = 0;
    // True once after the server said nobody heard a message sent with goneSubject as reply.
    virtual bool takeGone() = 0;
    virtual bool connected() = 0;
    // Waits within withinMs for what was sent to have gone out.
    virtual void flush(int withinMs) = 0;
    // The transport's own timer for heartbeats; none: the device link beats from a thread.
    virtual BeatsAhead* beatsAhead() { return nullptr; }
};

// The transport of this build, connected to `url` within withinMs (with its inbox heard);
// nothing when the server cannot be reached.
std::unique_ptr<Link> connectServer(const std::string& url, int withinMs);

// Where the game's online screens get their transport: the build's own unless a test put
// another in its place (a loopback to a service in the same process); an empty maker puts
// the build's own back.
using LinkMaker = std::function<std::unique_ptr<Link>(const std::string& url, int withinMs)>;
void useLinks(LinkMaker maker);

}  // namespace kb::online
