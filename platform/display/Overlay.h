#pragma once
// Text drawn over everything else, for diagnostics (a frame-rate read-out): whoever draws a frame
// appends the overlay's runs after the scene's items. Header-only, so that code that only sets
// overlay text needs no display library. Main thread.

#include <map>

#include "platform/display/types/DrawList.h"

namespace display {

class Overlay {
public:
    // A new slot, empty until Set.
    static int Add() { return ++NextId(); }
    static void Set(int id, TextRun run) { Runs()[id] = std::move(run); }
    static void Remove(int id) { Runs().erase(id); }
    // Appends every run, in the order the slots were added.
    static void AppendTo(DrawList& list) {
        for (const auto& [id, run] : Runs()) {
            TextRun& out = list.Text();
            out = run;
        }
    }

private:
    static std::map<int, TextRun>& Runs() {
        static std::map<int, TextRun> runs;
        return runs;
    }
    static int& NextId() {
        static int id = 0;
        return id;
    }
};

}  // namespace display
