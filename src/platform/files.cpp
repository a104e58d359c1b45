// Files: the game's paths, reading a whole file, the safe whole-file write and the data lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/backend.h"
#include "platform/facility_state.h"
#include "platform/platform.h"

namespace kb {

using namespace detail;

// ---------------------------------------------------------------- files, ending

std::string mapPath(const std::string& gamePath) {
    std::string path = gamePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

namespace {

FileStamp stampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace

FileStamp fileStampOf(const std::string& gamePath) {
    struct stat info {};
    if (::stat(mapPath(gamePath).c_str(), &info) != 0) return FileStamp{};
    return stampOf(info);
}

bool sameFile(const std::string& gamePath1, const std::string& gamePath2) {
    const FileStamp a = fileStampOf(gamePath1);
    const FileStamp b = fileStampOf(gamePath2);
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

bool pathTaken(const std::string& gamePath) {
    struct stat info {};
    return ::lstat(mapPath(gamePath).c_str(), &info) == 0 || errno != ENOENT;
}

bool readWholeFile(const std::string& gamePath, std::vector<std::uint8_t>& out, std::int64_t maxBytes,
                   FileStamp* stamp) {
    out.clear();
    if (stamp) *stamp = FileStamp{};
    // Non-blocking, so that a named pipe cannot hold the game up before fstat turns it away.
    const int fd = ::open(mapPath(gamePath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              info.st_size <= std::min(maxBytes, kMaxReadableFileSize);
    if (ok) {
        const auto size = static_cast<std::size_t>(info.st_size);
        out.resize(size);
        std::size_t done = 0;
        // One byte more than the size fstat gave: a file that grows or shrinks while it is
        // read is half of two versions, so it does not load.
        std::uint8_t probe = 0;
        while (ok) {
            std::uint8_t* into = done < size ? out.data() + done : &probe;
            const std::size_t want = done < size ? size - done : 1;
            const ssize_t n = ::read(fd, into, want);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
            if (done > size) ok = false;
        }
        if (done != size) ok = false;
        // Rewritten in place while it was read (same length, new bytes): no whole version.
        struct stat after {};
        if (ok && (::fstat(fd, &after) != 0 || after.st_size != info.st_size ||
                   after.st_mtim.tv_sec != info.st_mtim.tv_sec || after.st_mtim.tv_nsec != info.st_mtim.tv_nsec))
            ok = false;
    }
    ::close(fd);
    if (!ok) out.clear();
    if (ok && stamp) *stamp = stampOf(info);
    return ok;
}

namespace {

// Where a write of `path` really lands: a symbolic link (or a chain of them) is followed to
// its target, so that the player's link stays a link. Empty for a loop of links.
std::string linkTarget(const std::string& path) {
    std::filesystem::path at = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code e;
        if (!std::filesystem::is_symlink(at, e)) return at.string();
        const std::filesystem::path next = std::filesystem::read_symlink(at, e);
        if (e) return "";
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return "";
}

std::string realPathOf(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string out = real;
    std::free(real);
    return out;
}

// The game folder is the working folder (the game enters it before anything is read), taken
// by its real path: a game folder, or a data folder, that is itself a link still counts.
bool insideGameFolder(const std::string& realPath) {
    const std::string root = realPathOf(".");
    if (root.empty()) return false;
    if (root == "/") return realPath.size() > 1 && realPath[0] == '/';
    return realPath.size() > root.size() + 1 && realPath.compare(0, root.size(), root) == 0 &&
           realPath[root.size()] == '/';
}

// The real path a write, a rename or a removal at `path` reaches: its links followed, its
// folder resolved. Empty when that place is not inside the game folder (a planted link
// leading elsewhere, say), so that nothing outside it is ever written, renamed or removed.
std::string writeTarget(const std::string& path) {
    const std::string target = linkTarget(path);
    if (target.empty()) return "";
    const std::filesystem::path at(target);
    const std::string name = at.filename().string();
    if (name.empty() || name == "." || name == "..") return "";
    const std::string folder = realPathOf(at.parent_path().empty() ? "." : at.parent_path().string());
    if (folder.empty()) return "";
    const std::string real = folder == "/" ? "/" + name : folder + "/" + name;
    return insideGameFolder(real) ? real : "";
}

// Unique to the process, so that two copies of the game saving at once never share one.
std::string temporaryFor(const std::string& target) {
    return target + "." + std::to_string(::getpid()) + ".new";
}

// "name.new" (older copies of the game) or "name.DIGITS.new" beside "name".
bool isTemporaryOf(const std::string& entry, const std::string& name) {
    if (entry.size() < name.size() + 4 || entry.compare(0, name.size(), name) != 0 || !entry.ends_with(".new"))
        return false;
    const std::string middle = entry.substr(name.size(), entry.size() - name.size() - 4);
    if (middle.empty()) return true;
    return middle.size() >= 2 && middle[0] == '.' &&
           std::all_of(middle.begin() + 1, middle.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only a regular file of the game's own is replaced, or a name with nothing under it.
bool replaceable(const std::string& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

// A leftover temporary file (or a link planted under its name) is removed; anything else
// under that name (a folder, say) is left alone and keeps the write from happening.
bool removeStaleTemporary(const std::string& temporary) {
    struct stat info {};
    if (::lstat(temporary.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return false;
    return ::unlink(temporary.c_str()) == 0 || errno == ENOENT;
}

// The temporary file is always a new one: never opened through an existing file or link.
int createTemporary(const std::string& temporary) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
        if (!removeStaleTemporary(temporary)) return -1;
    }
    return -1;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The rename is only lasting once the folder that holds the name is on the disk too. A
// folder that cannot be synced (some file systems refuse) does not undo a finished write.
void syncFolderOf(const std::string& target) {
    std::filesystem::path folder = std::filesystem::path(target).parent_path();
    if (folder.empty()) folder = std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A write a test asked to fail (failWrites), taken.
bool takeFailingWrite() {
    Facility& f = facility();
    if (f.failingWrites <= 0) return false;
    --f.failingWrites;
    return true;
}

// The bytes in a new temporary file and on the disk, which must be so before a rename or a
// link makes it the file; with the permission bits of the file at `keepModeOf` when there is
// one (open's mode went through the umask). False, and nothing left, when a step fails.
bool writeTemporary(const std::string& temporary, std::span<const std::uint8_t> bytes,
                    const std::string& keepModeOf = {}) {
    const int fd = createTemporary(temporary);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes);
    struct stat old {};
    if (ok && !keepModeOf.empty() && ::stat(keepModeOf.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        ok = false;
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace

bool writeWholeFile(const std::string& gamePath, std::span<const std::uint8_t> bytes) {
    if (takeFailingWrite()) return false;
    const std::string target = writeTarget(mapPath(gamePath));
    if (target.empty() || !replaceable(target)) return false;
    const std::string temporary = temporaryFor(target);
    // The player's permission bits stay on the file.
    if (!writeTemporary(temporary, bytes, target)) return false;
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolderOf(target);
    // A file the browser's storage refused is as unwritten (the backend put the old one back).
    return !hasBackend() || backend().filesChanged();
}

bool writeNewFile(const std::string& gamePath, std::span<const std::uint8_t> bytes) {
    if (takeFailingWrite()) return false;
    // Nothing is under the name, not even a link, and the folder it goes into is inside the
    // game folder by its real path.
    if (pathTaken(gamePath)) return false;
    const std::string target = writeTarget(mapPath(gamePath));
    if (target.empty()) return false;
    const std::string temporary = temporaryFor(target);
    if (!writeTemporary(temporary, bytes)) return false;
    // A hard link takes the name only when nothing has it, where a rename would replace. A
    // file system without hard links (the page's own, in memory) has no other process to
    // race with under the data lock: there the name is looked at again and renamed to.
    bool ok = true;
    if (::link(temporary.c_str(), target.c_str()) != 0)
        ok = errno != EEXIST && !pathTaken(target) && std::rename(temporary.c_str(), target.c_str()) == 0;
    ::unlink(temporary.c_str());
    if (!ok) return false;
    syncFolderOf(target);
    if (hasBackend() && !backend().filesChanged()) {
        ::unlink(target.c_str());
        return false;
    }
    return true;
}

bool removeGameFile(const std::string& gamePath) {
    const std::string path = mapPath(gamePath);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    // A regular file itself (not a link, whose target is not the game's to remove), in a
    // folder inside the game folder.
    if (!S_ISREG(info.st_mode)) return false;
    const std::string target = writeTarget(path);
    if (target.empty() || ::unlink(target.c_str()) != 0) return false;
    syncFolderOf(target);
    return !hasBackend() || backend().filesChanged();
}

void removeInterruptedWrite(const std::string& gamePath) {
    const std::string target = writeTarget(mapPath(gamePath));
    if (target.empty()) return;
    const std::filesystem::path path(target);
    const std::string name = path.filename().string();
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code e;
    std::vector<std::string> leftovers;
    // The iterator's errors are taken, never thrown: a folder changing under it ends the look.
    for (auto it = std::filesystem::directory_iterator(folder, e); !e && it != std::filesystem::directory_iterator();
         it.increment(e)) {
        const std::string entryName = it->path().filename().string();
        if (isTemporaryOf(entryName, name)) leftovers.push_back(it->path().string());
    }
    for (const std::string& leftover : leftovers) removeStaleTemporary(leftover);
}

namespace {

// Another copy of the game holds the lock only for one read-modify-write of two small files;
// one that keeps it longer is stopped or stuck, and this copy gives up rather than freeze.
constexpr int kDataLockWaitMs = 5000;
constexpr int kDataLockStepMs = 10;

}  // namespace

namespace {

// The lock file, never through a link at its name and never outside the game folder. A lock
// file that cannot be written (made read only, or in a read-only folder) still takes flock on
// a descriptor open for reading. -1 when there is no descriptor to be had at all.
int openLockFile(const std::string& path) {
    if (writeTarget(path).empty()) {
        errno = EACCES;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EISDIR && errno != EPERM)) return fd;
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// A request from the system to end is obeyed at once, not after a wait of seconds: the
// change waiting for the lock is given up and the next poll of the input ends the game.
bool endAskedMeanwhile() {
    return hasBackend() && backend().endAsked(facility().input);
}

}  // namespace

DataLock::DataLock(const std::string& lockGamePath) {
    Facility& f = facility();
    if (f.dataLockDepth++ > 0) {
        held_ = f.dataLockHeld;
        return;
    }
    // No lock at all means no change at all: without it two copies would lose each other's.
    const int fd = openLockFile(mapPath(lockGamePath));
    if (fd >= 0) {
        for (int waited = 0;; waited += kDataLockStepMs) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                break;
            }
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= kDataLockWaitMs) break;
            if (endAskedMeanwhile()) break;
            const struct timespec step { 0, kDataLockStepMs * 1000000L };
            ::nanosleep(&step, nullptr);
        }
        if (held_) {
            f.dataLockFd = fd;
        } else {
            ::close(fd);
        }
    }
    f.dataLockHeld = held_;
    if (held_ && hasBackend()) backend().dataLockTaken();
}

DataLock::~DataLock() {
    Facility& f = facility();
    if (--f.dataLockDepth > 0) return;
    if (f.dataLockHeld && hasBackend()) backend().dataLockReleased();
    if (f.dataLockFd >= 0) ::close(f.dataLockFd);  // closing the file lets the lock go
    f.dataLockFd = -1;
    f.dataLockHeld = false;
}

}  // namespace kb
