// Composing a page's texts into what a screen reader says (speech.h).
#include "platform/speech.h"

#include <cctype>
#include <cstdlib>
#include <utility>

namespace kb {

namespace {

// Texts this close in both directions stand in one place (the options' lit "BACK" stands
// 2 pixels above "Back").
constexpr int kSamePlace = 4;
// Texts whose tops are this close stand on one row.
constexpr int kSameRow = 3;

std::string upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool inCapitals(const std::string& text) {
    int letters = 0;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::islower(u)) return false;
        if (std::isupper(u)) ++letters;
    }
    return letters >= 2;
}

// The text as it is said: decorations out, capitals as a sentence, spaces trimmed.
std::string said(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != '~' && c != '!') out += c;
    }
    if (inCapitals(out)) {
        bool first = true;
        for (char& c : out) {
            const auto u = static_cast<unsigned char>(c);
            if (!std::isalpha(u)) continue;
            c = static_cast<char>(first ? std::toupper(u) : std::tolower(u));
            first = false;
        }
    }
    const std::size_t begin = out.find_first_not_of(' ');
    if (begin == std::string::npos) return "";
    const std::size_t end = out.find_last_not_of(' ');
    return out.substr(begin, end - begin + 1);
}

bool endsSentence(const std::string& line) {
    if (line.empty()) return true;
    const char last = line.back();
    return last == '.' || last == ':' || last == '?';
}

}  // namespace

void PageTexts::note(int x, int y, const std::string& text) {
    std::string key = upper(text);
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const ShownText& shown = texts_[i];
        if (std::abs(shown.x - x) <= kSamePlace && std::abs(shown.y - y) <= kSamePlace && keys_[i] == key) return;
    }
    texts_.push_back({x, y, text});
    keys_.push_back(std::move(key));
}

std::string spokenLine(std::span<const ShownText> texts) {
    std::string line;
    int lastY = 0;
    bool joinNext = false;
    for (const ShownText& shown : texts) {
        const std::string words = said(shown.text);
        if (words.empty()) continue;
        if (words == "'") {
            line += words;
            joinNext = true;
            continue;
        }
        if (!line.empty() && !joinNext) {
            const bool sameRow = std::abs(shown.y - lastY) <= kSameRow;
            line += sameRow || endsSentence(line) ? " " : ". ";
        }
        line += words;
        lastY = shown.y;
        joinNext = false;
    }
    return line;
}

}  // namespace kb
