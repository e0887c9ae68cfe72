// Builders of the scripts' global tables; each reads the host from the global
// "mLuaApi" and binds it to the table's functions.
#pragma once

struct lua_State;

namespace scripttables {
void buildCore(lua_State* L); // fills the global "Core" and makes the command table
void buildPlayer(lua_State* L);
void buildSound(lua_State* L);
void buildNode(lua_State* L); // with the six callback tables
void buildMap(lua_State* L);
void buildUi(lua_State* L);
} // namespace scripttables
