// The device's transport in the browser: the page's NATS client (KbOnline,
// src/online/device/browser/online_link.js, loaded on demand) carries the bodies the device
// link builds and reads. The game waits for the client's promises as for a sleep.
#include <emscripten.h>

#include "online/device/link.h"
#include "online/protocol/subjects.h"

// Kept as written (the formatter does not know JavaScript).
// clang-format off
// Loads the client (the page knows its file) and connects, each within timeoutMs.
EM_ASYNC_JS(int, kb_online_connect, (const char* url, int timeoutMs), {
    var address = UTF8ToString(url);
    try {
        if (!Module.kbLoadOnline) return 0;
        var timer = 0;
        await Promise.race([Module.kbLoadOnline(), new Promise(function (resolve, reject) {
            timer = setTimeout(function () { reject(new Error('the online client did not load in time')); }, timeoutMs);
        })]);
        clearTimeout(timer);
        return (await KbOnline.connect(address, timeoutMs)) ? 1 : 0;
    } catch (e) {
        console.warn('KELTA BOSKAN: ' + (e && e.message ? e.message : e));
        return 0;
    }
});

// A fresh inbox name, written into out (at most size bytes with its end).
EM_JS(int, kb_online_inbox, (char* out, int size), {
    var name = KbOnline.inbox();
    if (lengthBytesUTF8(name) + 1 > size) return 0;
    stringToUTF8(name, out, size);
    return 1;
});

// Every view for `subject` wakes the game's wait at once.
EM_JS(int, kb_online_listen, (const char* subject, const char* gone), {
    return KbOnline.listen(UTF8ToString(subject), UTF8ToString(gone), function () {
        Module.kbNews = true;
        if (Module.kbWake) Module.kbWake();
    }) ? 1 : 0;
});

// The answer's length, -1 when none came within timeoutMs, -2 when the server said nobody
// hears the subject; kb_online_take_reply copies it.
EM_ASYNC_JS(int, kb_online_request, (const char* subject, const char* body, int timeoutMs), {
    var answer = await KbOnline.request(UTF8ToString(subject), UTF8ToString(body), timeoutMs);
    if (answer) return answer.length;
    return KbOnline.nobodyAnswered() ? -2 : -1;
});

EM_JS(void, kb_online_take_reply, (char* out), {
    var answer = KbOnline.takeReply();
    if (answer) HEAPU8.set(answer, out);
});

// The server answers on `reply` only when nobody hears `subject`.
EM_JS(void, kb_online_publish, (const char* subject, const char* body, const char* reply), {
    KbOnline.publish(UTF8ToString(subject), UTF8ToString(body), UTF8ToString(reply));
});

// True once since the last call when the server said nobody heard a message of the match.
EM_JS(int, kb_online_gone, (), { return KbOnline.takeGone() ? 1 : 0; });

EM_ASYNC_JS(int, kb_online_flush, (int timeoutMs), {
    return (await KbOnline.flush(timeoutMs)) ? 1 : 0;
});

// The first view that came and was not taken: its length (-1 for none), then its bytes.
EM_JS(int, kb_online_next_length, (), {
    var next = KbOnline.nextArrived();
    Module.kbOnlineNext = next;
    return next ? next.length : -1;
});

EM_JS(void, kb_online_take_next, (char* out), {
    if (Module.kbOnlineNext) HEAPU8.set(Module.kbOnlineNext, out);
    Module.kbOnlineNext = null;
});

EM_JS(int, kb_online_connected, (), { return KbOnline.isConnected() ? 1 : 0; });

EM_JS(void, kb_online_start_beats, (const char* subject, const char* reply, int everyMs), {
    KbOnline.startBeats(UTF8ToString(subject), UTF8ToString(reply), everyMs);
});
EM_JS(void, kb_online_clear_beats, (), { KbOnline.setBeats([]); });
EM_JS(void, kb_online_add_beat, (const char* body), { KbOnline.addBeat(UTF8ToString(body)); });
EM_JS(int, kb_online_beats_left, (), { return KbOnline.beatsLeft(); });

// The link ends (its connection stays while it is up); drop closes the connection too.
EM_JS(void, kb_online_end, (int drop), {
    if (typeof KbOnline === 'undefined') return;
    if (drop) KbOnline.drop();
    else KbOnline.endLink();
});
// clang-format on

namespace kb::online {

namespace {

constexpr std::size_t kLongestInbox = 128;

// The page sends heartbeats on a timer of its own, also while the game's loop sleeps in a
// hidden tab: the device link keeps it supplied with beats sealed ahead.
class PageBeats : public BeatsAhead {
  public:
    void start(const std::string& subject, const std::string& reply, int everyMs) override {
        kb_online_start_beats(subject.c_str(), reply.c_str(), everyMs);
    }
    void replace(const std::vector<std::string>& beats) override {
        kb_online_clear_beats();
        for (const std::string& beat : beats) kb_online_add_beat(beat.c_str());
    }
    int left() override { return kb_online_beats_left(); }
};

class PageLink : public Link {
  public:
    static std::unique_ptr<Link> open(const std::string& url, int withinMs);
    // The link ends; its connection stays while it is up, for the next match.
    ~PageLink() override { kb_online_end(0); }

    const std::string& inbox() const override { return inbox_; }
    Answer request(std::string_view subject, const std::string& body, int withinMs) override;
    void publish(const std::string& subject, const std::string& body, const std::string& reply) override {
        kb_online_publish(subject.c_str(), body.c_str(), reply.c_str());
    }
    std::deque<std::string> takeArrived() override;
    bool takeGone() override { return kb_online_gone() == 1; }
    bool connected() override { return kb_online_connected() == 1; }
    void flush(int withinMs) override { kb_online_flush(withinMs); }
    BeatsAhead* beatsAhead() override { return &beats_; }

  private:
    PageLink() = default;
    std::string inbox_;
    PageBeats beats_;
};

std::unique_ptr<Link> PageLink::open(const std::string& url, int withinMs) {
    if (kb_online_connect(url.c_str(), withinMs) != 1) return nullptr;
    std::unique_ptr<PageLink> link(new PageLink());
    std::string inbox(kLongestInbox, '\0');
    if (kb_online_inbox(inbox.data(), static_cast<int>(inbox.size())) != 1) return nullptr;
    link->inbox_ = inbox.c_str();
    // The flush also finds a connection kept from an earlier match that no longer reaches its server.
    if (kb_online_listen(viewSubject(link->inbox_).c_str(), goneSubject(link->inbox_).c_str()) != 1 ||
        kb_online_flush(withinMs) != 1) {
        kb_online_end(1);
        return nullptr;
    }
    return link;
}

// No service at all is said at once: the server answers a request nobody hears.
Link::Answer PageLink::request(std::string_view subject, const std::string& body, int withinMs) {
    const int length = kb_online_request(std::string(subject).c_str(), body.c_str(), withinMs);
    Answer answer;
    answer.nobody = length == -2;
    if (length < 0) return answer;
    std::string text(static_cast<std::size_t>(length), '\0');
    kb_online_take_reply(text.data());
    answer.text = std::move(text);
    return answer;
}

std::deque<std::string> PageLink::takeArrived() {
    std::deque<std::string> arrived;
    for (int length = kb_online_next_length(); length >= 0; length = kb_online_next_length()) {
        std::string body(static_cast<std::size_t>(length), '\0');
        kb_online_take_next(body.data());
        arrived.push_back(std::move(body));
    }
    return arrived;
}

}  // namespace

std::unique_ptr<Link> connectServer(const std::string& url, int withinMs) {
    return PageLink::open(url, withinMs);
}

}  // namespace kb::online
