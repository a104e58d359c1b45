// The browser page: a canvas for the page, DOM events into our input state, the player's
// data folder kept in the browser's storage. Built only by the web build (Emscripten).
#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/picture_import.h"
#include "platform/platform.h"
#include "platform/web_input.h"

// The page's side: the canvas, full screen, the storage sync. Kept as written (the
// formatter does not know JavaScript).
// clang-format off
// The storage side is Module.kbStorage (web_storage.js); the game starts one step and polls.
EM_JS(void, kb_storage_open, (const char* folder, const char* pageOwned), {
    Module.kbStorage.open(UTF8ToString(folder), UTF8ToString(pageOwned).split(','));
});

EM_JS(void, kb_storage_start, (int step), {
    var s = Module.kbStorage;
    if (step === 0) s.load();
    else if (step === 1) s.save();
    else s.lock();
});

EM_JS(int, kb_storage_busy, (), { return Module.kbStorage.busy ? 1 : 0; });
EM_JS(int, kb_storage_ok, (), { return Module.kbStorage.ok ? 1 : 0; });
// A step the game no longer waits for: its late answer changes nothing.
EM_JS(void, kb_storage_give_up, (), {
    Module.kbStorage.turn += 1;
    Module.kbStorage.busy = false;
    Module.kbStorage.ok = false;
});
EM_JS(void, kb_storage_unlock, (), { Module.kbStorage.unlock(); });
// The player's own pictures, kept beside the data files.
EM_JS(void, kb_storage_keep_pictures, (const char* folder), {
    Module.kbStorage.pictureFolder = UTF8ToString(folder);
});
EM_JS(void, kb_storage_keep_page, (), { Module.kbStorage.keepPage(); });

// The page's own words and controls (web_page.html): a notice line, the back control, the
// text input for phone keyboards, the page shown when the game has ended.
EM_JS(void, kb_page_notice, (const char* text), {
    if (Module.kbNotice) Module.kbNotice(UTF8ToString(text));
});
// The way back: 0 none, 1 Escape, 2 a left click (WayBack's order).
EM_JS(void, kb_page_way_back, (int way), {
    if (Module.kbWayBack) Module.kbWayBack(way);
});
EM_JS(void, kb_page_typing, (int wanted), {
    if (Module.kbTyping) Module.kbTyping(wanted !== 0);
});
EM_JS(void, kb_page_picture, (int wanted), {
    if (Module.kbPicture) Module.kbPicture(wanted !== 0);
});

// A picture file the player chose or dropped on the page: the browser's own decoder turns
// it upright (its EXIF orientation) into pixels, no larger than four times what covers the
// card (so that a phone's photo takes little memory), which go to the game's fitter as
// 8-bit RGBA. Anything the browser cannot decode, or too large, is handed over as nothing,
// which the game refuses as it refuses a bad file. The limits and the card's size are the
// game's own (kMaxImportFileSize, kMaxImportPixels, the card picture's width and height).
EM_JS(void, kb_listen_for_pictures, (double maxBytes, double maxPixels, int cardWidth, int cardHeight), {
    function handOver(rgba, width, height) {
        var bytes = rgba ? rgba.length : 0;
        var at = Module._kb_page_picture_buffer(bytes);
        if (bytes) HEAPU8.set(rgba, at);
        Module._kb_page_picture_taken(bytes ? width : 0, bytes ? height : 0);
    }
    Module.kbPictureFile = function (file) {
        if (!file || file.size > maxBytes || typeof createImageBitmap !== 'function') return handOver(null, 0, 0);
        createImageBitmap(file, {imageOrientation: 'from-image'}).then(function (bitmap) {
            var w = bitmap.width;
            var h = bitmap.height;
            if (!w || !h || w * h > maxPixels) {
                bitmap.close();
                return handOver(null, 0, 0);
            }
            var share = Math.min(1, 4 * Math.max(cardWidth / w, cardHeight / h));
            var tw = Math.max(1, Math.round(w * share));
            var th = Math.max(1, Math.round(h * share));
            var canvas = document.createElement('canvas');
            canvas.width = tw;
            canvas.height = th;
            var context = canvas.getContext('2d');
            context.imageSmoothingEnabled = true;
            context.imageSmoothingQuality = 'high';
            context.drawImage(bitmap, 0, 0, tw, th);
            bitmap.close();
            handOver(context.getImageData(0, 0, tw, th).data, tw, th);
        }).catch(function () { handOver(null, 0, 0); });
    };
});

EM_JS(void, kb_open_canvas, (int width, int height), {
    var canvas = document.getElementById('canvas');
    canvas.width = width;
    canvas.height = height;
    var context = canvas.getContext('2d', {alpha: false});
    context.fillStyle = 'black';
    context.fillRect(0, 0, width, height);
    Module.kbPage = {canvas: canvas, context: context, image: context.createImageData(width, height)};
    // The right button belongs to the game, not to a browser menu.
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
});

// A device whose only pointer is a finger (a phone) has no pointer to show before its
// first touch.
EM_JS(int, kb_touch_only, (), { return window.matchMedia && matchMedia('(hover: none)').matches ? 1 : 0; });

EM_JS(int, kb_full_screen, (int wanted), {
    var root = document.documentElement;
    if (wanted) {
        if (!document.fullscreenElement && root.requestFullscreen) {
            root.requestFullscreen().catch(function () {});
        }
    } else if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
    }
    return document.fullscreenElement ? 1 : 0;
});

EM_JS(void, kb_show_page, (const void* rgba, int bytes), {
    var page = Module.kbPage;
    page.image.data.set(HEAPU8.subarray(rgba, rgba + bytes));
    // A tab in the background draws nothing; it shows the newest page when it comes back.
    page.behind = document.hidden;
    if (!page.behind) page.context.putImageData(page.image, 0, 0);
});

// Sleeping until input comes. The game sleeps in kb_sleep_until_input; any input the page
// hears (or the tab coming back into view) ends the sleep once the game's own listeners have
// taken it in: the wake goes through a task of its own, after the whole event is handled.
EM_JS(void, kb_listen_for_wakes, (), {
    var wake = function () {
        if (Module.kbWake) setTimeout(Module.kbWake, 0);
    };
    (['mousemove', 'mousedown', 'mouseup', 'mouseleave', 'touchstart', 'touchmove', 'touchend', 'touchcancel',
      'keydown', 'keyup', 'blur', 'focus', 'visibilitychange', 'pointerdown', 'pointerup', 'click', 'beforeinput',
      'input', 'compositionend', 'gamepadconnected', 'gamepaddisconnected']).forEach(function (type) {
        window.addEventListener(type, wake, {capture: true, passive: true});
    });
    document.addEventListener('visibilitychange', function () {
        var page = Module.kbPage;
        if (!document.hidden && page && page.behind) {
            page.context.putImageData(page.image, 0, 0);
            page.behind = false;
        }
    });
});

EM_ASYNC_JS(void, kb_sleep_until_input, (int ms), {
    await new Promise(function (resolve) {
        var timer = 0;
        var done = function () {
            clearTimeout(timer);
            Module.kbWake = null;
            resolve();
        };
        timer = setTimeout(done, ms);
        Module.kbWake = done;
    });
});

// The gamepads as the Gamepad API shows them now, into `out`: for each slot up to `slots`,
// connected (0 or 1), the first 16 buttons pressed (0 or 1) and the left stick's x and y.
// Gives the number of slots filled. A pad not in the standard mapping is read all the same.
EM_JS(int, kb_read_pads, (double* out, int slots), {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var n = Math.min(pads ? pads.length : 0, slots);
    var base = out >> 3;
    for (var i = 0; i < n; i++) {
        var pad = pads[i];
        var at = base + i * 19;
        var on = pad && pad.connected !== false;
        HEAPF64[at] = on ? 1 : 0;
        for (var b = 0; b < 16; b++) {
            var button = on && pad.buttons ? pad.buttons[b] : null;
            HEAPF64[at + 1 + b] = button && (button.pressed || button === 1.0) ? 1 : 0;
        }
        HEAPF64[at + 17] = on && pad.axes && pad.axes.length > 0 ? Number(pad.axes[0]) || 0 : 0;
        HEAPF64[at + 18] = on && pad.axes && pad.axes.length > 1 ? Number(pad.axes[1]) || 0 : 0;
    }
    return n;
});

// A focused control of the page's own (Back, Choose Picture, the notice's close) takes Enter
// and Space; the phone keyboard's text input is the game's.
EM_JS(int, kb_page_control_focused, (), {
    var active = document.activeElement;
    if (!active) return 0;
    return active.tagName === 'BUTTON' || (active.tagName === 'INPUT' && active.type === 'file') ? 1 : 0;
});

// What a screen reader says of the page shown now: the live region beside the canvas.
EM_JS(void, kb_page_speak, (const char* line), {
    if (Module.kbSpeak) Module.kbSpeak(UTF8ToString(line));
});

// A message from the network sets Module.kbNews (and ends the sleep); this takes it down.
EM_JS(int, kb_take_news, (), {
    var news = Module.kbNews ? 1 : 0;
    Module.kbNews = false;
    return news;
});

EM_JS(void, kb_set_cursor, (int hidden), {
    if (Module.kbPage) Module.kbPage.canvas.style.cursor = hidden ? 'none' : 'default';
});

// The page tells whoever looks (a player's developer tools, the browser test) that the
// game has ended and how, as a process's exit status does.
EM_JS(void, kb_ended, (int status), {
    if (Module.kbPage) Module.kbPage.canvas.style.cursor = 'default';
    document.body.dataset.exitStatus = String(status);
    if (Module.kbEnded) Module.kbEnded(status);
});

EM_JS(void, kb_report, (const char* text), { console.error('KELTA BOSKAN: ' + UTF8ToString(text)); });
// clang-format on

namespace kb {

namespace {

namespace fs = std::filesystem;

// The pixels of a picture the page decoded, on their way to the fitter.
std::vector<std::uint8_t> chosenPixels;
// The card's picture size (the same as the game's own, which the platform does not know).
constexpr int kCardPictureWidth = 120;
constexpr int kCardPictureHeight = 180;

// The game folder inside the page: the pictures are packed straight into its sprites
// folder, its data folder is the browser's storage, and the shipped data files are packed
// beside it, read only, to start a first visit from.
constexpr const char* kGameFolder = "/kelta-boskan";
constexpr const char* kDataFolder = "/kelta-boskan/data";
constexpr const char* kPictureFolder = "/kelta-boskan/sprites";
// Where a picture chosen on the page waits, fitted, for the add form to take it.
constexpr const char* kChosenPictureFolder = "/chosen";
constexpr const char* kShippedData = "/shipped/data";
constexpr const char* kCanvas = "#canvas";

// A game loop that polls without pausing would keep the browser from delivering events and
// from showing the canvas; a poll this long after the last turn given to the browser
// gives it one.
constexpr double kLongestBusyMs = 16.0;

// The shipped roster, which the game only reads: always the copy of the page being played,
// never one a storage kept from an earlier release.
constexpr const char* kPageOwnedFile = "kelta_boskan_card_2.dat";
// The files of the data folder the storage never keeps: the shipped roster, and the file the
// copies of the game on one disk lock (the tabs share the browser's lock instead).
constexpr const char* kNotStored = "kelta_boskan_card_2.dat,kelta_boskan.lock";

// How long the game waits for the browser's storage. Each step has its own limit in the
// page (web_storage.js) as well; this one only ends a wait that nothing would end.
constexpr double kStorageStepLimitMs = 4500;
// Another tab holds the lock for at most a reload and two saves, each with its time limit.
constexpr double kLockWaitLimitMs = 12000;

// What the page says once when the browser's storage refuses the game's files: every later
// change is refused as well (a refused save puts the files back), so nothing is kept.
constexpr const char* kNothingKept = "Changes cannot be saved in this browser";

enum class StorageStep { load = 0, save = 1, lock = 2 };

// Runs one storage step, giving the browser its turns until it is done or the time is up.
// False when the storage refused it or took too long.
bool storageStep(StorageStep step, double limitMs) {
    kb_storage_start(static_cast<int>(step));
    const double started = emscripten_get_now();
    while (kb_storage_busy()) {
        if (emscripten_get_now() - started > limitMs) {
            kb_storage_give_up();
            return false;
        }
        emscripten_sleep(5);
    }
    return kb_storage_ok() != 0;
}

// Says once per visit that nothing the player changes is kept.
void tellNothingKept() {
    static bool told = false;
    if (told) return;
    told = true;
    kb_page_notice(kNothingKept);
}

// Brings the player's data folder in from the browser's storage. A first visit (or a file
// the storage does not have yet) starts from the shipped file. Without the storage (a
// browser that refuses it) the game still plays, from files kept for this visit only.
void prepareGameFolder() {
    std::error_code e;
    fs::create_directories(kDataFolder, e);
    kb_storage_open(kDataFolder, kNotStored);
    kb_storage_keep_pictures(kPictureFolder);
    const bool loaded = storageStep(StorageStep::load, kStorageStepLimitMs);
    // A file the storage does not hold (a first visit) starts as shipped; the shipped roster
    // is always this page's.
    const auto copyShipped = [&e] {
        bool copied = false;
        for (const auto& entry : fs::directory_iterator(kShippedData, e)) {
            const fs::path own = fs::path(kDataFolder) / entry.path().filename();
            if (entry.path().filename() == kPageOwnedFile) {
                fs::copy_file(entry.path(), own, fs::copy_options::overwrite_existing, e);
                fs::permissions(own, fs::perms::owner_read, e);
            } else if (!fs::exists(own, e)) {
                copied |= fs::copy_file(entry.path(), own, e);
            }
        }
        return copied;
    };
    const bool copied = copyShipped();
    bool kept = loaded;
    if (loaded && copied && !storageStep(StorageStep::save, kStorageStepLimitMs)) {
        // The refused save put back what the storage holds, which is nothing yet.
        copyShipped();
        kept = false;
    }
    if (!kept) {
        // Whatever a save later fails to keep goes back to what the game starts from now.
        kb_storage_keep_page();
        tellNothingKept();
    }
    // The shipped files stay as shipped, whatever a path that strays there asks.
    for (const auto& entry : fs::directory_iterator(kShippedData, e)) {
        fs::permissions(entry.path(), fs::perms::owner_read, e);
    }
    fs::permissions(kShippedData, fs::perms::owner_read | fs::perms::owner_exec, e);
    if (::chdir(kGameFolder) != 0) kb_report("no game folder in the page");
}

class WebBackend : public Backend {
  public:
    WebBackend() { prepareGameFolder(); }

    Display open(bool fullscreen) override {
        shown_.forget();
        if (!opened_) {
            opened_ = true;
            kb_open_canvas(kPageWidth, kPageHeight);
            listen();
            kb_listen_for_wakes();
            kb_listen_for_pictures(static_cast<double>(kMaxImportFileSize), static_cast<double>(kMaxImportPixels),
                                   kCardPictureWidth, kCardPictureHeight);
            facilityInput().finger = kb_touch_only() != 0;
        }
        // The page fills the browser window already; full screen is the browser's own,
        // which a browser grants only soon after a click or key, so it may not be had.
        return kb_full_screen(fullscreen ? 1 : 0) != 0 ? Display::fullScreen : Display::window;
    }

    bool present(const std::uint32_t* pixels) override {
        if (!opened_) return true;
        // A game waiting for a click shows the same page a hundred times a second; the
        // canvas keeps what it was given, so an unchanged page costs one comparison.
        if (!shown_.changed(pixels)) return false;
        web::toCanvasPixels(pixels, rgba_.data(), rgba_.size());
        kb_show_page(rgba_.data(), static_cast<int>(sizeof(std::uint32_t) * rgba_.size()));
        return true;
    }

    void pumpEvents(InputState& in) override {
        // Events reach the callbacks only while the browser has its turn.
        if (emscripten_get_now() - lastTurnMs_ > kLongestBusyMs) giveTurn(0);
        // The browser brings the pads up to date only in its own turn: between two turns the
        // screens' many looks at the keys read them once.
        if (padsStale_) pollPads(in);
        in.active = active_;
    }

    void sleepMs(int ms) override { giveTurn(ms); }

    void waitEvents(InputState& in, int ms) override {
        // A message from the network, come meanwhile or while sleeping, ends the game's wait
        // as input does.
        bool news = kb_take_news() != 0;
        if (!news) {
            // No event says that a pad's button went down: with a pad there, the sleep comes
            // back to look at it every frame of the browser's.
            kb_sleep_until_input(std::max(in.padCount() > 0 ? std::min(ms, kPadLookMs) : ms, 0));
            news = kb_take_news() != 0;
        }
        pollPads(in);
        if (news) wakeFromAnyThread();
        lastTurnMs_ = emscripten_get_now();
        in.active = active_;
    }

    void setPointer(int x, int y, bool hidden) override {
        // A page cannot move the system pointer; the game's idea of it moves, as on the
        // desktop, until the real one moves.
        kb_set_cursor(hidden ? 1 : 0);
        InputState& in = facilityInput();
        in.x = x;
        in.y = y;
    }

    [[noreturn]] void exitProgram(int status) override {
        // The page stays as the game left it (the shutdown lines); closing the tab or
        // reloading it is up to the player. Every file was saved when it was written.
        emscripten_html5_remove_all_event_listeners();
        kb_ended(status);
        for (;;) emscripten_sleep(3'600'000);
    }

    // One save of the storage per file written, with its time limit; a refused save has put
    // the data folder back as the storage holds it.
    bool filesChanged() override {
        if (storageStep(StorageStep::save, kStorageStepLimitMs)) return true;
        tellNothingKept();
        return false;
    }

    void dataLockTaken() override {
        // Without the lock in time the change goes ahead alone rather than never.
        locked_ = storageStep(StorageStep::lock, kLockWaitLimitMs);
        // What another tab saved is what the change is made to. A storage that cannot be
        // read leaves the folder as this page last knew it.
        storageStep(StorageStep::load, kStorageStepLimitMs);
    }

    void dataLockReleased() override {
        if (locked_) kb_storage_unlock();
        locked_ = false;
    }

    void offerWayBack(WayBack way) override {
        if (way == wayBack_) return;
        wayBack_ = way;
        kb_page_way_back(static_cast<int>(way));
    }

    void wantTypedText(bool wanted) override { kb_page_typing(wanted ? 1 : 0); }

    void wantPicture(bool wanted) override { kb_page_picture(wanted ? 1 : 0); }

    void speak(const std::string& line) override { kb_page_speak(line.c_str()); }

  private:
    static constexpr int kPadSlots = 4;
    static constexpr int kPadValues = 19;
    static constexpr int kPadLookMs = 16;

    void pollPads(InputState& in) {
        std::array<double, kPadSlots * kPadValues> raw{};
        const int filled = std::clamp(kb_read_pads(raw.data(), kPadSlots), 0, kPadSlots);
        std::array<web::PadReading, kPadSlots> slots{};
        for (int i = 0; i < filled; ++i) {
            const double* at = raw.data() + i * kPadValues;
            web::PadReading& pad = slots[static_cast<std::size_t>(i)];
            pad.connected = at[0] != 0;
            for (std::size_t b = 0; b < pad.pressed.size(); ++b) pad.pressed[b] = at[1 + b] != 0;
            pad.stickX = at[17];
            pad.stickY = at[18];
        }
        pads_.update(in, std::span<const web::PadReading>(slots.data(), static_cast<std::size_t>(filled)));
        padsStale_ = false;
    }

    void giveTurn(int ms) {
        emscripten_sleep(static_cast<unsigned>(std::max(ms, 0)));
        lastTurnMs_ = emscripten_get_now();
        padsStale_ = true;
    }

    void listen() {
        void* self = this;
        emscripten_set_mousemove_callback(kCanvas, self, true, onMouse);
        emscripten_set_mousedown_callback(kCanvas, self, true, onMouse);
        // A release anywhere counts, as it does for a window holding the pointer.
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, true, onMouse);
        emscripten_set_mouseleave_callback(kCanvas, self, true, onMouse);
        emscripten_set_touchstart_callback(kCanvas, self, true, onTouch);
        emscripten_set_touchmove_callback(kCanvas, self, true, onTouch);
        emscripten_set_touchend_callback(kCanvas, self, true, onTouch);
        emscripten_set_touchcancel_callback(kCanvas, self, true, onTouch);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, true, onKey);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, true, onKey);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, true, onFocus);
        emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, true, onFocus);
    }

    // Canvas CSS pixels to page pixels: the canvas is the page alone, scaled by the page's
    // style, so the black bars around it are outside it.
    static web::PagePoint pointOf(long cssX, long cssY) {
        double width = 0;
        double height = 0;
        emscripten_get_element_css_size(kCanvas, &width, &height);
        return web::pagePoint(static_cast<double>(cssX), static_cast<double>(cssY), width, height);
    }

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
        web::MouseEvent kind = web::MouseEvent::move;
        switch (type) {
            case EMSCRIPTEN_EVENT_MOUSEDOWN:
                kind = web::MouseEvent::down;
                break;
            case EMSCRIPTEN_EVENT_MOUSEUP:
                kind = web::MouseEvent::up;
                break;
            case EMSCRIPTEN_EVENT_MOUSELEAVE:
                kind = web::MouseEvent::leave;
                break;
            default:
                break;
        }
        return web::mouseEvent(facilityInput(), kind, pointOf(e->targetX, e->targetY), e->button);
    }

    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
        InputState& in = facilityInput();
        web::PagePoint at{in.x, in.y};
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            at = pointOf(t.targetX, t.targetY);
            break;
        }
        web::TouchEvent kind = web::TouchEvent::move;
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART:
                kind = web::TouchEvent::start;
                break;
            case EMSCRIPTEN_EVENT_TOUCHEND:
                kind = web::TouchEvent::end;
                break;
            case EMSCRIPTEN_EVENT_TOUCHCANCEL:
                kind = web::TouchEvent::cancel;
                break;
            default:
                break;
        }
        web::touchEvent(in, kind, at);
        return true;  // no scrolling, no zooming, no mouse events made up from the touch
    }

    static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
        const web::KeyEvent key{e->code,         e->key,         e->ctrlKey != 0,
                                e->metaKey != 0, e->altKey != 0, kb_page_control_focused() != 0};
        InputState& in = facilityInput();
        return type == EMSCRIPTEN_EVENT_KEYUP ? web::keyUp(in, key) : web::keyDown(in, key);
    }

    static EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void* self) {
        auto* backend = static_cast<WebBackend*>(self);
        backend->active_ = type == EMSCRIPTEN_EVENT_FOCUS;
        if (!backend->active_) facilityInput().releaseAll();
        return false;
    }

    bool opened_ = false;
    bool active_ = true;
    bool locked_ = false;
    WayBack wayBack_ = WayBack::none;
    web::Gamepads pads_;
    double lastTurnMs_ = 0;
    bool padsStale_ = true;
    ShownPage shown_;
    std::vector<std::uint32_t> rgba_ = std::vector<std::uint32_t>(kPageWidth * kPageHeight);
};

}  // namespace

// The page's own controls call these: the back control presses Escape (or taps), the phone
// keyboard's input types characters and Enter (web_page.html).
extern "C" {

EMSCRIPTEN_KEEPALIVE void kb_page_hold(int scanCode, int down) {
    if (scanCode <= 0 || scanCode > 255) return;
    InputState& in = facilityInput();
    if (down == 0) {
        in.releaseKey(scanCode);
        return;
    }
    in.pressKey(scanCode);
    // As the keyboard's own key, the press also types its key (a text field ends on it).
    if (scanCode == kScanEscape) in.pushKey("\x1B");
    if (scanCode == kScanEnter) in.pushKey("\x0D");
}

// The back control where the way back is a left click: a tap, as a finger's on the page.
EMSCRIPTEN_KEEPALIVE void kb_page_tap() {
    InputState& in = facilityInput();
    in.pressButton(1);
    in.releaseButton(1);
}

// Room for the pixels of a picture the page decoded, for kb_page_picture_taken.
EMSCRIPTEN_KEEPALIVE std::uint8_t* kb_page_picture_buffer(int bytes) {
    chosenPixels.assign(static_cast<std::size_t>(std::max(bytes, 0)), 0);
    return chosenPixels.data();
}

// The page's picture (width x height RGBA in the buffer; 0 x 0 when the browser could not
// decode it) is fitted to a card and written as a file the add form takes as it takes a file
// dropped on the window. A picture that cannot be had is an empty file, refused as such.
EMSCRIPTEN_KEEPALIVE void kb_page_picture_taken(int width, int height) {
    std::vector<std::uint32_t> fitted;
    std::vector<std::uint8_t> bmp;
    if (fitRgbaPixels(chosenPixels, width, height, kCardPictureWidth, kCardPictureHeight, fitted) == PictureRead::ok)
        bmp = encodeBmp24(fitted, kCardPictureWidth, kCardPictureHeight);
    chosenPixels.clear();
    chosenPixels.shrink_to_fit();
    static int chosen = 0;
    std::error_code e;
    fs::create_directories(kChosenPictureFolder, e);
    const std::string path = std::string(kChosenPictureFolder) + "/picture-" + std::to_string(++chosen) + ".bmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    if (!bmp.empty()) std::fwrite(bmp.data(), 1, bmp.size(), file);
    std::fclose(file);
    // Only the newest choice is of use: the older files go.
    if (chosen > 1)
        fs::remove(std::string(kChosenPictureFolder) + "/picture-" + std::to_string(chosen - 1) + ".bmp", e);
    facilityInput().pushDrop(path);
}

EMSCRIPTEN_KEEPALIVE void kb_page_type(int code) {
    InputState& in = facilityInput();
    if (code == 8) {
        in.pushKey("\x08");
    } else {
        in.pushCharacter(code);
    }
}

}  // extern "C"

std::unique_ptr<Backend> makeGameBackend(const std::string& /*windowTitle*/) {
    // The page's own title names the game.
    return std::make_unique<WebBackend>();
}

}  // namespace kb
