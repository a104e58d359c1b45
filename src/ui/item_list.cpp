// The item list: labels, the hover rule with its exclusive bounds and wrap, the hover look.
#include "ui/item_list.h"

#include <cctype>

#include "font/font.h"
#include "platform/platform.h"
#include "ui/images.h"

namespace kb {

std::int32_t menuHighlight = 1;

std::string upperCase(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

void drawItemLabels(std::span<const MenuItem> items) {
    for (const MenuItem& item : items) drawText(kItemLabelX, item.labelY, item.label);
}

void updateItemList(std::span<const MenuItem> items) {
    const auto count = static_cast<std::int32_t>(items.size());
    if (menuHighlight > count) menuHighlight = 1;
    if (menuHighlight < 1) menuHighlight = count;

    // Between two bands inside the column the last item stays lit; outside the column
    // (or with the pointer off the window) nothing is.
    if (kItemColumn.holdsPointer()) {
        for (std::int32_t i = 0; i < count; ++i) {
            if (items[static_cast<std::size_t>(i)].area().holdsPointer()) menuHighlight = i + 1;
        }
    } else {
        menuHighlight = 0;
    }

    if (menuHighlight < 1 || menuHighlight > count) return;
    const MenuItem& lit = items[static_cast<std::size_t>(menuHighlight - 1)];
    drawImage(kItemLabelX - 24, lit.activeLabelY - 6, rightArrowImage, DrawMode::transparent);
    drawBox(kItemLabelX, lit.boxTop, lit.boxRight, lit.boxTop + 10, 0, BoxKind::filled);
    drawText(kItemLabelX, lit.activeLabelY, lit.activeLabel);
}

std::int32_t clickedItem() {
    return leftButtonAlone() ? menuHighlight : 0;
}

}  // namespace kb
