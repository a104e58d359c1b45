// The add form's picture step: a picture file name in "sprites\", or a picture from anywhere
// (a typed path, a file dropped on the window, a file chosen on the page), fitted to a card.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kb {

// What the player chose: the pictureFile to store (empty for the default image), or a
// picture of their own fitted to a card (pictureFile then empty; it gets its name when kept).
struct PictureChoice {
    std::string pictureFile;
    std::vector<std::uint32_t> ownPicture;
    std::string typed;  // what the field held, to show the form again as the player left it
};

// Where a typed picture text leads.
enum class PictureSource {
    none,         // nothing typed: the default image
    spritesName,  // a plain name, of a file in "sprites\"
    systemPath,   // an absolute path, or one from the home folder ("~/"), made absolute
    refused,      // a path with a folder that is neither, or "~/" without a home folder
};
// Sorts out the typed text; `path` receives the system path of a systemPath.
PictureSource pictureSourceOf(const std::string& typed, std::string& path);

// Where the fitted picture is shown, and its three lines beside it.
constexpr int kPicturePreviewX = 500;
constexpr int kPicturePreviewY = 230;
// The picture field's line, below its hints.
constexpr int kPictureFieldY = 184;

// A refusal of the form (a check that turned a value down, a picture that cannot be read)
// at its place above the picture step, for `pauseMs`, then erased before the step is asked anew.
void showFormRefusal(const char* message, int pauseMs);
// The picture step's label and hints above its field.
void drawPictureHints();

// Runs the picture step below the form's other values: its labels, the field, the refusal
// ("Could Not Read Picture!") of a file that cannot be taken, and the fitted picture shown
// for Enter (keep it), Backspace (choose another) or Escape. Nothing when the form was
// cancelled.
std::optional<PictureChoice> askPicture();

}  // namespace kb
