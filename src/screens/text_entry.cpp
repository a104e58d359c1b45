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
    if (letter || digit || c == '\'') return true;
    if (kind == FieldKind::fileName) return c == '.';
    if (kind == FieldKind::path) return c == '.' || c == '/' || c == '~' || c == '-' || c == '_';
    return false;
}

}  // namespace

std::string_view shownPart(const std::string& text, int x) {
    const int room = kPageWidth - x;
    int width = 0;
    std::size_t start = text.size();
    // Widths add up glyph by glyph, so the end that fits is found from the back in one go.
    while (start > 0) {
        const int glyph = textWidth(std::string_view(text).substr(start - 1, 1));
        if (width + glyph > room) break;
        width += glyph;
        --start;
    }
    return std::string_view(text).substr(start);
}

OnScreenKeyboard::OnScreenKeyboard() {
    wantTypedText(true);
}

OnScreenKeyboard::~OnScreenKeyboard() {
    wantTypedText(false);
}

std::optional<std::string> enterText(int x, int y, FieldKind kind) {
    const OnScreenKeyboard keyboard;
    std::string text;
    const std::size_t limit = kind == FieldKind::path ? kPathEntryLimit : kEntryLimit;
    // Keys typed before the field opened belong to whatever came before it.
    discardPendingKeys();
    if (kind == FieldKind::path) forgetDroppedFiles();
    // So does an Enter pressed before it opened (to cut a refusal's pause short, say): only
    // a press that begins while the field is open finishes it, so a held Enter first has to
    // be let go.
    FreshEnter enter;
    // One typed key into the text; false for Escape, which cancels the field.
    const auto take = [&](const std::string& key) {
        // Keys without a character of their own start with byte 255 and match nothing here.
        const char c = key.empty() ? '\0' : key[0];
        if (!key.empty() && isAccepted(c, kind)) {
            if (text.size() < limit) text += c;
        } else if (c == kBackspace) {
            if (!text.empty()) text.pop_back();
        } else if (c == kEscape) {
            return false;
        } else if (c == ' ') {
            if (text.size() < limit) text += c;
        }
        return true;
    };
    const auto show = [&] {
        drawBox(x, y, x + 640, y + 10, 0, BoxKind::filled);
        // The typed text is no screen's words; a reader echoes the keys itself.
        setTextSpoken(false);
        drawText(x, y, kind == FieldKind::path ? shownPart(text, x) : std::string_view(text));
        setTextSpoken(true);
    };
    while (true) {
        if (!take(readKey())) return std::nullopt;
        // A dropped file is taken at once, as if its path had been typed and entered.
        const std::string dropped = kind == FieldKind::path ? takeDroppedFile() : std::string();
        if (!dropped.empty()) text = dropped;
        show();
        pause(10);
        copyPage();
        if (!dropped.empty()) break;
        // The field changes only with a typed key, and ends only with Enter.
        idleUntilInput();
        if (enter.pressed()) {
            // Enter is taken by its key state; the keys typed before it (a whole word that a
            // phone's keyboard put in at once) go in first, so that the value is exactly the
            // text shown last. What came after its own byte is not this field's: it is thrown
            // away as the field closes.
            for (std::string key = readKey(); !key.empty() && key != "\r"; key = readKey()) {
                if (!take(key)) return std::nullopt;
            }
            show();
            copyPage();
            break;
        }
    }
    discardPendingKeys();
    return text;
}

}  // namespace kb
