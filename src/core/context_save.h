// What WTSave writes and WTRestore reads back: a tagged, sized copy of the
// context's record. Pure; a saved block is outside input to WTRestore, so
// every field is checked before it is trusted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wintab/wintab.h"

// IFC_CTXSAVESIZE: the bytes WTSave writes.
inline constexpr std::size_t kContextSaveSize = 8 + sizeof(LOGCONTEXTA);

// Writes kContextSaveSize bytes.
void SaveContext(const LOGCONTEXTA& record, void* out);
// The record of a block SaveContext wrote; false (and nothing written) for
// anything else.
bool RestoreContext(const void* saved, LOGCONTEXTA* record);
