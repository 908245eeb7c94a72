/*
 * Turns key presses into notes on a synthesizer output, which each voice holds as a counted user
 * from construction to destruction.
 */
#include "app/keyboard_voice.h"

#include <cmath>

#include "app/app_settings.h"
#include "engine/harmonic_synth.h"
#include "mm/synth_output.h"

u8 keyboardSound = 1;

void holdSynthOutput(SynthOutput& output) {
    ++output.users;
    if (!(output.stateBits() & playerRunning)) output.clearSources(true);
}

void leaveSynthOutput(SynthOutput& output) {
    // fetch_sub returns the count before the decrement, so 1 means this was the last user.
    if (output.users.fetch_sub(1) <= 1) output.stopAndWait(true);
}

KeyboardVoice::KeyboardVoice(SynthOutput* out) : output(out ? *out : SynthOutput::instance()) { holdSynthOutput(output); }

KeyboardVoice::~KeyboardVoice() { leaveSynthOutput(output); }

void KeyboardVoice::noteOn(i32 note, i32 octave, i32 velocity) {
    if (!keyboardSoundOn()) return;
    // 57 is 9 + 12 * 4, so note 9 in octave 4 gives 440 Hz, and 12 steps more double it.
    const f64 hz = 440.0 * std::pow(2.0, (note + 12 * octave - 57) / 12.0);
    // Velocity 127 maps to the full 16-bit level, 32767.
    const f64 level = velocity * 32767.0 / 127.0;
    // Five seconds in the shape of the stored note envelope.
    const EnvelopeParams envelope = fitEnvelope(appSettings.Spectrum.gen, 5.0);
    output.replaceSource(new NoteVoice((u32)output.rate, hz, level, 0.0, envelope), true);
}

void KeyboardVoice::noteOff() { output.fadeOutSources(); }

void installKeyboardVoice() {
    keyboardSoundFlag() = &keyboardSound;
    keyboardVoiceMaker() = []() -> GKeyListener* { return new KeyboardVoice; };
}
