// What the benchmarks share: starting the toolkit without an event loop of its own, turning
// it until it is idle, and medians of repeated timings.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

using BenchClock = std::chrono::steady_clock;

// Starts the toolkit with an application that does nothing on its own; says why on stderr
// and returns false when it cannot start (no display).
bool StartToolkit(int argc, char** argv);
// Lets pending events and idle handlers run a few rounds.
void Drain();
// Turns the toolkit until `done` (with `idle`, idle handlers too, after each turn); false if
// `ms` milliseconds went by first.
bool WaitFor(const std::function<bool()>& done, int ms = 20000, bool idle = false);
// The median of `values` (0 for none).
double Median(std::vector<double> values);
// The median time of `reps` calls of `work`, in milliseconds.
double MedianMs(const std::function<void()>& work, int reps = 9);
