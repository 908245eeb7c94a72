#pragma once
// The square of a check box, shared by the check box control and the tables' check cells: an
// outline, a light face and the check picture. Stateless; draws into the caller's device context.
#include <windows.h>

#include "core/types.h"

// state 0 unchecked, 1 checked, -1 undetermined (greyed check); a disabled square has a flat face
// and a greyed check. The outline is drawn in the given colour.
void paintCheckSquare(HDC dc, const RECT& square, i32 state, bool enabled, COLORREF outline);
