// The "Online Match" screen, the waiting room, and the match against another device, drawn
// as the two-player match draws it.
#include "online/device/online_screens.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "font/font.h"
#include "match/match_screens.h"
#include "match/match_state.h"
#include "match/result_screen.h"
#include "match/stat_selection.h"
#include "online/device/device_link.h"
#include "platform/platform.h"
#include "roster/pictures.h"
#include "roster/settings.h"
#include "screens/text_entry.h"
#include "ui/images.h"
#include "ui/item_list.h"
#include "ui/press.h"
#include "ui/title_block.h"
#include "ui/waits.h"

namespace kb {

namespace {

using online::DeviceLink;
using online::JoinResult;
using online::Phase;
using online::View;

constexpr int kFramePauseMs = 10;
// Between frames the match sleeps until input or a message from the service comes, and looks
// again at least this often for its time limits (an answer that does not come, a server gone).
constexpr int kLookAgainMs = 250;
constexpr int kStartMessageMs = 2000;
constexpr double kResendAfterSeconds = 1.5;
constexpr double kAnswerWithinSeconds = 5.0;

void waitForInputOrNews() {
    pauseFixed(kFramePauseMs);
    waitForInputUntil(millisecondsNow() + kLookAgainMs);
}

enum OnlineItem { quickMatchItem = 1, hostRoomItem, joinRoomItem, backItem };

MenuItem item(const std::string& label, int labelY) {
    return {label, upperCase(label), labelY, labelY, labelY - 2, labelY + 10, 350, labelY};
}

const std::array<MenuItem, 4>& onlineItems() {
    static const std::array<MenuItem, 4> items{{
        item("Quick Match", 216),
        item("Host A Room", 242),
        item("Join A Room", 268),
        item("Back", 294),
    }};
    return items;
}

// Pictures of the cards the service sends. A card of our own roster shows its loaded
// picture; any other name is loaded like a roster picture (a plain name inside sprites\),
// and what does not load shows the missing-image picture. All are released with this.
class CardPictures {
  public:
    ~CardPictures() {
        for (auto& [name, image] : loaded_) destroyImage(image);
    }
    Image pictureFor(const std::string& pictureFile) {
        for (std::int32_t i = 1; i <= settings.rosterSize && i < static_cast<std::int32_t>(roster.size()); ++i) {
            if (roster[i].pictureFile == pictureFile && imageAlive(roster[i].picture)) return roster[i].picture;
        }
        const std::string name = isPlainPictureName(pictureFile) ? pictureFile : std::string();
        const auto found = loaded_.find(name);
        if (found != loaded_.end()) return found->second;
        Image image = createImage(kCardPictureWidth, kCardPictureHeight);
        if (name.empty() || loadBitmapIntoImage("sprites\\" + name, image) != 0) {
            if (loadBitmapIntoImage("sprites\\missingimage.bmp", image) != 0) {
                destroyImage(image);
                image = createFilledImage(kCardPictureWidth, kCardPictureHeight, kBlack);
            }
        }
        loaded_[name] = image;
        return image;
    }

  private:
    std::map<std::string, Image> loaded_;
};

// Which player this device is, under the turn line: both devices show the same turn line.
void drawWhoYouAre(Player me, int y = 110) {
    drawText(250, y, "You Are Player " + std::to_string(numberOf(me)));
}

void putCard(Player player, Wrestler card, CardPictures& pictures) {
    ensurePileRoom(1);
    card.picture = pictures.pictureFor(card.pictureFile);
    pileOf(player)[1] = std::move(card);
}

// What the match state shows of a view: the turn line and the counts.
void takeCounts(const View& view) {
    match.turn = view.turn;
    match.cardsLeft1 = view.cards1;
    match.cardsLeft2 = view.cards2;
}

// The round just decided, as the two-player match shows it: the chooser's card, the other
// turned over, the chosen line outlined, the outcome held for this device's own pause.
void showRound(DeviceLink& link, const View& view, CardPictures& pictures, Player me) {
    putCard(Player::one, view.last1, pictures);
    putCard(Player::two, view.last2, pictures);
    match.turn = view.lastChooser;
    clearPage();
    drawTurnLineCountsAndLogo();
    drawWhoYouAre(me);
    if (view.lastChooser == Player::one) {
        showCard(Player::one, kPile1FaceX);
        showCard(Player::two, kPile2FaceX);
    } else {
        showCard(Player::two, kPile2FaceX);
        showCard(Player::one, kPile1RevealedFaceX);
    }
    match.hoveredStat = {view.lastChooser, static_cast<StatKind>(view.lastStat)};
    drawStatHighlight();
    drawRoundOutcome(view.lastOutcome, "P 1 WON~!", "P 2 WON~!");
    copyPage();
    // Held for this device's pause after each turn, as the same-screen match holds it (a key
    // cuts it short), but in short steps: a server gone for good is said within its time
    // limit, not after a pause the player may have set long.
    const double holdUntil = millisecondsNow() + turnDelayMs();
    while (!link.serverLost()) {
        const double left = holdUntil - millisecondsNow();
        if (left <= 0 || pause(static_cast<int>(std::min(left, double{kLookAgainMs})))) break;
    }
    clearShownRound();
}

// Why a match cannot go on: the server gone, or the server there without a service.
std::string lostMessage(const DeviceLink& link) {
    return link.noService() ? "No Match Service!" : "Server Not Reachable!";
}

ScreenEnd leaveWith(DeviceLink& link, ScreenEnd end) {
    link.leave();
    return end;
}

// The match itself, from the first view in play to the result, a player leaving, or Escape.
ScreenEnd playOnline(DeviceLink& link, View view, CardPictures& pictures) {
    const Player me = view.you;
    match.matchMode = MatchMode::twoPlayers;
    match.matchOver = false;
    match.hoveredStat = kNoStatLine;
    clearStatFocus();
    clearPage();
    drawText(250, 200, view.firstPlayer == Player::one ? "Player 1 Begins!" : "Player 2 Begins!");
    drawWhoYouAre(me, 230);
    copyPage();
    pause(kStartMessageMs);

    std::int64_t shownRounds = view.rounds;
    bool chosen = false;  // and waiting for the service's answer
    StatKind chosenStat = Rank;
    double chosenAt = 0;
    while (true) {
        if (std::optional<View> newer = link.takeView()) view = std::move(*newer);
        // Whoever's turn it is, a server gone for good ends the match here.
        if (link.serverLost()) return leaveWith(link, showMatchMessage(lostMessage(link)));
        if (view.rounds > shownRounds) {
            shownRounds = view.rounds;
            chosen = false;
            showRound(link, view, pictures, me);
            continue;
        }
        if (view.phase == Phase::over) {
            // The result as the two-player match shows it, and under it what it means here.
            showMatchResult(view.winner, view.winner == me ? "You Won!" : "You Lost!");
            clearPage();
            menuHighlight = 0;
            waitUntilNoButtonDownOrPointerAway();
            return ScreenEnd::left;
        }
        if (view.phase == Phase::left) {
            return view.leaver == me ? ScreenEnd::left : showMatchMessage("Opponent Left!");
        }
        if (view.phase != Phase::playing || !view.card) return showMatchMessage("Server Not Reachable!");

        clearPage();
        readMouse();
        takeCounts(view);
        putCard(me, *view.card, pictures);
        drawTurnLineCountsAndLogo();
        drawWhoYouAre(me);
        showCard(me, me == Player::one ? kPile1FaceX : kPile2FaceX);
        if (view.turn == me && !chosen) {
            updateHoveredStat();
            drawStatHighlight();
            match.clickedStat = takeStatClick();
            if (match.clickedStat.isLine() && match.clickedStat.pile == me) {
                chosen = true;
                chosenStat = match.clickedStat.stat;
                chosenAt = secondsNow();
                link.choose(chosenStat, view.rounds);
            }
        } else if (chosen && secondsNow() - chosenAt > kAnswerWithinSeconds) {
            return leaveWith(link, showMatchMessage("Server Not Reachable!"));
        } else if (chosen && secondsNow() - chosenAt > kResendAfterSeconds) {
            // The service that took the choice may have gone; another carries the match on.
            link.choose(chosenStat, view.rounds);
            link.beat();
        }
        drawPointer();
        copyPage();
        if (closeAsked()) return leaveWith(link, ScreenEnd::closeRequested);
        waitForInputOrNews();
        if (keyDown(kScanEscape)) return leaveWith(link, ScreenEnd::left);
    }
}

// Waits for the first view, and in a room for the other player, showing `lines` under the
// title block. Nothing when the player left or the service stayed silent (`end` says how).
std::optional<View> waitForMatch(DeviceLink& link, const std::array<std::string, 2>& lines, ScreenEnd& end) {
    const double since = secondsNow();
    std::optional<View> view;
    while (true) {
        if (std::optional<View> newer = link.takeView()) view = std::move(newer);
        if (view && view->phase != Phase::waiting) return view;
        if (link.serverLost() || (!view && secondsNow() - since > kAnswerWithinSeconds)) {
            end = leaveWith(link, showMatchMessage(lostMessage(link)));
            return std::nullopt;
        }
        clearPage();
        readMouse();
        drawTitleBlock();
        drawText(200, 216, lines[0]);
        drawText(200, 242, lines[1]);
        drawPointer();
        copyPage();
        if (closeAsked()) {
            end = leaveWith(link, ScreenEnd::closeRequested);
            return std::nullopt;
        }
        waitForInputOrNews();
        if (keyDown(kScanEscape)) {
            end = leaveWith(link, ScreenEnd::left);
            return std::nullopt;
        }
    }
}

ScreenEnd startOnline(const std::string& kind, const std::string& code) {
    printAt(25, 30, "Connecting...");
    copyPage();
    std::unique_ptr<DeviceLink> link = DeviceLink::connect(onlineServer());
    if (!link) return showMatchMessage("Server Not Reachable!");
    switch (link->join(kind, code)) {
        case JoinResult::joined:
            break;
        case JoinResult::unreachable:
            return showMatchMessage("Server Not Reachable!");
        case JoinResult::noService:
            return showMatchMessage("No Match Service!");
        case JoinResult::versionMismatch:
            return showMatchMessage("Game And Server Versions Differ!");
        case JoinResult::noRoom:
            return showMatchMessage("No Such Room!");
        case JoinResult::busy:
            return showMatchMessage("Server Busy!");
        case JoinResult::refused:
            return showMatchMessage("Could Not Join!");
    }
    std::array<std::string, 2> lines{"Waiting For An Opponent...", ""};
    if (kind == "host") lines = {"Room Code : " + link->room(), "Waiting For A Friend..."};
    ScreenEnd end = ScreenEnd::left;
    const std::optional<View> first = waitForMatch(*link, lines, end);
    if (!first) return end;
    if (first->phase == Phase::notEnough) return showMatchMessage("Not Enough Wrestlers!");
    if (first->phase == Phase::left) return showMatchMessage("Opponent Left!");
    if (first->phase == Phase::expired) return showMatchMessage("Nobody Came!");
    if (first->phase != Phase::playing) return ScreenEnd::left;
    CardPictures pictures;
    return playOnline(*link, *first, pictures);
}

ScreenEnd joinRoom() {
    clearPage();
    drawTitleBlock();
    drawText(200, 216, "Room Code :");
    const std::optional<std::string> code = enterText(200, 242);
    waitWhileEscapeHeld();
    if (!code) return ScreenEnd::left;
    return startOnline("join", *code);
}

}  // namespace

std::string onlineServer() {
    const char* server = std::getenv("KELTA_BOSKAN_SERVER");
    return server == nullptr ? std::string() : std::string(server);
}

ScreenEnd showOnlineMatch() {
    clearPage();
    itemFocus.clear();
    while (true) {
        clearPage();
        readMouse();
        drawTitleBlock();
        drawText(210, 190, "ONLINE MATCH");
        drawItemLabels(onlineItems());
        updateItemList(onlineItems());
        std::int32_t chosen = clickedItem();
        if (chosen != 0) waitUntilNoButtonDown();
        if (chosen == 0) chosen = keyChosenItem();
        if (chosen != 0) {
            menuHighlight = 0;
            switch (chosen) {
                case quickMatchItem:
                    return startOnline("quick", {});
                case hostRoomItem:
                    return startOnline("host", {});
                case joinRoomItem:
                    return joinRoom();
                case backItem:
                    return ScreenEnd::left;
                default:
                    break;
            }
        }
        drawPointer();
        if (closeAsked()) return ScreenEnd::closeRequested;
        copyPage();
        pauseFixed(kFramePauseMs);
        // This screen changes only with the pointer, a button or a key.
        idleUntilInput();
        if (keyDown(kScanEscape)) return ScreenEnd::left;
    }
}

}  // namespace kb
