/*
 * Leaves the conversion's own result, message and disk room in force.
 */
#include "plugins/darodeza/forced_outcome.h"

ForcedOutcome forcedOutcome() { return {}; }
