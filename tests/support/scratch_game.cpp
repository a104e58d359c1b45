// A scratch game folder for tests, the soak and the benchmarks, the game started in it on the
// headless backend, and the exit status of a run.
#include "scratch_game.h"

#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/platform.h"
#include "roster/records.h"
#include "roster/settings.h"
#include "shell/game_state.h"
#include "shell/startup.h"

namespace kb::test {

namespace fs = std::filesystem;

// Gives a test a game folder of its own and the calls that start, end and alter the game in it.
// The constructor makes the folder and enters it, so that relative names lead there, and the
// destructor leaves it before deleting it. copyShipped or copyFrom should fill the folder before
// useSettings takes records from it and before startHeadlessGame loads the game. The working
// folder belongs to the whole process, so folders that overlap in time must be nested.
GameFolder::GameFolder() {
    std::string pattern = (fs::temp_directory_path() / "kb-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
    fs::create_directories(path_ / "data");
    fs::create_directories(path_ / "sprites");
    previous_ = fs::current_path();
    fs::current_path(path_);
}

GameFolder::~GameFolder() {
    std::error_code ignored;
    // The error codes are dropped because a destructor must not throw, least of all while a failed
    // test unwinds.
    fs::current_path(previous_, ignored);
    // A test may have taken the write permission away; the folder must go all the same.
    fs::permissions(path_ / "data", fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void GameFolder::copyFrom(const fs::path& shipped) const {
    for (const char* folder : {"data", "sprites"}) {
        if (!fs::is_directory(shipped / folder)) throw std::runtime_error("no " + (shipped / folder).string());
        fs::copy(shipped / folder, path_ / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}

void GameFolder::copyShipped() const {
    copyFrom(KB_GAME_DIR);
}

void GameFolder::useSettings(const std::string& line) const {
    write("data/options.ini", line + "\r\n");
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // number.
    const auto wanted = static_cast<std::size_t>(std::max(decodeSettings(line).rosterSize, 0));
    const std::string current = read("data/kelta_boskan_card.dat");
    const std::vector<std::string_view> records = recordLines(current);
    if (records.size() == wanted) return;
    const std::string shipped = read("data/kelta_boskan_card_2.dat");
    // With 53 records and 3 wanted, the first 3 of the current file stay. With 2 records and 3
    // wanted, the first 3 of the shipped copy are taken, or fewer if it holds fewer.
    const std::string& source = records.size() > wanted ? current : shipped;
    const std::vector<std::string_view> from = recordLines(source);
    std::string out;
    for (std::size_t i = 0; i < std::min(wanted, from.size()); ++i) out += std::string(from[i]) + "\r\n";
    write("data/kelta_boskan_card.dat", out);
}

void GameFolder::write(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(path_ / relative, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void GameFolder::write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
    write(relative, std::string(bytes.begin(), bytes.end()));
}

std::string GameFolder::read(const std::string& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool GameFolder::exists(const std::string& relative) const {
    return fs::exists(path_ / relative);
}

HeadlessBackend& startHeadlessGame() {
    HeadlessBackend& headless = installHeadless();
    resetGameState();
    loadGame(LoadFor::tools);
    return headless;
}

std::optional<int> exitStatusOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    return std::nullopt;
}

RosterChange deleteWrestlerNamed(const std::string& name, std::int32_t rank) {
    // Entries are numbered from 1. The search ends at the first match, so a second entry with the
    // same name and rank stays.
    for (std::int32_t i = 1; i <= rosterEntries(); ++i) {
        const Wrestler& entry = roster[static_cast<std::size_t>(i)];
        if (entry.name == name && entry.rank == rank) return deleteWrestler(i);
    }
    return RosterChange::notFound;
}

}  // namespace kb::test
