// Finding the folder that holds the game's data and sprites.
#include "shell/game_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kb {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolders[] = {"data", "sprites"};
// Beside the player's copy while it is being made; only a whole copy gets the real name.
constexpr const char* kCopyPrefix = ".kelta-boskan-copy-";

bool isGameFolder(const fs::path& folder) {
    std::error_code e;
    return fs::is_directory(folder / "data", e) && fs::is_directory(folder / "sprites", e);
}

// The player's own writable copy of an installed game: $XDG_DATA_HOME/kelta-boskan, or
// ~/.local/share/kelta-boskan. A relative XDG_DATA_HOME is invalid by the XDG rules (it
// would name a different folder from every working folder) and is passed over.
fs::path playerFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "kelta-boskan";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "kelta-boskan";
    return {};
}

// Files copied from a read-only install keep no write bit; the roster must be writable.
void makeWritable(const fs::path& folder) {
    std::error_code e;
    for (const auto& entry : fs::recursive_directory_iterator(folder, e)) {
        std::error_code ignored;
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
}

// A file or folder's bytes and names on the disk, so that a rename after it cannot come out of
// a power cut as a whole-looking copy of half-written files.
bool syncPath(const fs::path& path, bool folder) {
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncTree(const fs::path& root) {
    std::error_code e;
    bool ok = true;
    for (auto it = fs::recursive_directory_iterator(root, e); !e && it != fs::recursive_directory_iterator();
         it.increment(e)) {
        std::error_code kind;
        if (it->is_symlink(kind)) continue;
        ok = syncPath(it->path(), it->is_directory(kind)) && ok;
    }
    return !e && syncPath(root, true) && ok;
}

// Folders left by a copy that was cut short (a kill, a full disk) hold half a game.
void removeUnfinishedCopies(const fs::path& parent) {
    std::error_code e;
    for (const auto& entry : fs::directory_iterator(parent, e)) {
        if (entry.path().filename().string().rfind(kCopyPrefix, 0) == 0) {
            std::error_code ignored;
            fs::remove_all(entry.path(), ignored);
        }
    }
}

// The first copy: made in a folder beside the player's folder and renamed into place
// only when every file is in it, so that a cut copy never passes for a game folder.
bool copyWhole(const fs::path& shipped, const fs::path& own) {
    std::error_code e;
    const fs::path parent = own.parent_path();
    fs::create_directories(parent, e);
    if (e) return false;
    removeUnfinishedCopies(parent);
    std::string pattern = (parent / (std::string(kCopyPrefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return false;
    const fs::path temporary = pattern;
    bool ok = true;
    for (const char* folder : kFolders) {
        fs::copy(shipped / folder, temporary / folder, fs::copy_options::recursive, e);
        if (e) ok = false;
    }
    if (ok) {
        makeWritable(temporary);
        fs::permissions(temporary,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec,
                        e);
        // Every file on the disk before the copy takes its real name, and the name after.
        ok = syncTree(temporary);
    }
    if (ok) {
        fs::rename(temporary, own, e);
        if (e) ok = false;
        if (ok) syncPath(parent, true);
    }
    if (!ok) fs::remove_all(temporary, e);
    return ok;
}

// A copy that lost files (a player tidying up, an older version's copy) gets them back from
// the installed folder. What is there stays as it is, the roster and settings above all.
bool completeCopy(const fs::path& shipped, const fs::path& own) {
    bool ok = true;
    for (const char* folder : kFolders) {
        std::error_code e;
        for (auto it = fs::recursive_directory_iterator(shipped / folder, e);
             !e && it != fs::recursive_directory_iterator(); it.increment(e)) {
            const fs::path target = own / fs::relative(it->path(), shipped, e);
            if (e) break;
            std::error_code there;
            if (fs::exists(fs::symlink_status(target, there))) continue;
            if (it->is_directory(there)) {
                fs::create_directories(target, there);
            } else {
                // Through a temporary name, so that a cut copy is never taken for the file.
                const fs::path partial = target.string() + ".kb-copy";
                fs::create_directories(target.parent_path(), there);
                fs::copy_file(it->path(), partial, fs::copy_options::overwrite_existing, there);
                if (!there) {
                    fs::permissions(partial, fs::perms::owner_write, fs::perm_options::add, there);
                    if (!there && !syncPath(partial, false)) there = std::make_error_code(std::errc::io_error);
                    if (!there) fs::rename(partial, target, there);
                    if (!there) syncPath(target.parent_path(), true);
                }
                if (there) fs::remove(partial, e);
            }
            if (there) ok = false;
        }
        if (e) ok = false;
    }
    return ok && isGameFolder(own);
}

}  // namespace

std::string enterGameFolderFor(const std::string& executableFolder, std::string& problem) {
    problem.clear();
    std::error_code e;
    const fs::path current = fs::current_path(e);
    const fs::path beside = executableFolder;
    // Installed, the shipped folder is read only and each player plays in a copy of it, made
    // on first start and kept from then on. Wherever it is started, an installed game never
    // plays in (and writes to) a folder it did not make: any folder may hold data/ and sprites/.
    const fs::path shipped = executableFolder.empty() ? fs::path() : beside.parent_path() / "share" / "kelta-boskan";
    if (!shipped.empty() && isGameFolder(shipped)) {
        const fs::path own = playerFolder();
        if (own.empty()) {
            problem = "no folder for the player's copy of the game (HOME is not set)";
            return "";
        }
        const bool made = fs::exists(fs::symlink_status(own, e)) ? completeCopy(shipped, own) : copyWhole(shipped, own);
        if (!made) {
            problem = "cannot make the player's copy of the game in " + own.string();
            return "";
        }
        fs::current_path(own, e);
        if (e) problem = "cannot enter " + own.string() + ": " + e.message();
        return e ? "" : own.string();
    }

    // Not installed (the play script's copy, a build folder, the browser page): the working
    // folder, then the program's own folder.
    if (!e && isGameFolder(current)) return current.string();
    if (executableFolder.empty()) {
        problem =
            "no game folder (data and sprites) in " + current.string() + ", and no way to find where the program is";
        return "";
    }
    if (isGameFolder(beside)) {
        fs::current_path(beside, e);
        if (e) problem = "cannot enter " + beside.string() + ": " + e.message();
        return e ? "" : beside.string();
    }
    problem = "no game folder (data and sprites) in " + current.string() + ", in " + beside.string() + " or in " +
              shipped.string();
    return "";
}

std::string enterGameFolder(std::string& problem) {
    // A program that cannot tell where it stands (a browser page has no executable) can
    // still play from the working folder, which is asked first.
    std::error_code e;
    const fs::path executable = fs::read_symlink("/proc/self/exe", e);
    return enterGameFolderFor(e ? std::string() : executable.parent_path().string(), problem);
}

}  // namespace kb
