#pragma once

// How far a paced reveal gets in one 16 ms tick: waiting characters divided by
// the pace per second, within [8, 120] characters a second.
namespace RevealStep {

inline constexpr int tickMilliseconds = 16;
inline constexpr double minPace = 0.3;
inline constexpr double maxPace = 1.0;
inline constexpr double minRate = 8;
inline constexpr double maxRate = 120;

// The progress after one tick towards length characters, never beyond length.
double next(double progress, int length, double pace);

} // namespace RevealStep
