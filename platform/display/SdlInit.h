#pragma once
// Holds one SDL subsystem (or SDL_ttf) initialised for as long as the guard lives. SDL counts
// initialisations per subsystem, so guards nest and several displays can live side by side.
// Main thread only.

#include <cstdint>

namespace display {

class SdlSubsystem {
public:
    // Throws display::Error with SDL's reason when the subsystems (SDL_INIT_* flags) cannot
    // start.
    explicit SdlSubsystem(std::uint32_t flags);
    ~SdlSubsystem();
    SdlSubsystem(const SdlSubsystem&) = delete;
    SdlSubsystem& operator=(const SdlSubsystem&) = delete;

private:
    std::uint32_t m_flags;
};

class TtfLibrary {
public:
    // Throws display::Error when SDL_ttf cannot start.
    TtfLibrary();
    ~TtfLibrary();
    TtfLibrary(const TtfLibrary&) = delete;
    TtfLibrary& operator=(const TtfLibrary&) = delete;
};

}  // namespace display
