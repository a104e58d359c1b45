// The two match screens: one person against the computer, and two people sharing the mouse.
#pragma once

#include <string>

#include "match/match_state.h"
#include "ui/screen_end.h"

namespace kb {

// Runs a whole match against the computer, right after setUpMatch, on a screen opened full
// screen again when the settings ask for it; shows the result when a pile runs out. Left
// when the match is over or Escape is held; closeRequested at once when the close button
// is pressed.
ScreenEnd runSinglePlayerMatch();
// Runs a whole match between two people, right after setUpMatch; as above.
ScreenEnd runTwoPlayerMatch();

// Pieces the online match draws exactly as the two-player match does.

// Text column of each player's card face; player 1's card moves 20 pixels right when it is
// turned over after player 2's choice.
constexpr int kPile1FaceX = 150;
constexpr int kPile1RevealedFaceX = 170;
constexpr int kPile2FaceX = 350;
// The turn line ("PLAYER", match.turn, "TURN!"), both "Cards Left : " lines and the logo.
void drawTurnLineCountsAndLogo();
// A player's card in play, face up: its picture in his pile's place, its text column at faceX.
void showCard(Player player, int faceX);
// The pause after each turn, in milliseconds: the settings' turnDelay seconds, never negative.
int turnDelayMs();
// After a round shown: the page cleared, no stat line hovered or in focus, so that the frame
// shown next starts afresh.
void clearShownRound();
// The message of `outcome` ("DRAW~!" for a draw) drawn on the page, not yet shown.
void drawRoundOutcome(RoundOutcome outcome, const char* pile1Wins, const char* pile2Wins);
// The message of `outcome` shown for the pause after each turn; the page is cleared
// afterwards and no stat line stays hovered. Returns the outcome.
RoundOutcome showRoundOutcome(RoundOutcome outcome, const char* pile1Wins, const char* pile2Wins);
// A message in the big font, centred, for two seconds or until a key or a click begun while
// it is shown (a button held from before does not end it); then the page is cleared, nothing
// is highlighted and the click has been let go. closeRequested when the close button was
// pressed meanwhile.
ScreenEnd showMatchMessage(const std::string& message);

}  // namespace kb
