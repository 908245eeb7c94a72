#pragma once
// The removal of peak files let go of, on a thread of its own: a wide sound's peak file is many GB,
// and its removal must not hold the thread that lets go of it. The thread starts with a request and
// ends, deleting itself, once none is left. A file still queued when the process ends stays; the
// program's temp folder is cleared at its start and stop.
#include "core/types.h"

// Queues the file for removal.
void removePeakFileLater(const char* path);
// Waits until every file queued so far is removed.
void finishPeakFileRemovals();
