#pragma once
// The program's factory key bindings, by window kind: one default group, registered before the
// program starts; the key-binding step builds the live table from it and "ravo.keys".
#include "core/types.h"

// The number of factory bindings; referencing it keeps the group in a program.
u32 programKeyCount();
