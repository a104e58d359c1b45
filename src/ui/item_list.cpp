// The item list: labels, the hover rule with its exclusive bounds and wrap, the hover look.
#include "ui/item_list.h"

#include <cctype>

#include "font/font.h"
#include "platform/platform.h"
#include "ui/images.h"

namespace kb {

std::int32_t menuHighlight = 1;
KeyFocus itemFocus;

namespace {
std::int32_t keyChoice = 0;
}  // namespace

std::string upperCase(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

void drawItemLabels(std::span<const MenuItem> items) {
    for (const MenuItem& item : items) drawText(kItemLabelX, item.labelY, item.label);
}

TouchArea itemTouchArea(std::span<const MenuItem> items, std::size_t i) {
    // Each item's band reaches halfway to its neighbours' labels, and as far again beyond
    // the first and the last; across, from the arrow to the end of the lit box.
    const auto middle = [&items](std::size_t k) { return items[k].labelY + kItemLabelHeight / 2; };
    const int here = middle(i);
    const int above = i > 0 ? (middle(i - 1) + here) / 2 : here - kItemTouchReach;
    const int below = i + 1 < items.size() ? (here + middle(i + 1)) / 2 : here + kItemTouchReach;
    return {kItemLabelX - kItemArrowGap, above, items[i].boxRight + 1, below};
}

void updateItemList(std::span<const MenuItem> items) {
    const auto count = static_cast<std::int32_t>(items.size());
    if (menuHighlight > count) menuHighlight = 1;
    if (menuHighlight < 1) menuHighlight = count;

    if (pointerIsFinger()) {
        // A finger lights only the item it touches, and leaves nothing lit when it lifts
        // elsewhere or from between the items.
        menuHighlight = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (fingerOn(itemTouchArea(items, i))) menuHighlight = static_cast<std::int32_t>(i) + 1;
        }
    } else if (kItemColumn.holdsPointer()) {
        // Between two bands inside the column the last item stays lit; outside the column
        // (or with the pointer off the window) nothing is.
        for (std::int32_t i = 0; i < count; ++i) {
            if (items[static_cast<std::size_t>(i)].area().holdsPointer()) menuHighlight = i + 1;
        }
    } else {
        menuHighlight = 0;
    }

    itemFocus.followPointer();
    const FocusKey key = takeFocusKey();
    itemFocus.item = stepFocus(itemFocus.item, count, key);
    keyChoice = key == FocusKey::act ? itemFocus.item : 0;
    if (itemFocus.item != 0) menuHighlight = itemFocus.item;

    if (menuHighlight < 1 || menuHighlight > count) return;
    const MenuItem& lit = items[static_cast<std::size_t>(menuHighlight - 1)];
    drawImage(kItemLabelX - 24, lit.activeLabelY - 6, rightArrowImage, DrawMode::transparent);
    drawBox(kItemLabelX, lit.boxTop, lit.boxRight, lit.boxTop + 10, 0, BoxKind::filled);
    drawText(kItemLabelX, lit.activeLabelY, lit.activeLabel);
}

std::int32_t clickedItem() {
    return leftButtonAlone() ? menuHighlight : 0;
}

std::int32_t keyChosenItem() {
    const std::int32_t chosen = keyChoice;
    keyChoice = 0;
    return chosen;
}

}  // namespace kb
