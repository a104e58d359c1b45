// Random draws as something a rule is handed: the game's one generator, or a small one of its own.
//
// The rules of a match take their chance from a RandomSource they are given instead of from
// the program-wide generator, so that the same rule deals the game's match on the one
// generator (seeded from the clock, as it always was) and, say, many matches at once in the
// match service, each on a generator that is its own value and shares nothing.
#pragma once

#include <cstdint>

namespace kb {

class RandomSource {
  public:
    // 1 to n, each equally likely; 1 (taking nothing) when n is less than 1.
    virtual std::int32_t upTo(std::int32_t n) = 0;

  protected:
    RandomSource() = default;
    RandomSource(const RandomSource&) = default;
    RandomSource& operator=(const RandomSource&) = default;
    ~RandomSource() = default;
};

// The program's one generator: upTo is randomUpTo, one generator value per draw, so a rule
// handed it draws exactly as it did when it called randomUpTo itself. For the game's thread.
RandomSource& programRandom();

// A generator that is a plain value of 16 bytes (a PCG32 state and stream): copies draw the
// same sequence, and two of them share nothing, so each may live on any thread. Not for
// secrets: its seed should come from the system's random source where chance matters.
class SmallRandom final : public RandomSource {
  public:
    explicit SmallRandom(std::uint64_t seed, std::uint64_t stream = 0);

    std::int32_t upTo(std::int32_t n) override;
    // The next 32 raw bits.
    std::uint32_t next();

  private:
    std::uint64_t state_ = 0;
    std::uint64_t increment_ = 1;
};

}  // namespace kb
