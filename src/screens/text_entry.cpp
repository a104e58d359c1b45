// The one-line text field: typed keys in, a shown line, and the value stored on Enter.
#include "screens/text_entry.h"

#include "font/font.h"
#include "platform/platform.h"
#include "roster/records.h"
#include "ui/waits.h"

namespace kb {

std::string addedPictureFile;
std::string addedName;
std::int32_t addedRank = 0;
std::int32_t addedFightsFought = 0;
std::int32_t addedFightsWon = 0;
std::int32_t addedWeight = 0;
std::string addedHeightText;
std::int32_t addedBiceps = 0;
std::int32_t entryCancelled = 0;

namespace {

constexpr char kBackspace = 8;
constexpr char kEscape = 27;

bool isAccepted(char c, int target) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    return letter || digit || c == '\'' || (c == '.' && target == PictureFileEntry);
}

void store(int target, const std::string& text) {
    const auto number = [&text] { return roundHalfEven(textToNumber(text)); };
    switch (target) {
        case PictureFileEntry:
            addedPictureFile = text;
            break;
        case NameEntry:
            addedName = text;
            break;
        case RankEntry:
            addedRank = number();
            break;
        case FightsFoughtEntry:
            addedFightsFought = number();
            break;
        case FightsWonEntry:
            addedFightsWon = number();
            break;
        case WeightEntry:
            addedWeight = number();
            break;
        case HeightEntry:
            addedHeightText = text;
            break;
        case BicepsEntry:
            addedBiceps = number();
            break;
        default:
            break;
    }
}

}  // namespace

void clearAddedWrestler() {
    addedRank = 0;
    addedFightsFought = 0;
    addedFightsWon = 0;
    addedWeight = 0;
    addedBiceps = 0;
    addedName.clear();
    addedHeightText.clear();
    addedPictureFile.clear();
}

void resetTextEntryState() {
    clearAddedWrestler();
    entryCancelled = 0;
}

void enterText(int target, int x, int y) {
    entryCancelled = 0;
    std::string text;
    // Keys typed before the field opened belong to whatever came before it.
    discardPendingKeys();
    // So does an Enter pressed before it opened (to cut a refusal's pause short, say): only
    // a press that begins while the field is open finishes it, so a held Enter first has to
    // be let go.
    bool enterCounts = !keyDown(kScanEnter);
    while (true) {
        drawLine(x, y, x + 640, y + 10, 0, BoxKind::filled);
        const std::string key = readKey();
        // Keys without a character of their own start with byte 255 and match nothing here.
        const char c = key.empty() ? '\0' : key[0];
        if (!key.empty() && isAccepted(c, target)) {
            if (text.size() < kEntryLimit) text += c;
        } else if (c == kBackspace) {
            if (!text.empty()) text.pop_back();
        } else if (c == kEscape) {
            entryCancelled = 1;
            return;
        } else if (c == ' ') {
            if (text.size() < kEntryLimit) text += c;
        }
        drawText(x, y, text, font1, 1, 1);
        pause(10);
        copyPage();
        // Enter is taken by its key state, so the value is exactly the text last shown.
        const bool enterDown = keyDown(kScanEnter);
        if (enterDown && enterCounts) break;
        if (!enterDown) enterCounts = true;
    }
    discardPendingKeys();
    store(target, text);
}

}  // namespace kb
