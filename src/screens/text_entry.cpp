// The one-line text field: typed keys in, a shown line, and the text given back on Enter.
#include "screens/text_entry.h"

#include "font/font.h"
#include "platform/platform.h"
#include "ui/waits.h"

namespace kb {

namespace {

constexpr char kBackspace = 8;
constexpr char kEscape = 27;

bool isAccepted(char c, FieldKind kind) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    return letter || digit || c == '\'' || (c == '.' && kind == FieldKind::fileName);
}

}  // namespace

namespace {

// A phone's or a Steam Deck's keyboard stands on the screen only while a field is open, never
// over the game's own pauses and messages between fields.
class OnScreenKeyboard {
  public:
    OnScreenKeyboard() { wantTypedText(true); }
    ~OnScreenKeyboard() { wantTypedText(false); }
    OnScreenKeyboard(const OnScreenKeyboard&) = delete;
    OnScreenKeyboard& operator=(const OnScreenKeyboard&) = delete;
};

}  // namespace

std::optional<std::string> enterText(int x, int y, FieldKind kind) {
    const OnScreenKeyboard keyboard;
    std::string text;
    // Keys typed before the field opened belong to whatever came before it.
    discardPendingKeys();
    // So does an Enter pressed before it opened (to cut a refusal's pause short, say): only
    // a press that begins while the field is open finishes it, so a held Enter first has to
    // be let go.
    bool enterCounts = !keyDown(kScanEnter);
    while (true) {
        drawBox(x, y, x + 640, y + 10, 0, BoxKind::filled);
        const std::string key = readKey();
        // Keys without a character of their own start with byte 255 and match nothing here.
        const char c = key.empty() ? '\0' : key[0];
        if (!key.empty() && isAccepted(c, kind)) {
            if (text.size() < kEntryLimit) text += c;
        } else if (c == kBackspace) {
            if (!text.empty()) text.pop_back();
        } else if (c == kEscape) {
            return std::nullopt;
        } else if (c == ' ') {
            if (text.size() < kEntryLimit) text += c;
        }
        // The typed text is no screen's words; a reader echoes the keys itself.
        setTextSpoken(false);
        drawText(x, y, text);
        setTextSpoken(true);
        pause(10);
        copyPage();
        // The field changes only with a typed key, and ends only with Enter.
        idleUntilInput();
        // Enter is taken by its key state, so the value is exactly the text last shown.
        const bool enterDown = keyDown(kScanEnter);
        if (enterDown && enterCounts) break;
        if (!enterDown) enterCounts = true;
    }
    discardPendingKeys();
    return text;
}

}  // namespace kb
