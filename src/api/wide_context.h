// LOGCONTEXTA and LOGCONTEXTW, and texts, between the A and W forms. Names
// are Latin-1 on the A side; a character beyond it becomes '?'.
#pragma once

#include <cstddef>

#include "wintab/wintab.h"

void ContextToWide(const LOGCONTEXTA& from, LOGCONTEXTW* to);
void ContextFromWide(const LOGCONTEXTW& from, LOGCONTEXTA* to);
// count characters of from (terminators included) into count WCHARs.
void TextToWide(const char* from, std::size_t count, WCHAR* to);
