/*
 * Checks a recording by fitting sines instead of comparing samples, so the tone may start at any
 * phase. The bytes are split into two channels, cut into blocks, and each block is fitted at its
 * channel's frequency. Level and misfit judge a block alone; the phase ties it to the block
 * before. The left channel is checked to its end before the right, and the first fault ends the
 * check.
 */
#include "tests/support/device_input.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
const double kRate = 44100, kLevel = 16384, kPi = 3.14159265358979323846;
const double kFrequency[2] = {997, 1511};
const char* const kSide[2] = {"left", "right"};
// Frames fitted at a time (10 ms): a break inside one leaves a misfit, one between two a phase jump.
const size_t kBlock = 441;

// The sine of the frequency that fits a block of one channel best (least squares).
struct Fit {
    double level, phase, misfit;  // misfit: RMS of what the sine leaves, relative to its level
};

Fit fit(const std::vector<double>& x, size_t start, double frequency) {
    const double w = 2 * kPi * frequency / kRate;
    double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
    for (size_t i = 0; i < kBlock; ++i) {
        const double c = std::cos(w * i), s = std::sin(w * i), v = x[start + i];
        cc += c * c, ss += s * s, cs += c * s, xc += v * c, xs += v * s;
    }
    // Solves the two normal equations for a*cos + b*sin, as the sums over a block need not make
    // the two orthogonal.
    const double det = cc * ss - cs * cs, a = (xc * ss - xs * cs) / det, b = (xs * cc - xc * cs) / det;
    double rest = 0;
    for (size_t i = 0; i < kBlock; ++i) {
        const double e = x[start + i] - a * std::cos(w * i) - b * std::sin(w * i);
        rest += e * e;
    }
    const double level = std::hypot(a, b);
    // The phase is that of level*cos(w*i + phase), hence the minus on b. A silent block gets
    // misfit 1 instead of a division by zero.
    return {level, std::atan2(-b, a), level > 0 ? std::sqrt(rest / kBlock) / level : 1};
}

// Brings a phase difference to within half a turn of zero, so whole turns between blocks don't
// count.
double wrapped(double angle) { return std::remainder(angle, 2 * kPi); }

std::string at(size_t frame) { return " from frame " + std::to_string(frame); }
}  // namespace

std::string recordedToneFault(const std::string& recorded) {
    const size_t frames = recorded.size() / 4;
    if (recorded.size() % 4) return "not whole frames: " + std::to_string(recorded.size()) + " bytes";
    if (frames < 2 * kBlock) return "only " + std::to_string(frames) + " frames";
    std::vector<double> channel[2];
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) {
            int16_t v;
            memcpy(&v, recorded.data() + i * 4 + c * 2, 2);
            channel[c].push_back(v);
        }
    // Blocks one after another, the last ending with the recording.
    std::vector<size_t> starts;
    for (size_t s = 0; s + kBlock <= frames; s += kBlock) starts.push_back(s);
    // The last block may overlap the one before: 1000 frames give starts 0, 441 and 559.
    if (starts.back() + kBlock < frames) starts.push_back(frames - kBlock);
    for (int c = 0; c < 2; ++c) {
        double lastPhase = 0;
        for (size_t k = 0; k < starts.size(); ++k) {
            const size_t s = starts[k];
            const Fit own = fit(channel[c], s, kFrequency[c]);
            // Below a tenth of the level (1638) the tone counts as absent; the other channel's
            // frequency above half (8192) tells a swap from silence.
            if (own.level < kLevel / 10) {
                if (fit(channel[c], s, kFrequency[1 - c]).level > kLevel / 2) return "the channels are swapped";
                return "no tone on the " + std::string(kSide[c]) + at(s);
            }
            if (std::fabs(own.level / kLevel - 1) > 0.05)
                return "the " + std::string(kSide[c]) + " tone at level " + std::to_string((int)own.level) +
                       " instead of " + std::to_string((int)kLevel) + at(s);
            if (own.misfit > 0.01) return "a break in the " + std::string(kSide[c]) + " tone within 10 ms" + at(s);
            // The phase an unbroken sine gains between the two starts, which may be less than a
            // block apart. One frame lost on the left shifts it by 2*pi*997/44100, about 0.14,
            // well over the 0.01 allowed.
            const double advance = 2 * kPi * kFrequency[c] * (k ? s - starts[k - 1] : 0) / kRate;
            if (k && std::fabs(wrapped(own.phase - lastPhase - advance)) > 0.01)
                return "a break in the " + std::string(kSide[c]) + " tone at frame " + std::to_string(s);
            lastPhase = own.phase;
        }
    }
    return std::string();
}
