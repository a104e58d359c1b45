// A scratch game folder for tests, the soak and the benchmarks, the game started in it on the
// headless backend, and the exit status of a run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "roster/roster.h"

namespace kb::test {

// A fresh folder with empty data/ and sprites/ that is the working folder while the object
// lives; afterwards the old working folder comes back and the folder and all it holds are gone.
class GameFolder {
  public:
    GameFolder();
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Copies the data and pictures of the game folder `shipped` into this one; throws when
    // `shipped` lacks data/ or sprites/.
    void copyFrom(const std::filesystem::path& shipped) const;
    // Copies the game folder of the source tree (data and pictures) into this one.
    void copyShipped() const;
    void write(const std::string& relative, const std::string& bytes) const;
    void write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    // Writes the settings line (and CR LF) to data/options.ini and makes the roster file hold
    // as many records as the line's count: the roster file is the roster, so a test that
    // plays with fewer wrestlers keeps only the first ones (taken from the shipped copy in
    // this folder when the roster file has too few).
    void useSettings(const std::string& line) const;

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Everything start-up does before the main menu, on the headless backend, in the current
// working folder (use a GameFolder, usually with copyShipped): a reset of every program-wide
// value, settings, card table, screen (work page 1), roster, pictures and fonts. The
// loading line is not printed. Returns the backend, ready for a script.
HeadlessBackend& startHeadlessGame();

// The status the program ended with while `body` ran (endProgram on the headless double
// throws ProgramExit), or nothing when `body` returned without ending it. Any other
// exception passes through.
std::optional<int> exitStatusOf(const std::function<void()>& body);

// Deletes the first roster entry with this name and rank, as the gallery deletes the entry it
// shows; notFound when the roster in memory has none.
RosterChange deleteWrestlerNamed(const std::string& name, std::int32_t rank);

}  // namespace kb::test
