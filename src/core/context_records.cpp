// TEMPORARY SEAM until context control lands.
#include "core/context_records.h"

LOGCONTEXTA* NewContextRecord() { return nullptr; }
void ReleaseContextRecords() {}
