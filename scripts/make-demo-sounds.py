#!/usr/bin/env python3
"""Writes the demo game's sounds (small WAV files synthesised from tones) into examples/demo.

bgm_a.wav   a two-second intro; bgm_b.wav the four-second body that loops after it
click.wav   a short bright click for the menu buttons
voice.wav   a sung vowel line standing in for a recorded voice

Every file is 22050 Hz mono 16-bit PCM, so the player resamples it to the device
rate. The output is deterministic: running the script again gives the same bytes.
"""
import math
import os
import struct

RATE = 22050
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "examples", "demo")


def write_wav(name, samples):
    pcm = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(pcm))
    with open(os.path.join(OUT, name), "wb") as handle:
        handle.write(header + pcm)


def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def add_note(track, start, length, freq, level, decay, harmonics=((1, 1.0), (2, 0.3), (3, 0.12))):
    """Adds a plucked tone that stays inside [start, start + length) seconds.

    The note fades to zero before its slot ends, so a loop cut at a slot
    boundary joins without a click.
    """
    first = int(round(start * RATE))
    count = int(round(length * RATE))
    attack = int(0.008 * RATE)
    release = int(0.02 * RATE)
    for i in range(count):
        t = i / RATE
        env = math.exp(-t / decay)
        if i < attack:
            env *= i / attack
        if i > count - release:
            env *= (count - i) / release
        value = sum(weight * math.sin(2 * math.pi * freq * k * t) for k, weight in harmonics)
        track[first + i] += level * env * value


def music(seconds, melody, bass):
    """A melody of eighth notes at 120 beats a minute over a bass of half notes."""
    track = [0.0] * int(round(seconds * RATE))
    for slot, note in enumerate(melody):
        if note is not None:
            add_note(track, slot * 0.25, 0.25, midi(note), 0.22, 0.18)
    for slot, note in enumerate(bass):
        add_note(track, slot * 1.0, 1.0, midi(note), 0.28, 0.6, harmonics=((1, 1.0), (2, 0.15)))
    return track


def click():
    count = int(0.04 * RATE)
    out = []
    for i in range(count):
        t = i / RATE
        env = math.exp(-t / 0.006) * min(1.0, i / 8)
        out.append(0.7 * env * (0.6 * math.sin(2 * math.pi * 1800 * t) + 0.4 * math.sin(2 * math.pi * 2700 * t)))
    return out


# Formant frequencies (Hz) of the vowels the voice sings: close to a speaker's.
VOWELS = {"a": (800, 1200, 2500), "i": (300, 2300, 3000), "e": (480, 1900, 2600), "o": (500, 850, 2500)}


def voice():
    """Five syllables "ki re i da ne": a harmonic source shaped by vowel formants.

    Each harmonic's amplitude is the sum of three resonance curves at its
    frequency, which is what a voice's vocal tract does to the glottal buzz.
    """
    syllables = [("i", 0.18, 220), ("e", 0.18, 235), ("i", 0.22, 250), ("a", 0.2, 210), ("e", 0.34, 190)]
    out = []
    phases = [0.0] * 24
    for index, (vowel, length, pitch) in enumerate(syllables):
        formants = VOWELS[vowel]
        following = syllables[index + 1] if index + 1 < len(syllables) else None
        count = int(length * RATE)
        for i in range(count):
            progress = i / count
            f0 = pitch if following is None else pitch + (following[2] - pitch) * max(0.0, progress - 0.7) / 0.3
            f0 *= 1 + 0.01 * math.sin(2 * math.pi * 5.5 * (len(out) / RATE))  # a little vibrato
            value = 0.0
            for k in range(1, len(phases) + 1):
                freq = f0 * k
                if freq > 4000:
                    break
                phases[k - 1] += 2 * math.pi * freq / RATE
                gain = sum(1.0 / (1 + ((freq - f) / (60 + f * 0.08)) ** 2) / (1 + n) for n, f in enumerate(formants))
                value += gain / k ** 0.5 * math.sin(phases[k - 1])
            # Each syllable swells and dips, the line fades out at its end.
            env = math.sin(math.pi * min(1.0, 0.15 + 0.85 * progress)) ** 0.5 if following else 1 - progress
            if len(out) < 200:
                env *= len(out) / 200
            out.append(env * value)
    peak = max(abs(v) for v in out)
    return [0.6 * v / peak for v in out]


def main():
    # A minor over a I-vi-IV-V walk; the intro rises into the loop body.
    intro = [57, 60, 64, 69, 60, 64, 69, 72]
    body = [69, 72, 76, 72, 74, 72, 69, None, 65, 69, 72, 69, 67, 71, 74, 71]
    write_wav("bgm_a.wav", music(2.0, intro, [45, 52]))
    write_wav("bgm_b.wav", music(4.0, body, [45, 45, 41, 43]))
    write_wav("click.wav", click())
    write_wav("voice.wav", voice())


if __name__ == "__main__":
    main()
