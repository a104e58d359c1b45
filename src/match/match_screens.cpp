// The two match screens: one person against the computer, and two people sharing the mouse.
#include "match/match_screens.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "font/font.h"
#include "match/card_face.h"
#include "match/computer.h"
#include "match/deal.h"
#include "match/match_state.h"
#include "match/opponents.h"
#include "match/result_screen.h"
#include "match/rounds.h"
#include "match/stat_selection.h"
#include "platform/platform.h"
#include "roster/computer_record.h"
#include "roster/records.h"
#include "roster/settings.h"
#include "ui/images.h"
#include "ui/item_list.h"
#include "ui/press.h"
#include "ui/screen_end.h"
#include "ui/waits.h"

namespace kb {

// turnDelay comes from the settings file as any 32-bit number; in milliseconds it must
// not overflow.
int turnDelayMs() {
    constexpr std::int64_t kMillisPerSecond = 1000;
    const std::int64_t ms = std::int64_t{settings.turnDelay} * kMillisPerSecond;
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, INT_MAX));
}

namespace {

constexpr int kStartMessageMs = 2000;
constexpr int kFramePauseMs = 10;

constexpr int kTurnLineSpacing = 10;
constexpr int kMatchMessageY = 200;

void drawRoundMessage(const std::string& text) {
    drawText(200, 20, text, fontB1);
}

// Shows the decided round for turnDelay seconds (a key cuts it short). The page is then
// cleared, so the frame shown next holds only the pointer; the cards move after it.
void holdRoundOnScreen() {
    copyPage();
    pause(turnDelayMs());
    clearShownRound();
}

// Who begins: by lot, announced alone on the screen for two seconds (a key cuts it
// short), or player 1 without a word when alwaysStartFirst is set.
void chooseBeginner(const std::string& player1Begins, const std::string& player2Begins) {
    if (settings.alwaysStartFirst != 0) {
        match.turn = Player::one;
        return;
    }
    match.firstPlayer = randomUpTo(2) == 1 ? Player::one : Player::two;
    drawText(250, 200, match.firstPlayer == Player::one ? player1Begins : player2Begins);
    match.turn = match.firstPlayer;
    copyPage();
    pause(kStartMessageMs);
}

// The end of every match frame: pointer, show, carry out the round decided this frame
// (RoundOutcome::none when there was none), and the ways out. Empty while the match goes on.
// How a frame left the match screen, and who had won when the match was played to its end
// (none when it was left before).
struct FrameEnd {
    ScreenEnd end;
    Player winner = Player::none;
};

// `ended` hears the winner of a match played to its end before the result is shown, so that
// what it keeps is kept whatever ends the program on the result screen.
std::optional<FrameEnd> finishFrame(RoundOutcome decided, const std::function<void(Player)>& ended = {}) {
    drawPointer();
    copyPage();
    const Player winner = moveRoundCards(decided);
    if (winner != Player::none && ended) ended(winner);
    if (winner != Player::none && showMatchResult(winner) == ScreenEnd::left) {
        clearPage();
        menuHighlight = 0;
        // The click that ended the match must not act on the menu.
        waitUntilNoButtonDownOrPointerAway();
        return FrameEnd{ScreenEnd::left, winner};
    }
    if (closeAsked()) return FrameEnd{ScreenEnd::closeRequested};
    pauseFixed(kFramePauseMs);
    // A match waits for a player's click; the computer's turn and the pauses after a round
    // change the page, so a frame that changed nothing is one that waits for the player.
    idleUntilInput();
    if (keyDown(kScanEscape)) return FrameEnd{ScreenEnd::left};
    return std::nullopt;
}

// A roster with fewer than two wrestlers of different ranks deals nobody a card, so there
// is no match to play: say so and go back.
ScreenEnd showNotEnoughWrestlers() {
    return showMatchMessage("Not Enough Wrestlers!");
}

// The computer plays its turn at once: its card is turned over, its chosen line outlined,
// and the round decided and shown.
RoundOutcome playComputerTurn() {
    revealOpponentCard(kPile2FaceX);
    chooseComputerStat();
    // The computer's line is outlined on its own card, but what stays hovered afterwards is
    // that line of player 1's card.
    match.hoveredStat = {Player::two, match.computerStat};
    drawStatHighlight();
    match.hoveredStat = {Player::one, match.computerStat};
    return showRoundOutcome(compareCardsInPlay(match.computerStat), "YOU WON!", "COMP WON!");
}

RoundOutcome playPlayerChoice(StatKind stat) {
    revealOpponentCard(kPile2FaceX);
    drawStatHighlight();
    return showRoundOutcome(compareCardsInPlay(stat), "YOU WON~!", "COMP WON~!");
}

// Turns over the card of the player who did not choose, then decides and shows the round.
RoundOutcome playTwoPlayerChoice(StatLine clicked) {
    const Player other = opponentOf(match.turn);
    showCard(other, other == Player::one ? kPile1RevealedFaceX : kPile2FaceX);
    drawStatHighlight();
    return showRoundOutcome(compareCardsInPlay(clicked.stat), "P 1 WON~!", "P 2 WON~!");
}

// A full screen is opened again for every match, so that a window the desktop took back
// in the meantime is full screen again.
void openMatchScreen() {
    if (settings.fullscreen == 1) {
        openScreen(kPageWidth, kPageHeight, 32, 2, 1);
        setMouse(std::max(mouse.mouseX, 0), std::max(mouse.mouseY, 0), 0);
        setPages(1, 0);
    }
    clearPage();
    clearStatFocus();
}

}  // namespace

void clearShownRound() {
    clearPage();
    match.hoveredStat = kNoStatLine;
    clearStatFocus();
}

void showCard(Player player, int faceX) {
    drawCardPicture(player == Player::one ? kPile1PictureX : kPile2PictureX, kCardPictureY, player);
    drawCardFace(faceX, player);
}

void drawTurnLineCountsAndLogo() {
    drawText(206, 150, "PLAYER", font1, kTurnLineSpacing);
    drawText(320, 150, numberToText(numberOf(match.turn)), font1, kTurnLineSpacing);
    drawText(348, 150, "TURN!", font1, kTurnLineSpacing);
    drawText(20, 390, "Cards Left : " + numberToText(match.cardsLeft1));
    drawText(500, 390, "Cards Left : " + numberToText(match.cardsLeft2));
    drawImage(60, 5, logoImage, DrawMode::transparent);
}

void drawRoundOutcome(RoundOutcome outcome, const char* pile1Wins, const char* pile2Wins) {
    switch (outcome) {
        case RoundOutcome::pile1Wins:
            drawRoundMessage(pile1Wins);
            break;
        case RoundOutcome::pile2Wins:
            drawRoundMessage(pile2Wins);
            break;
        case RoundOutcome::drawInPlayer1sTurn:
        case RoundOutcome::drawInPlayer2sTurn:
            drawRoundMessage("DRAW~!");
            break;
        case RoundOutcome::none:
            break;
    }
}

RoundOutcome showRoundOutcome(RoundOutcome outcome, const char* pile1Wins, const char* pile2Wins) {
    drawRoundOutcome(outcome, pile1Wins, pile2Wins);
    holdRoundOnScreen();
    return outcome;
}

ScreenEnd showMatchMessage(const std::string& message) {
    const int x = std::max(0, (kPageWidth - textWidth(message, fontB1)) / 2);
    // A press that began before the message (a click in the match it interrupts) does not
    // end it unseen: only one made while it is shown does.
    bool buttonUpSeen = false;
    // Only the pointer moves on this page, so it sleeps until input or the time is up.
    const double shownUntil = millisecondsNow() + kStartMessageMs;
    while (true) {
        clearPage();
        readMouse();
        drawText(x, kMatchMessageY, message, fontB1);
        drawPointer();
        copyPage();
        if (!leftButtonAlone()) {
            buttonUpSeen = true;
        } else if (buttonUpSeen) {
            break;
        }
        const std::string key = readKey();
        if (isCloseRequest(key)) return ScreenEnd::closeRequested;
        if (!key.empty()) break;
        if (millisecondsNow() >= shownUntil) break;
        waitForInputUntil(shownUntil);
    }
    clearPage();
    menuHighlight = 0;
    waitUntilNoButtonDownOrPointerAway();
    return ScreenEnd::left;
}

ScreenEnd runSinglePlayerMatch() {
    openMatchScreen();
    match.matchMode = MatchMode::againstComputer;
    if (!matchCanStart()) return showNotEnoughWrestlers();
    chooseBeginner("You Begin!", "Computer Begins!");
    // The level and the cheating are those the match was set up with.
    const std::int32_t level = static_cast<std::int32_t>(currentComputerLevel());
    const bool recorded = settings.cheaterMode != 1;
    bool roundPlayed = false;

    while (true) {
        clearPage();
        readMouse();
        drawTurnLineCountsAndLogo();
        showCard(Player::one, kPile1FaceX);
        if (settings.cheaterMode == 1 && match.turn == Player::one) revealOpponentCard(kPile2FaceX);
        RoundOutcome decided = RoundOutcome::none;
        if (match.turn == Player::two) decided = playComputerTurn();

        updateHoveredStat();
        drawStatHighlight();
        // Only player 1's lines can be hovered, and only in his turn: a click never decides
        // a second round in the computer's frame.
        match.clickedStat = takeStatClick();
        if (match.clickedStat.isLine() && match.clickedStat.pile == Player::one) {
            decided = playPlayerChoice(match.clickedStat.stat);
        }
        if (decided != RoundOutcome::none) roundPlayed = true;
        // A match played to its end counts as it ends, before its result is shown; one left
        // after its first round, by Escape or by closing the window, counts as lost (an ended
        // match has had its last round).
        const auto record = [&](Player winner) {
            if (recorded && roundPlayed) recordComputerMatch(level, winner == Player::one);
        };
        if (const std::optional<FrameEnd> left = finishFrame(decided, record)) {
            if (left->winner == Player::none) record(Player::none);
            return left->end;
        }
    }
}

ScreenEnd runTwoPlayerMatch() {
    openMatchScreen();
    match.matchMode = MatchMode::twoPlayers;
    if (!matchCanStart()) return showNotEnoughWrestlers();
    chooseBeginner("Player 1 Begins!", "Player 2 Begins!");
    // A fresh match hovers the Rank line, so that a pointer waiting between two lines
    // chooses it; when player 2 begins that is the Rank line of player 2's own card, not
    // of player 1's card, which is not even on the screen.
    if (match.turn == Player::two && match.hoveredStat.isLine() && match.hoveredStat.pile == Player::one) {
        match.hoveredStat.pile = Player::two;
    }

    while (true) {
        clearPage();
        readMouse();
        drawTurnLineCountsAndLogo();
        showCard(match.turn, match.turn == Player::one ? kPile1FaceX : kPile2FaceX);

        updateHoveredStat(true);
        drawStatHighlight();
        match.clickedStat = takeStatClick();
        RoundOutcome decided = RoundOutcome::none;
        if (match.clickedStat.isLine()) decided = playTwoPlayerChoice(match.clickedStat);
        if (const std::optional<FrameEnd> left = finishFrame(decided)) return left->end;
    }
}

}  // namespace kb
