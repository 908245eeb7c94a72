#pragma once
// What the program says to the one who started it, outside its windows: a start that cannot run says
// why in an error box, or on the standard error where the environment says that nobody sees the
// display (RAVO_HIDDEN_DISPLAY, set by a command that runs it on a display of its own); a box is kept
// on the display's screen where the environment gives that screen (RAVO_DISPLAY_SCREEN=WIDTHxHEIGHT),
// which may be smaller than the desktop's when the desktop was made on another display. The program's
// own end (whatever its code) is written, as its exit code, to the file RAVO_END_NOTE names, so that
// the command knows it from an end under the program (its Wine server or its display gone).

// Says why the start cannot run: in a box, or on the standard error.
void reportStartFailure(const char* text);
// Notes the program's own end with its exit code, where a note is asked for.
void writeEndNote(int code);
