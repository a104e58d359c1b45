// The column of clickable text items shared by the main menu and the options screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "ui/focus.h"
#include "ui/press.h"

namespace kb {

// The highlighted item of the list on screen: 0 none, else the item's number from 1.
extern std::int32_t menuHighlight;

struct MenuItem {
    std::string label;        // normal label, drawn every frame
    std::string activeLabel;  // drawn over a black box while the item is highlighted
    int labelY;               // labels stand at x 200
    int activeLabelY;         // usually labelY
    int bandTop;              // pointer y must be strictly between bandTop and bandBottom
    int bandBottom;
    int boxRight;  // the black box runs from (200, labelY) to (boxRight, labelY + 10)
    int boxTop;    // usually labelY

    // Where the pointer lights the item: the column, strictly inside the band.
    constexpr HitArea area() const;
};

constexpr int kItemLabelX = 200;
constexpr int kItemColumnLeft = 200;  // pointer x strictly between these two
constexpr int kItemColumnRight = 300;
// The column of every list, whatever the row.
constexpr HitArea kItemColumn{kItemColumnLeft, kAnyRowAbove, kItemColumnRight, kAnyRowBelow};

constexpr HitArea MenuItem::area() const {
    return {kItemColumnLeft, bandTop, kItemColumnRight, bandBottom};
}

// A finger's band of an item: halfway to the neighbouring labels (the lists' 26-pixel pitch),
// kItemTouchReach beyond the first and the last label's middle; from the arrow's place to
// the end of the lit box.
constexpr int kItemLabelHeight = 10;
constexpr int kItemTouchReach = 13;
constexpr int kItemArrowGap = 24;
TouchArea itemTouchArea(std::span<const MenuItem> items, std::size_t i);

// Draws every normal label in font1, spacing 1.
void drawItemLabels(std::span<const MenuItem> items);
// Wrap, hover rule and hover look for the items, after their normal labels are drawn.
// Updates menuHighlight from the mouse state and the focus keys (itemFocus); a finger lights only the item it touches
// and came down on (itemTouchArea), never one between or beside them.
void updateItemList(std::span<const MenuItem> items);

// A click on an item: its number (menuHighlight) while the left button alone is down over a
// lit item, else 0.
std::int32_t clickedItem();

// The keyboard's focus on the list on screen (KeyFocus): Up and Down in updateItemList move
// it, and it is lit in the hover look whatever the pointer lights.
extern KeyFocus itemFocus;
// Enter or Space was pressed (and let go) in the last updateItemList with an item in focus:
// that item's number, once; else 0. Acting on it is acting on a click, without the wait
// for a button that is not down.
std::int32_t keyChosenItem();

// Upper-case copy of a label (the highlighted look).
std::string upperCase(const std::string& text);

}  // namespace kb
