// Every kind of pause or wait the screens use, for the tables that check what input does
// across them, on the headless double and on the real window alike.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace kb::test {

struct PauseKind {
    std::string name;
    void (*wait)();
};

// Each lasts the given time when nothing comes (400 ms, or 300 for everyPauseKind<300>);
// the waits for input read first, as the screens do, and the frame's idle shows the same
// page twice so that it may sleep.
template <int Ms = 400>
std::vector<PauseKind> everyPauseKind() {
    return {
        {"pause " + std::to_string(Ms), [] { pause(Ms); }},
        {"pauseFixed " + std::to_string(Ms), [] { pauseFixed(Ms); }},
        {"waitForInput",
         [] {
             readMouse();
             waitForInput();
         }},
        {"waitForInputUntil",
         [] {
             readMouse();
             waitForInputUntil(millisecondsNow() + Ms);
         }},
        {"idleUntilInput",
         [] {
             readMouse();
             copyPage();
             copyPage();
             idleUntilInput();
         }},
    };
}

}  // namespace kb::test
