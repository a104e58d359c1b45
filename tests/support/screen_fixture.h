// Screen tests on the headless double: a fixture that keeps frames and times the looks they show.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "look.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "test_support.h"

namespace kb::test {

// A roster file of three wrestlers, ranks 1 to 3, with shipped pictures.
inline const std::string kThreeWrestlers =
    "\"w01.bmp\",\"Alpha One\",1,100,60,240,\"6'2\",20\r\n"
    "\"w02.bmp\",\"Bravo Two\",2,90,45,230,\"5'11\",18\r\n"
    "\"w03.bmp\",\"Charlie Three\",3,80,40,220,\"6'0\",19\r\n";

// A screen test in a game folder of its own: keeps frames shown at chosen times, and notes
// when every frame was presented and when each watched look was first shown. A fixture
// built on it starts the game into headless_ and passes each present to notePresent.
class ScreenFixture : public ::testing::Test {
  protected:
    // Notes a presented frame: its time, and the watched looks it is the first to show.
    void notePresent(const std::uint32_t* page, double ms) {
        times_.push_back(ms);
        for (std::size_t i = 0; i < looks_.size(); ++i)
            if (seenAt_[i] < 0 && looks_[i].shownIn(page)) seenAt_[i] = ms;
    }
    // Keeps the frame shown at virtual time ms (the last one presented before it).
    void shotAt(double ms) {
        headless_->at(ms, [this, ms](InputState&) { shots_[ms] = headless_->lastPresented(); });
    }
    // A frame kept by shotAt; throws when none was kept at that time.
    const std::vector<std::uint32_t>& shot(double ms) { return shots_.at(ms); }
    // Watches every frame from now on for this look; returns its number for seenAt.
    std::size_t watch(Look look) {
        looks_.push_back(std::move(look));
        seenAt_.push_back(-1);
        return looks_.size() - 1;
    }
    // When the look was first shown, or -1 when it never was.
    double seenAt(std::size_t look) const { return seenAt_[look]; }
    // How many frames were presented strictly between the two times.
    int presentsBetween(double from, double to) const {
        int n = 0;
        for (double t : times_) n += t > from && t < to;
        return n;
    }

    GameFolder folder_;
    HeadlessBackend* headless_ = nullptr;
    std::map<double, std::vector<std::uint32_t>> shots_;
    std::vector<double> times_;
    std::vector<Look> looks_;
    std::vector<double> seenAt_;
};

}  // namespace kb::test
