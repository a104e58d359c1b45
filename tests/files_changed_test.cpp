// The backend hears of every data file written whole, and of nothing else: the browser
// keeps the player's files in its storage only through this.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "test_support.h"

namespace kb {
namespace {

// The headless double, counting what the facility tells it about files.
struct CountingBackend : HeadlessBackend {
    bool filesChanged() override {
        ++changes;
        return true;
    }
    int changes = 0;
};

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FilesChanged, OnlyAWholeWriteTellsTheBackend) {
    test::GameFolder folder;
    resetPlatformState();
    auto owned = std::make_unique<CountingBackend>();
    CountingBackend& backend = *owned;
    installBackend(std::move(owned));

    struct Case {
        const char* what;
        std::function<bool()> write;
        bool written;
    };
    const std::string line = "0,0,53,0,3\r\n";
    const std::vector<Case> cases{
        {"a whole write", [&] { return writeWholeFile("data\\options.ini", bytesOf(line)); }, true},
        {"a failed write (full disk)",
         [&] {
             failNextWrites(1);
             return writeWholeFile("data\\options.ini", bytesOf(line));
         },
         false},
        {"a folder that is not there", [&] { return writeWholeFile("nofolder\\options.ini", bytesOf(line)); }, false},
        {"an empty file", [&] { return writeWholeFile("data\\empty.dat", bytesOf("")); }, true},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.write(), c.written);
        expected += c.written ? 1 : 0;
        EXPECT_EQ(backend.changes, expected);
    }
    resetPlatformState();
    installBackend(nullptr);
}

}  // namespace
}  // namespace kb
