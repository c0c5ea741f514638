/*
 * Ties SDL and SDL_ttf start-up to object lifetime: a constructor that fails throws before its
 * object exists, so the matching quit in the destructor runs only after a successful start.
 */
#include "platform/display/SdlInit.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

#include "platform/display/Error.h"

namespace display {

SdlSubsystem::SdlSubsystem(std::uint32_t flags) : m_flags(flags) {
    if (SDL_InitSubSystem(flags) != 0)
        throw Error(std::string("SDL cannot start: ") + SDL_GetError());
}

SdlSubsystem::~SdlSubsystem() {
    SDL_QuitSubSystem(m_flags);
}

TtfLibrary::TtfLibrary() {
    if (TTF_Init() != 0) throw Error(std::string("SDL_ttf cannot start: ") + TTF_GetError());
}

TtfLibrary::~TtfLibrary() {
    TTF_Quit();
}

}  // namespace display
