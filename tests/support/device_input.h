#pragma once
// The tone that the test set-up's recording device delivers (./dev makes it): a sine of 997 Hz on
// the left and one of 1511 Hz on the right, each at half of full scale, unbroken from the device's
// opening on.
#include <string>

// What is wrong with 16-bit stereo frames at 44100 Hz recorded from the device: empty when both
// channels hold their tone at its level without a break; else the first fault found and where
// (silence, swapped channels, a wrong level, a break: frames dropped, repeated or made up).
std::string recordedToneFault(const std::string& recorded);
