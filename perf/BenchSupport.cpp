/*
 * Helpers for benchmarks that drive the toolkit by hand. They start it with an application whose
 * OnInit does nothing, turn the event queue a few rounds or until a condition holds, and take
 * medians of timings.
 */
#include "perf/BenchSupport.h"

#include <algorithm>
#include <cstdio>

#include <wx/app.h>
#include <wx/init.h>

namespace {

class BenchApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

}  // namespace

bool StartToolkit(int argc, char** argv) {
    // The instance is set before wxEntryStart so that startup uses this do-nothing application.
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return false;
    }
    return true;
}

void Drain() {
    for (int i = 0; i < 3; ++i) {
        wxYield();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

bool WaitFor(const std::function<bool()>& done, int ms, bool idle) {
    const auto end = BenchClock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (BenchClock::now() > end) {
            return false;
        }
        wxYield();
        if (idle) {
            wxTheApp->ProcessIdle();
        }
    }
    return true;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the two middle values: of four sorted values it
    // returns the third.
    return values[values.size() / 2];
}

double MedianMs(const std::function<void()>& work, int reps) {
    std::vector<double> ms;
    for (int i = 0; i < reps; ++i) {
        const auto start = BenchClock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(BenchClock::now() - start).count());
    }
    return Median(ms);
}
