// What a screen reader hears of a page: the texts drawn on it, composed into one line.
// Browser-free, so that the desktop build compiles it and its tests run under the sanitizers.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace kb {

// One text as the page drew it, at its top-left corner.
struct ShownText {
    int x;
    int y;
    std::string text;
};

// The texts of one page, each once: a text drawn again at (nearly) the same place in any
// case (an item's lit label over its label, a field redrawn every frame) is the same text.
class PageTexts {
  public:
    void note(int x, int y, const std::string& text);
    void clear() {
        texts_.clear();
        keys_.clear();
    }
    std::span<const ShownText> texts() const { return texts_; }

  private:
    std::vector<ShownText> texts_;
    std::vector<std::string> keys_;  // each text in capitals, to find it again
};

// The line a screen reader says for the texts, in the order drawn: texts on one row joined
// by a space, rows by a full stop; the game's decorations (the tilde and the exclamation
// marks of "DRAW~!") left out, and a text in capitals said as a sentence ("DRAW~!" is
// "Draw", "PLAYER 1 WON!!!" is "Player 1 won"), so that no reader spells it out letter by
// letter. A lone "'" (the inches after the feet) joins its neighbours: 5'6.
std::string spokenLine(std::span<const ShownText> texts);

}  // namespace kb
