// The one-line text field of the add-wrestler form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kb {

// Characters a field holds at most; further ones are ignored.
constexpr std::size_t kEntryLimit = 100;
// A path to a picture anywhere may be far longer.
constexpr std::size_t kPathEntryLimit = 4096;

// What a field takes besides letters, digits, the apostrophe and the space: a file name
// takes the full stop too; a path also "/", "~", "-" and "_", up to kPathEntryLimit
// characters, and a file dropped on the window.
enum class FieldKind { plain, fileName, path };

// A phone's or a Steam Deck's keyboard on the screen while one of these lives: a field, or a
// prompt that waits for typed keys (Enter, Backspace), never the game's pauses and messages
// between them.
class OnScreenKeyboard {
  public:
    OnScreenKeyboard();
    ~OnScreenKeyboard();
    OnScreenKeyboard(const OnScreenKeyboard&) = delete;
    OnScreenKeyboard& operator=(const OnScreenKeyboard&) = delete;
};

// Runs a text field whose line (641 x 11 pixels) has its top-left corner at (x, y) on the
// work page, showing each pass on the visible page, until Enter is held by a press that
// began while the field was open (the typed text is returned) or Escape is typed (nothing
// is returned). Backspace removes the last character. Keys waiting before the field opens
// and after it closes are thrown away. A text wider than the page from x shows its end. A
// path field also ends when a file is dropped on the window: its path is shown in the field
// and returned as if typed and entered.
std::optional<std::string> enterText(int x, int y, FieldKind kind = FieldKind::plain);
// The end of a long path that fits between x and the page's right edge, as its field shows
// it: the file's name is what the player looks for.
std::string_view shownPart(const std::string& text, int x);

}  // namespace kb
