// The device's side of an online match in the browser: the page's NATS client (KbOnline,
// src/online/device/browser/online_link.js, loaded on demand) carries the bodies this builds and
// reads (device_messages.cpp). The game waits for the client's promises as for a sleep.
#include <emscripten.h>

#include "online/device/device_link.h"
#include "online/protocol/subjects.h"
#include "platform/platform.h"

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

// Beats sealed ahead: enough for two minutes, for a hidden tab whose game loop the browser
// lets run only about once a minute; sealed again when fewer than one minute's are left.
constexpr int kBeatsAhead = 40;
constexpr int kBeatsLow = 20;
constexpr std::size_t kLongestInbox = 128;

}  // namespace

std::unique_ptr<DeviceLink> DeviceLink::connect(const std::string& url) {
    if (kb_online_connect(url.c_str(), kReachWithinMs) != 1) return nullptr;
    std::unique_ptr<DeviceLink> link(new DeviceLink());
    std::string inbox(kLongestInbox, '\0');
    if (kb_online_inbox(inbox.data(), static_cast<int>(inbox.size())) != 1) return nullptr;
    link->inbox_ = inbox.c_str();
    // The flush also finds a connection kept from an earlier match that no longer reaches its server.
    if (kb_online_listen(viewSubject(link->inbox_).c_str(), goneSubject(link->inbox_).c_str()) != 1 ||
        kb_online_flush(kReachWithinMs) != 1) {
        kb_online_end(1);
        return nullptr;
    }
    return link;
}

DeviceLink::~DeviceLink() {
    kb_online_end(0);
}

namespace {

// The answer to a request, or nothing when none came within the limit. No service at all is
// said at once (the server answers a request nobody hears): `nobody` is then set.
std::optional<std::string> ask(std::string_view subject, const std::string& body, int withinMs, bool& nobody) {
    const int length = kb_online_request(std::string(subject).c_str(), body.c_str(), withinMs);
    nobody = length == -2;
    if (length < 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(length), '\0');
    kb_online_take_reply(text.data());
    return text;
}

}  // namespace

JoinResult DeviceLink::join(const std::string& kind, const std::string& code) {
    bool nobody = false;
    const std::optional<std::string> helloText = ask(kHelloSubject, helloRequest(), kReachWithinMs, nobody);
    if (!helloText) return nobody ? JoinResult::noService : JoinResult::unreachable;
    const Hello hello = readHello(*helloText);
    if (hello.result != JoinResult::joined) return hello.result;
    const std::optional<std::string> body = joinRequest(keys_, hello.servicePub, kind, code, inbox_);
    if (!body) return JoinResult::noRoom;
    const std::optional<std::string> text = ask(hello.to, *body, kReachWithinMs, nobody);
    if (!text) return JoinResult::unreachable;
    JoinReply answer = readJoinReply(*text, keys_, hello.servicePub);
    if (answer.result != JoinResult::joined) return answer.result;
    room_ = answer.room;
    token_ = answer.token;
    player_ = answer.player;
    key_ = answer.key;
    joined_ = true;
    kb_online_start_beats(matchSubject(token_).c_str(), goneSubject(inbox_).c_str(), kHeartbeatEveryMs);
    supplyBeats();
    return JoinResult::joined;
}

std::optional<View> DeviceLink::takeView() {
    if (!joined_) return std::nullopt;
    std::optional<View> newest;
    for (int length = kb_online_next_length(); length >= 0; length = kb_online_next_length()) {
        std::string body(static_cast<std::size_t>(length), '\0');
        kb_online_take_next(body.data());
        consider(body, newest);
    }
    take(newest);
    supplyBeats();
    return newest;
}

// The beats carry the newest view seen (the service sends it again to a device behind) and
// numbers above every act sent so far: an act sent after them makes them replays, so they
// are sealed again after each act and each new view.
void DeviceLink::supplyBeats() {
    if (!joined_) return;
    if (finished_) {
        kb_online_clear_beats();
        return;
    }
    const bool stale = beatsSealedSeen_ != newestSeen_.load();
    if (!stale && kb_online_beats_left() >= kBeatsLow) return;
    kb_online_clear_beats();
    for (int i = 0; i < kBeatsAhead; ++i) {
        kb_online_add_beat(sealedAct(key_, room_, player_, ++seq_, "beat", {{"seen", newestSeen_.load()}}).c_str());
    }
    beatsSealedSeen_ = newestSeen_.load();
}

void DeviceLink::send(const std::string& act, std::initializer_list<std::pair<const char*, std::int64_t>> numbers) {
    if (!joined_) return;
    kb_online_publish(matchSubject(token_).c_str(), sealedAct(key_, room_, player_, ++seq_, act, numbers).c_str(),
                      goneSubject(inbox_).c_str());
    beatsSealedSeen_ = -1;
    supplyBeats();
}

bool DeviceLink::resume() {
    bool nobody = false;
    const std::optional<std::string> text =
        ask(kResumeSubject, resumeRequest(key_, room_, token_, player_, ++seq_), kReachWithinMs, nobody);
    noService_ = nobody;
    // The beats sealed ahead are older than the resume now: seal them again.
    beatsSealedSeen_ = -1;
    supplyBeats();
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
    if (!joined_) return;
    kb_online_clear_beats();
    kb_online_publish(matchSubject(token_).c_str(), sealedAct(key_, room_, player_, ++seq_, "leave", {}).c_str(),
                      goneSubject(inbox_).c_str());
    // Without a server the message cannot go; the service's silence limit tells the other.
    if (kb_online_connected() == 1) kb_online_flush(kReachWithinMs);
}

bool DeviceLink::serverLost() {
    if (lost_) return true;
    const double now = secondsNow();
    if (kb_online_connected() == 1) {
        downSince_ = -1;
        if (joined_ && kb_online_gone() == 1 && !finished_ && !resume() && endedAtSeconds_ < 0) {
            lost_ = true;
        }
        // The view of the end never came.
        if (endedAtSeconds_ >= 0 && !finished_ && now - endedAtSeconds_ > kReachWithinMs / 1000.0) lost_ = true;
        return lost_;
    }
    if (downSince_ < 0) downSince_ = now;
    return now - downSince_ > kReachWithinMs / 1000.0;
}

}  // namespace kb::online
