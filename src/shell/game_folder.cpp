// Finding the folder that holds the game's data and sprites.
#include "shell/game_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kb {

namespace fs = std::filesystem;

namespace {

bool isGameFolder(const fs::path& folder) {
    std::error_code e;
    return fs::is_directory(folder / "data", e) && fs::is_directory(folder / "sprites", e);
}

// The player's own writable copy of an installed game: $XDG_DATA_HOME/kelta-boskan, or
// ~/.local/share/kelta-boskan.
fs::path playerFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "kelta-boskan";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "kelta-boskan";
    return {};
}

}  // namespace

std::string enterGameFolder() {
    std::error_code e;
    const fs::path current = fs::current_path(e);
    if (!e && isGameFolder(current)) return current.string();

    const fs::path executable = fs::read_symlink("/proc/self/exe", e);
    if (e) return "";
    const fs::path beside = executable.parent_path();
    if (isGameFolder(beside)) {
        fs::current_path(beside, e);
        return e ? "" : beside.string();
    }

    // Installed: the shipped folder is read only, so each player plays in a copy of it,
    // made on first start and kept from then on.
    const fs::path shipped = beside.parent_path() / "share" / "kelta-boskan";
    const fs::path own = playerFolder();
    if (!isGameFolder(shipped) || own.empty()) return "";
    if (!isGameFolder(own)) {
        fs::create_directories(own, e);
        for (const char* folder : {"data", "sprites"}) {
            fs::copy(shipped / folder, own / folder,
                     fs::copy_options::recursive | fs::copy_options::skip_existing, e);
        }
        // Files copied from a read-only install keep no write bit; the roster must be writable.
        for (const auto& entry : fs::recursive_directory_iterator(own, e)) {
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, e);
        }
    }
    fs::current_path(own, e);
    return e ? "" : own.string();
}

}  // namespace kb
