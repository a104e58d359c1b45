// The two match screens: one person against the computer, and two people sharing the mouse.
#include "match/match_screens.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "font/font.h"
#include "match/card_face.h"
#include "match/computer.h"
#include "match/deal.h"
#include "match/match_state.h"
#include "match/result_screen.h"
#include "match/rounds.h"
#include "match/stat_selection.h"
#include "platform/platform.h"
#include "roster/records.h"
#include "roster/settings.h"
#include "ui/images.h"
#include "ui/item_list.h"
#include "ui/screen_end.h"
#include "ui/waits.h"

namespace kb {

namespace {

constexpr int kStartMessageMs = 2000;
constexpr int kFramePauseMs = 10;
constexpr int kMillisPerSecond = 1000;

// Text column of each pile's card face; pile 1's card moves 20 pixels right when it is
// turned over after player 2's choice.
constexpr int kPile1FaceX = 150;
constexpr int kPile1RevealedFaceX = 170;
constexpr int kPile2FaceX = 350;

constexpr int kTurnLineSpacing = 10;
constexpr int kNotEnoughMessageY = 200;

void drawRoundMessage(const std::string& text) {
    drawText(200, 20, text, fontB1);
}

// A pile's card in play, face up: its picture in the pile's place, its text column at faceX.
void showCard(int pile, int faceX) {
    drawCardPicture(pile == 1 ? kPile1PictureX : kPile2PictureX, kCardPictureY, pile);
    drawCardFace(faceX, pile);
}

// What every match frame shows whoever's turn it is.
void drawTurnLineCountsAndLogo() {
    drawText(206, 150, "PLAYER", font1, kTurnLineSpacing);
    drawText(320, 150, numberToText(match.turn), font1, kTurnLineSpacing);
    drawText(348, 150, "TURN!", font1, kTurnLineSpacing);
    drawText(20, 390, "Cards Left : " + numberToText(match.cardsLeft1));
    drawText(500, 390, "Cards Left : " + numberToText(match.cardsLeft2));
    drawImage(60, 5, logoImage, DrawMode::transparent);
}

// turnDelay comes from the settings file as any 32-bit number; in milliseconds it must
// not overflow.
int turnDelayMs() {
    const std::int64_t ms = std::int64_t{settings.turnDelay} * kMillisPerSecond;
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, INT_MAX));
}

// Shows the decided round for turnDelay seconds (a key cuts it short). The page is then
// cleared, so the frame shown next holds only the pointer; the cards move after it.
void holdRoundOnScreen() {
    copyPage();
    pause(turnDelayMs());
    clearPage();
    match.hoveredStat = kNoStatLine;
}

// Who begins: by lot, announced alone on the screen for two seconds (a key cuts it
// short), or player 1 without a word when alwaysStartFirst is set.
void chooseBeginner(const std::string& player1Begins, const std::string& player2Begins) {
    if (settings.alwaysStartFirst != 0) {
        match.turn = 1;
        return;
    }
    match.firstPlayer = randomUpTo(2);
    if (match.firstPlayer == 1) drawText(250, 200, player1Begins);
    if (match.firstPlayer == 2) drawText(250, 200, player2Begins);
    match.turn = match.firstPlayer;
    copyPage();
    pause(kStartMessageMs);
}

// The end of every match frame: pointer, show, move the cards, and the ways out. Empty
// while the match goes on.
std::optional<ScreenEnd> finishFrame() {
    drawPointer();
    copyPage();
    const std::int32_t winner = applyRoundOutcome();
    if (winner != 0) {
        showMatchResult(winner);
        match.roundOutcome = RoundOutcome::none;
    }
    if (match.matchOver) {
        clearPage();
        menuHighlight = 0;
        // The click that ended the match must not act on the menu.
        waitUntilNoButtonDownOrPointerAway();
        return ScreenEnd::left;
    }
    if (readKey() == closeKey) return ScreenEnd::closeRequested;
    pauseFixed(kFramePauseMs);
    // A match waits for a player's click; the computer's turn and the pauses after a round
    // change the page, so a frame that changed nothing is one that waits for the player.
    idleUntilInput();
    if (keyDown(kScanEscape)) return ScreenEnd::left;
    return std::nullopt;
}

// A roster with fewer than two wrestlers of different ranks deals nobody a card, so there
// is no match to play: say so for two seconds, or until a click or a key, and go back.
ScreenEnd showNotEnoughWrestlers() {
    const std::string message = "Not Enough Wrestlers!";
    const int x = std::max(0, (kPageWidth - textWidth(message, fontB1)) / 2);
    for (int shownMs = 0; shownMs < kStartMessageMs; shownMs += kFramePauseMs) {
        clearPage();
        readMouse();
        drawText(x, kNotEnoughMessageY, message, fontB1);
        drawPointer();
        copyPage();
        if (mouse.mouseButtons == kLeftButtonAlone) break;
        const std::string key = readKey();
        if (key == closeKey) return ScreenEnd::closeRequested;
        if (!key.empty()) break;
        pauseFixed(kFramePauseMs);
    }
    clearPage();
    menuHighlight = 0;
    waitUntilNoButtonDownOrPointerAway();
    return ScreenEnd::left;
}

// The round's message by its outcome (a draw reads the same on every screen), held on
// the screen for the pause after each turn.
void showRoundOutcome(const char* pile1Wins, const char* pile2Wins) {
    switch (match.roundOutcome) {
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
    holdRoundOnScreen();
}

// The computer plays its turn at once: its card is turned over, its chosen line outlined,
// and the round decided and shown.
void playComputerTurn() {
    revealOpponentCard(kPile2FaceX);
    chooseComputerStat();
    // The computer's line is outlined on its own card, but what stays hovered afterwards is
    // that line of player 1's card.
    match.hoveredStat = {2, match.computerStat};
    drawStatHighlight();
    match.hoveredStat = {1, match.computerStat};
    compareStat(match.computerStat);
    showRoundOutcome("YOU WON!", "COMP WON!");
}

void playPlayerChoice(StatKind stat) {
    revealOpponentCard(kPile2FaceX);
    drawStatHighlight();
    compareStat(stat);
    showRoundOutcome("YOU WON~!", "COMP WON~!");
}

// Turns over the card of the player who did not choose, then decides and shows the round.
void playTwoPlayerChoice(StatLine clicked) {
    if (match.turn == 2) {
        showCard(1, kPile1RevealedFaceX);
    } else if (match.turn == 1) {
        showCard(2, kPile2FaceX);
    }
    drawStatHighlight();
    compareStat(clicked.stat);
    showRoundOutcome("P 1 WON~!", "P 2 WON~!");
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
}

}  // namespace

ScreenEnd runSinglePlayerMatch() {
    openMatchScreen();
    match.matchMode = MatchMode::againstComputer;
    if (!matchCanStart()) return showNotEnoughWrestlers();
    chooseBeginner("You Begin!", "Computer Begins!");

    while (true) {
        clearPage();
        readMouse();
        drawTurnLineCountsAndLogo();
        showCard(1, kPile1FaceX);
        if (settings.cheaterMode == 1 && match.turn == 1) revealOpponentCard(kPile2FaceX);
        if (match.turn == 2) playComputerTurn();

        updateHoveredStat();
        drawStatHighlight();
        match.clickedStat = takeStatClick();
        if (match.clickedStat.isLine() && match.clickedStat.pile == 1) {
            playPlayerChoice(match.clickedStat.stat);
        }
        if (const std::optional<ScreenEnd> end = finishFrame()) return *end;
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
    if (match.turn == 2 && match.hoveredStat.isLine() && match.hoveredStat.pile == 1) {
        match.hoveredStat.pile = 2;
    }

    while (true) {
        clearPage();
        readMouse();
        drawTurnLineCountsAndLogo();
        if (match.turn == 1) {
            showCard(1, kPile1FaceX);
        } else if (match.turn == 2) {
            showCard(2, kPile2FaceX);
        }

        updateHoveredStat();
        drawStatHighlight();
        match.clickedStat = takeStatClick();
        if (match.clickedStat.isLine()) playTwoPlayerChoice(match.clickedStat);
        if (const std::optional<ScreenEnd> end = finishFrame()) return *end;
    }
}

}  // namespace kb
