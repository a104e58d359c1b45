// Finding the folder that holds the game's data and sprites.
#include "shell/game_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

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
// would name a different folder from every working folder) and is passed over; a relative
// HOME counts as no HOME.
fs::path playerFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "kelta-boskan";
    // A relative HOME (HOME=relative) would put the copy under whatever the working folder is.
    if (const char* home = std::getenv("HOME"); home && *home && fs::path(home).is_absolute())
        return fs::path(home) / ".local" / "share" / "kelta-boskan";
    return {};
}

// Files copied from a read-only install keep no write bit; the roster must be writable.
void makeWritable(const fs::path& folder) {
    std::error_code e;
    // The iterator's errors are taken, never thrown (a range-for's increment would throw).
    for (auto it = fs::recursive_directory_iterator(folder, e); !e && it != fs::recursive_directory_iterator();
         it.increment(e)) {
        std::error_code ignored;
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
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
// Only under the setup lock: another copy's copy under way is not unfinished.
void removeUnfinishedCopies(const fs::path& parent) {
    std::error_code e;
    std::vector<fs::path> unfinished;
    for (auto it = fs::directory_iterator(parent, e); !e && it != fs::directory_iterator(); it.increment(e)) {
        if (it->path().filename().string().rfind(kCopyPrefix, 0) == 0) unfinished.push_back(it->path());
    }
    for (const fs::path& folder : unfinished) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

// Two first starts at once (a double click on the menu entry) take turns at making the copy:
// an advisory lock on the folder that will hold it, which writes nothing there. The second
// says why it waits, and once the first is done finds the copy made.
class SetupLock {
  public:
    explicit SetupLock(const fs::path& parent) {
        fd_ = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        std::fprintf(stderr, "KELTA BOSKAN: another copy of the game is setting up %s; waiting for it\n",
                     parent.c_str());
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~SetupLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    SetupLock(const SetupLock&) = delete;
    SetupLock& operator=(const SetupLock&) = delete;

  private:
    int fd_ = -1;
};

// The first copy: made in a folder beside the player's folder and renamed into place
// only when every file is in it, so that a cut copy never passes for a game folder.
bool copyWhole(const fs::path& shipped, const fs::path& own) {
    std::error_code e;
    const fs::path parent = own.parent_path();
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

// The player's copy made, or completed, under the setup lock: a copy that waited for
// another one finds the copy made and only completes it.
bool makeOwnCopy(const fs::path& shipped, const fs::path& own) {
    std::error_code e;
    const fs::path parent = own.parent_path();
    fs::create_directories(parent, e);
    if (e) return false;
    const SetupLock lock(parent);
    return fs::exists(fs::symlink_status(own, e)) ? completeCopy(shipped, own) : copyWhole(shipped, own);
}

std::string enterFolder(const std::string& executableFolder, std::string& problem) {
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
        if (!makeOwnCopy(shipped, own)) {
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

}  // namespace

std::string enterGameFolderFor(const std::string& executableFolder, std::string& problem) {
    problem.clear();
    // The library's file operations throw where no error code is asked for (memory, a path
    // too long): said as a problem, never an abort.
    try {
        return enterFolder(executableFolder, problem);
    } catch (const std::exception& error) {
        problem = std::string("cannot set up the game folder: ") + error.what();
        return "";
    }
}

std::string enterGameFolder(std::string& problem) {
    // A program that cannot tell where it stands (a browser page has no executable) can
    // still play from the working folder, which is asked first.
    std::error_code e;
    const fs::path executable = fs::read_symlink("/proc/self/exe", e);
    return enterGameFolderFor(e ? std::string() : executable.parent_path().string(), problem);
}

}  // namespace kb
