// The text column of a card and its segmented stat bars.
#include "match/card_face.h"

#include <algorithm>
#include <string>

#include "font/font.h"
#include "match/match_state.h"
#include "match/rounding.h"
#include "platform/platform.h"

namespace kb {

namespace {

constexpr std::int32_t kStartBrightness = 200;

constexpr int kSegmentWidth = 11;  // a big segment is 11 x 9 pixels, corners included
constexpr int kSegmentHeight = 9;
constexpr int kSegmentPitch = 15;
constexpr std::int64_t kLastGreen = 2;   // segments 1 and 2 are green
constexpr std::int64_t kLastYellow = 5;  // 3 to 5 yellow, 6 and on red

constexpr std::size_t kHeightLine = 4;  // kStatLabels' Height line

// Where the last feet bar stopped, so that the inches carry the height bar on.
std::int64_t savedBarX = 0;
std::int64_t savedSegment = 0;

std::uint32_t segmentColour(std::int64_t segment) {
    const auto level = static_cast<std::uint32_t>(colourBrightness) & 0xFFu;
    const std::uint32_t red = segment > kLastGreen ? level : 0u;
    const std::uint32_t green = segment <= kLastYellow ? level : 0u;
    return 0xFF000000u | (red << 16) | (green << 8);
}

// Keeps a far-off pen position inside int range without changing what lands on the page.
int onPageX(std::int64_t x) {
    return static_cast<int>(std::clamp<std::int64_t>(x, -1, kPageWidth));
}

void drawNumber(int x, int y, std::int32_t value) {
    drawText(x, y, std::to_string(value));
}

}  // namespace

std::int32_t colourBrightness = kStartBrightness;

void resetStatBarPosition() {
    savedBarX = 0;
    savedSegment = 0;
}

void resetCardFace() {
    colourBrightness = kStartBrightness;
    resetStatBarPosition();
}

void drawStatBar(int x, int y, std::int32_t value, BarKind barKind) {
    const std::int64_t v = value;
    std::int64_t big = 0;
    std::int64_t small = 0;
    switch (barKind) {
        case FightsFoughtBar:
            big = nearestQuotient(v, 30);
            small = nearestQuotient(v - 30 * big, 10);
            break;
        case FightsWonBar:
            big = nearestQuotient(v, 20);
            small = nearestQuotient(v - 20 * big, 10);
            break;
        case WeightBar:
            big = floorQuotient(v, 100);
            small = floorQuotient(v - 100 * big, 10);
            break;
        case HeightFeetBar:
            big = v;
            break;
        case HeightInchesBar:
            small = v;
            break;
        case BicepsBar:
            big = floorQuotient(v, 10);
            small = v - 10 * big;
            break;
        default:
            return;
    }

    std::int64_t penX = x;
    // Segments only ever move right, so none after the page's right edge can show.
    for (std::int64_t n = 1; n <= big && penX < kPageWidth; ++n, penX += kSegmentPitch) {
        drawBox(onPageX(penX), y, onPageX(penX + kSegmentWidth - 1), y + kSegmentHeight - 1, segmentColour(n),
                BoxKind::filled);
    }
    penX = static_cast<std::int64_t>(x) + kSegmentPitch * std::max<std::int64_t>(big, 0);
    std::int64_t nextSegment = std::max<std::int64_t>(big, 0) + 1;

    if (barKind == HeightFeetBar) {
        savedBarX = penX;
        savedSegment = nextSegment;
    } else if (barKind == HeightInchesBar) {
        penX = savedBarX;
        nextSegment = savedSegment;
    }

    // Each small segment is two pixels wide and one pixel on from the last: together one
    // strip small + 1 pixels wide.
    if (small >= 1) {
        drawBox(onPageX(penX), y, onPageX(penX + small), y + kSegmentHeight - 1, segmentColour(nextSegment),
                BoxKind::filled);
    }
}

void drawCardStats(int x, const Wrestler& wrestler) {
    drawText(x, 200, wrestler.name);
    // In the order of kStatLabels; the height goes on with the inches after the feet.
    const std::array<std::int32_t, kStatLabels.size()> values{
        wrestler.rank, wrestler.fightsFought, wrestler.fightsWon, wrestler.weight, wrestler.heightFeet, wrestler.biceps,
    };
    for (std::size_t i = 0; i < kStatLabels.size(); ++i) {
        const StatLabel& line = kStatLabels[i];
        drawText(x, line.y, line.label);
        drawNumber(x + line.valueX, line.y, values[i]);
        if (i == kHeightLine) {
            drawText(x + 60, line.y, "'");
            drawNumber(x + 68, line.y, wrestler.heightInches);
        }
    }

    drawStatBar(x, 275, wrestler.fightsFought, FightsFoughtBar);
    drawStatBar(x, 305, wrestler.fightsWon, FightsWonBar);
    drawStatBar(x, 335, wrestler.weight, WeightBar);
    drawStatBar(x, 365, wrestler.heightFeet, HeightFeetBar);
    drawStatBar(x, 365, wrestler.heightInches, HeightInchesBar);
    drawStatBar(x, 395, wrestler.biceps, BicepsBar);
}

void drawCardFace(int x, Player player) {
    drawText(50, 180, "Player 1");
    drawText(526, 180, "Player 2");
    if (player == Player::none) return;
    ensurePileRoom(1);
    drawCardStats(x, pileOf(player)[1]);
}

namespace {

// The picture of a revealed card stands this far right of its text column.
constexpr int kPictureOffsetFromFace = 150;

}  // namespace

void drawCardPicture(int x, int y, Player player) {
    if (player == Player::none) return;
    const auto& row = pileOf(player);
    if (row.size() < 2) return;  // no match dealt yet: nothing in play
    drawImage(x, y, row[1].picture, DrawMode::transparent);
}

void revealOpponentCard(int x) {
    drawCardFace(x, Player::two);
    drawCardPicture(x + kPictureOffsetFromFace, kCardPictureY, Player::two);
}

}  // namespace kb
