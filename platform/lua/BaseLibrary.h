#pragma once
// The binding layer's base script library (lua/*.lua, compiled into the program): the frame
// event tables and the engine-aware coroutines.

struct lua_State;

namespace lua {

// Runs the library's scripts in `L`; `logError(text)` receives errors of event listeners and
// coroutines. Leaves the host's frame hooks in the registry for lua::FrameEvents. Throws
// lua::Error.
void LoadBaseLibrary(lua_State* L, int (*logError)(lua_State*));

// Pushes the table of frame hooks (Update, LateUpdate, FixedUpdate, EndOfFrame).
void PushFrameHooks(lua_State* L);

}  // namespace lua
