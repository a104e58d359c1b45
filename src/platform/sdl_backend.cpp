// The real window: SDL2 renderer, one streaming texture, events turned into our input state.
#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace kb {

namespace {

// The system's requests to end (SIGTERM, SIGINT, SIGHUP from a closed terminal) are obeyed
// as an orderly end at every moment, the start-up before the window included: until SDL
// takes SIGINT and SIGTERM over (and wakes its event wait for them), they are noted here and
// turned into the request at the first poll. SDL passes SIGHUP over, so it is handed on to
// SDL as a SIGTERM.
volatile std::sig_atomic_t endAskedBeforeWindow = 0;
volatile std::sig_atomic_t sdlTookEndSignals = 0;

extern "C" void noteEndRequest(int signalNumber) {
    if (signalNumber == SIGHUP && sdlTookEndSignals) {
        ::kill(::getpid(), SIGTERM);
        return;
    }
    endAskedBeforeWindow = 1;
}

bool ourHandler(int signalNumber) {
    struct sigaction now {};
    return ::sigaction(signalNumber, nullptr, &now) == 0 && now.sa_handler == noteEndRequest;
}

// Only where nobody chose otherwise (a program started with nohup keeps ignoring SIGHUP).
void catchEndRequests() {
    struct sigaction note {};
    note.sa_handler = noteEndRequest;
    sigemptyset(&note.sa_mask);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_DFL) ::sigaction(s, &note, nullptr);
    }
}

// SDL installs its own SIGINT and SIGTERM handlers only where it finds the default one; the
// three signals are held back meanwhile, so that none is lost or ends the program by itself.
bool initialiseSdl() {
    sigset_t ends;
    sigset_t previous;
    sigemptyset(&ends);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ends, s);
    ::sigprocmask(SIG_BLOCK, &ends, &previous);
    for (const int s : {SIGINT, SIGTERM})
        if (ourHandler(s)) ::signal(s, SIG_DFL);
    const bool ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    // Gamepads are welcome, not needed: without them (no joystick support) the game plays on.
    if (ok) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    // The add form takes a picture file dropped on the window (drop events are on by
    // default); dropped text it does not take, and every such event would carry a copy of
    // the text for the game to free.
    if (ok) SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    for (const int s : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) catchEndRequests();
    }
    sdlTookEndSignals = 1;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

// SDL's scancodes are the USB HID numbers the key table is written in.
static_assert(SDL_SCANCODE_ESCAPE == 41 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_KP_ENTER == 88 &&
              SDL_SCANCODE_BACKSPACE == 42 && SDL_SCANCODE_TAB == 43 && SDL_SCANCODE_SPACE == 44 &&
              SDL_SCANCODE_RIGHT == 79 && SDL_SCANCODE_LEFT == 80 && SDL_SCANCODE_DOWN == 81 && SDL_SCANCODE_UP == 82 &&
              SDL_SCANCODE_INSERT == 73 && SDL_SCANCODE_HOME == 74 && SDL_SCANCODE_PAGEUP == 75 &&
              SDL_SCANCODE_DELETE == 76 && SDL_SCANCODE_END == 77 && SDL_SCANCODE_PAGEDOWN == 78 &&
              SDL_SCANCODE_F1 == 58 && SDL_SCANCODE_F12 == 69);

const GameKey* gameKeyOf(SDL_Scancode s) {
    return keyAtUsbUsage(static_cast<int>(s));
}

int drawCount = 0;

// A standard pad's buttons as the game takes them; others do nothing.
struct PadButton {
    SDL_GameControllerButton button;
    PadControl control;
};
constexpr PadButton kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, PadControl::south},        {SDL_CONTROLLER_BUTTON_B, PadControl::east},
    {SDL_CONTROLLER_BUTTON_BACK, PadControl::back},      {SDL_CONTROLLER_BUTTON_START, PadControl::start},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadControl::up},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadControl::down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadControl::left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadControl::right},
};

bool padControlOf(Uint8 button, PadControl& control) {
    for (const PadButton& b : kPadButtons) {
        if (b.button == button) {
            control = b.control;
            return true;
        }
    }
    return false;
}

constexpr double kStickRange = 32767.0;

// UTF-8 text from SDL into 8-bit characters: U+0020 to U+00FF keep their code, the rest go.
void queueText(const char* text, InputState& in) {
    while (*text) {
        const Utf8Character c = firstUtf8Character(text);
        text += c.length;
        if (c.code >= 0) in.pushCharacter(c.code);
    }
}

class SdlBackend : public Backend {
  public:
    explicit SdlBackend(std::string title) : title_(std::move(title)) { catchEndRequests(); }

    ~SdlBackend() override { close(); }

    Display open(bool fullscreen) override {
        shown_.forget();
        if (!window_ && !create()) {
            // Without a window nobody can see the game: say why; the game ends itself.
            std::fprintf(stderr, "KELTA BOSKAN cannot open its window: %s\n", failure_.c_str());
            close();
            return Display::none;
        }
        const Uint32 want = fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
        if (SDL_SetWindowFullscreen(window_, want) != 0 && fullscreen) {
            SDL_SetWindowFullscreen(window_, 0);  // no full screen to be had: stay a window
            return Display::window;
        }
        return fullscreen ? Display::fullScreen : Display::window;
    }

    bool present(const std::uint32_t* pixels) override {
        if (!renderer_) return true;
        // An unchanged page costs one comparison instead of an upload and a render: the
        // window already shows it (and is redrawn from the texture when exposed). A hidden
        // or minimised window draws nothing; it keeps the newest page for when it is seen.
        const bool changed = shown_.changed(pixels);
        if (changed) textureBehind_ = true;
        if (textureBehind_ && seen()) showNewestPage();
        return changed;
    }

    void pumpEvents(InputState& in) override {
        if (endAskedBeforeWindow) {
            endAskedBeforeWindow = 0;
            in.terminationAsked = true;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e, in);
        noteFocus(in);
    }

    bool endAsked(InputState& in) override {
        // Before the window SDL is not there to ask; the signal is noted all the same.
        if (!sdlTookEndSignals) return endAskedBeforeWindow != 0 || in.terminationAsked;
        pumpEvents(in);
        return in.terminationAsked;
    }

    void waitEvents(InputState& in, int ms) override {
        // SDL sleeps in poll() on the X connection: woken by any event, by the close button's
        // message, by SIGTERM, SIGINT or SIGHUP (which interrupt the poll and come back as
        // SDL_QUIT) and by the server going away (Xlib then ends the program, as in any poll).
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms < 1 ? 1 : ms)) handle(e, in);
        pumpEvents(in);
    }

    void noteFocus(InputState& in) {
        // Only a window with both the pointer and the keyboard counts as active for the
        // mouse; but keys are let go only when the keyboard goes elsewhere, so that a key
        // held while the pointer wanders off the window is still held when it comes back.
        const Uint32 flags = window_ ? SDL_GetWindowFlags(window_) : 0;
        const bool keyboard = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
        if (!keyboard && hadKeyboard_) in.releaseAll();
        hadKeyboard_ = keyboard;
        in.active = keyboard && (flags & SDL_WINDOW_MOUSE_FOCUS);
    }

    void sleepMs(int ms) override { SDL_Delay(static_cast<Uint32>(ms)); }

    // Where the system has a keyboard of its own on the screen (a phone, a tablet), it stands
    // there only while a field is open; elsewhere typed text stays on throughout, so that a
    // letter still cuts a pause short.
    void wantTypedText(bool wanted) override {
        if (!window_ || !SDL_HasScreenKeyboardSupport()) return;
        if (wanted) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }

    // SDL_PushEvent may be called from any thread; a wait on the event queue ends with it.
    void wake() override {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
    }

    void setPointer(int x, int y, bool hidden) override {
        if (!window_) return;
        SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
        int wx = 0;
        int wy = 0;
        SDL_RenderLogicalToWindow(renderer_, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
        SDL_WarpMouseInWindow(window_, wx, wy);
        InputState& in = facilityInput();
        in.x = x;
        in.y = y;
    }

    [[noreturn]] void exitProgram(int status) override {
        close();
        std::exit(status);
    }

  private:
    bool create() {
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        if (!initialiseSdl()) return fail(SDL_GetError());
        // With no display SDL falls back to drivers that draw into memory, and the game would
        // run on where nobody can see or stop it. Only someone who asks for one gets it.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && driver == asked))
            return fail("no display answers (DISPLAY or WAYLAND_DISPLAY)");
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPageWidth,
                                   kPageHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) return fail(SDL_GetError());
        SDL_SetWindowMinimumSize(window_, kPageWidth / 2, kPageHeight / 2);
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return fail(SDL_GetError());
        SDL_RenderSetLogicalSize(renderer_, kPageWidth, kPageHeight);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kPageWidth,
                                     kPageHeight);
        if (!texture_) return fail(SDL_GetError());
        std::vector<std::uint32_t> black(kPageWidth * kPageHeight, kBlack);
        SDL_UpdateTexture(texture_, nullptr, black.data(), kPageWidth * 4);
        if (SDL_HasScreenKeyboardSupport()) {
            SDL_StopTextInput();
        } else {
            SDL_StartTextInput();
        }
        return true;
    }

    bool fail(const std::string& why) {
        failure_ = why.empty() ? std::string("the window system said no more") : why;
        return false;
    }

    void close() {
        for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
        pads_.clear();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        SDL_Quit();
    }

    bool seen() const { return window_ && !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)); }

    // The newest page the game gave, uploaded if the texture does not hold it yet, on screen.
    void showNewestPage() {
        if (textureBehind_ && shown_.pixels()) {
            SDL_UpdateTexture(texture_, nullptr, shown_.pixels(), kPageWidth * 4);
            textureBehind_ = false;
        }
        redraw();
    }

    void redraw() {
        ++drawCount;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    void setPosition(float lx, float ly, InputState& in) {
        const int x = static_cast<int>(std::floor(lx));
        const int y = static_cast<int>(std::floor(ly));
        // The black bars around a scaled page are outside the page.
        if (x < 0 || y < 0 || x >= kPageWidth || y >= kPageHeight) {
            in.x = in.y = -1;
        } else {
            in.x = x;
            in.y = y;
        }
    }

    static int buttonBit(Uint8 button) {
        switch (button) {
            case SDL_BUTTON_LEFT:
                return 1;
            case SDL_BUTTON_RIGHT:
                return 2;
            case SDL_BUTTON_MIDDLE:
                return 4;
            default:
                return 0;
        }
    }

    void handle(const SDL_Event& e, InputState& in) {
        switch (e.type) {
            case SDL_MOUSEMOTION:
                setPosition(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), in);
                break;
            case SDL_MOUSEBUTTONDOWN:
                setPosition(static_cast<float>(e.button.x), static_cast<float>(e.button.y), in);
                in.pressButton(buttonBit(e.button.button));
                break;
            case SDL_MOUSEBUTTONUP:
                setPosition(static_cast<float>(e.button.x), static_cast<float>(e.button.y), in);
                in.releaseButton(buttonBit(e.button.button));
                break;
            case SDL_KEYDOWN: {
                // The typed characters come as SDL_TEXTINPUT.
                if (const GameKey* key = gameKeyOf(e.key.keysym.scancode)) {
                    in.pressKey(key->scanCode);
                    if (const std::string typed = typedBy(*key); !typed.empty()) in.pushKey(typed);
                }
                break;
            }
            case SDL_KEYUP: {
                if (const GameKey* key = gameKeyOf(e.key.keysym.scancode)) in.releaseKey(key->scanCode);
                break;
            }
            case SDL_TEXTINPUT:
                queueText(e.text.text, in);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                openPad(e.cdevice.which, in);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                closePad(e.cdevice.which, in);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                PadControl control{};
                if (padControlOf(e.cbutton.button, control))
                    in.padControl(e.cbutton.which, control, e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            }
            case SDL_CONTROLLERAXISMOTION:
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                    moveStick(e.caxis.which, e.caxis.axis, e.caxis.value, in);
                }
                break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    in.pushDrop(e.drop.file);
                    SDL_free(e.drop.file);
                }
                break;
            case SDL_QUIT:
                // SIGINT or SIGTERM (the close button comes as a window event): not a key
                // that only some screens take, but a request every screen obeys.
                in.terminationAsked = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        in.pushKey(closeKey);
                        break;
                    case SDL_WINDOWEVENT_LEAVE:
                        in.x = in.y = -1;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        in.releaseAll();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                        // Seen again: the newest page at once, even in the middle of a pause.
                        if (renderer_ && seen()) showNewestPage();
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }

    // A pad plugged in (at start-up too: SDL reports those already there as added), known
    // from then on by its instance id; a pad pulled out lets go of what it held.
    void openPad(Sint32 deviceIndex, InputState& in) {
        SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
        if (!pad) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (pads_.count(id) != 0) {
            SDL_GameControllerClose(pad);  // opened twice: one reference is enough
            return;
        }
        pads_[id] = OpenPad{pad};
        in.padConnected(id);
    }

    void closePad(SDL_JoystickID id, InputState& in) {
        const auto found = pads_.find(id);
        if (found == pads_.end()) return;
        SDL_GameControllerClose(found->second.controller);
        pads_.erase(found);
        in.padRemoved(id);
    }

    // The left stick moved along one axis; a pad not opened here is let be.
    void moveStick(SDL_JoystickID id, Uint8 axis, Sint16 value, InputState& in) {
        const auto found = pads_.find(id);
        if (found == pads_.end()) return;
        OpenPad& pad = found->second;
        (axis == SDL_CONTROLLER_AXIS_LEFTX ? pad.stickX : pad.stickY) = value / kStickRange;
        in.padStick(id, pad.stickX, pad.stickY);
    }

    // A pad this backend opened, and where its left stick is.
    struct OpenPad {
        SDL_GameController* controller = nullptr;
        double stickX = 0;
        double stickY = 0;
    };
    std::map<SDL_JoystickID, OpenPad> pads_;
    std::string title_;
    ShownPage shown_;
    // The texture holds an older page than shown_ (pages came while the window was hidden).
    bool textureBehind_ = false;
    bool hadKeyboard_ = true;
    std::string failure_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};

}  // namespace

int windowDrawCount() {
    return drawCount;
}

std::unique_ptr<Backend> makeSdlBackend(const std::string& windowTitle) {
    return std::make_unique<SdlBackend>(windowTitle);
}

std::unique_ptr<Backend> makeGameBackend(const std::string& windowTitle) {
    return makeSdlBackend(windowTitle);
}

}  // namespace kb
