#pragma once
// What the program sets up around its run, once per process, and takes down at its end: the
// rich-edit library and the find message before the steps, the normal run's file categories and
// pictures, and after the run the step slots, the instance lock, the toolkit's window classes, its
// cached pictures and the rich-edit library.

// Taken after the hand-over, so that a second start that only hands its files over stays quick.
void loadProcessStatics();
// The normal run's start before the application run: the default help page, each kind's open
// dialog paired with its folder list, the customise tab's picture.
void prepareNormalRun();
// The end of the process, after the application run.
void releaseProcessStatics();
