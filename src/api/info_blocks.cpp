/*
 * Defines the constant zero blocks; the header's extern declarations give these consts external
 * linkage.
 */
#include "api/info_blocks.h"

const DWORD StatusInfo[8] = {};
const BYTE CursorInfo[kCursorInfoSize] = {};
