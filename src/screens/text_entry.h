// The one-line text field of the add-wrestler form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kb {

// Characters a field holds at most; further ones are ignored.
constexpr std::size_t kEntryLimit = 100;

// What a field takes besides letters, digits, the apostrophe and the space: a file name
// takes the full stop too.
enum class FieldKind { plain, fileName };

// Runs a text field whose line (641 x 11 pixels) has its top-left corner at (x, y) on the
// work page, showing each pass on the visible page, until Enter is held by a press that
// began while the field was open (the typed text is returned) or Escape is typed (nothing
// is returned). Backspace removes the last character. Keys waiting before the field opens
// and after it closes are thrown away.
std::optional<std::string> enterText(int x, int y, FieldKind kind = FieldKind::plain);

}  // namespace kb
