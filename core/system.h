#pragma once
// Platform error texts and file copies with progress.
#include "core/gstring.h"

class ErrorHandler;
class JobProgress;

// The platform's message for the error code in the system's default language; else the message
// table of the named loaded module (when given); else the code in the "System error %d" text.
// Surrounding white space and line ends are trimmed.
GString systemErrorText(u32 code, const char* moduleFileName = nullptr);

// Copies a file over the target: the copy is written under a temporary name in the target's folder
// and replaces the target only once it is whole, so a copy that stops or fails leaves the target as
// it was. With a progress object the bytes copied so far are reported to it after each chunk (its
// listener set aside meanwhile) and the copy stops when it answers cancelled; a cancelled copy
// reports "Operation was canceled" to the progress object's listener and returns its answer. A
// failure of the source reports the platform's error text to the handler and returns its answer
// (false without one); a failure of the target is reported by the target file and gives false.
bool copyFileWithProgress(const char* from, const char* to, JobProgress* progress, ErrorHandler* handler);
