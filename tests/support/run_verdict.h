#pragma once
// The test program's verdict on its whole run. ctest passes a program only on its closing line
// "test run passed: ...", said at the process's very end (after the static objects' destructors,
// which can still fail), and reads the exit code RAVO_TEST_SKIPPED as skipped: a run whose filter
// selects no test, or whose every selected test skipped itself. A run without a filter that runs no
// test fails.

// Judges the finished run from RUN_ALL_TESTS's result: a failure is said at once; a pass or a skip
// at the end, unless a fault is raised before it. Returns the exit code.
int judgeTestRun(int result);
