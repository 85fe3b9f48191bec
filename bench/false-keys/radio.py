#!/usr/bin/python3
"""A narrow-band FM radio channel for 8 kHz mono 16-bit WAV audio:
pre-emphasis (6 dB an octave from 300 Hz) and a 3 kHz transmit filter, a CTCSS tone added after
them, a limiter, FM with 3 kHz of deviation for full scale, complex noise at CNR dB in a 12.5 kHz
channel, the channel filter, a discriminator, de-emphasis, a 3 kHz receive filter and, with
--filter, the receiver's sub-audible filter (a 12th-order high-pass at 300 Hz).
The CTCSS tone's level is set at the speaker: --ctcss-db dB above a tone of amplitude --ref (each
key tone of keys.sh's files), whatever de-emphasis does to it. --no-carrier: noise alone (an open
squelch), --volume dB scales the receiver's output.
   radio.py IN.wav OUT.wav --cnr 20 [--ctcss 100 --ctcss-db 12 --ref 0.158] [--filter] [--seed 1]"""
import argparse
import wave

import numpy as np

parser = argparse.ArgumentParser()
parser.add_argument("inp")
parser.add_argument("out")
parser.add_argument("--cnr", type=float, default=30.0)
parser.add_argument("--ctcss", type=float, default=0.0)
parser.add_argument("--ctcss-db", type=float, default=0.0)
parser.add_argument("--ref", type=float, default=0.158)
parser.add_argument("--filter", action="store_true")
parser.add_argument("--no-carrier", action="store_true")
parser.add_argument("--volume", type=float, default=0.0)
parser.add_argument("--seed", type=int, default=1)
a = parser.parse_args()

RATE, UP = 8000, 4
FS = RATE * UP
DEVIATION = 3000.0
EMPHASIS = 300.0

with wave.open(a.inp, "rb") as w:
    assert w.getframerate() == RATE and w.getnchannels() == 1 and w.getsampwidth() == 2
    x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32768.0
n = len(x)
t = np.arange(n * UP) / FS


def emphasis(f):
    """Pre-emphasis, 1 at 1 kHz"""
    return (1 + 1j * f / EMPHASIS) / abs(1 + 1j * 1000.0 / EMPHASIS)


def butter(f, corner, order, high=False):
    r = (corner / np.maximum(f, 1e-9)) if high else (f / corner)
    return 1 / np.sqrt(1 + r ** (2 * order))


# transmitter: audio up to the channel's rate, pre-emphasis and the 3 kHz filter, CTCSS, limiter
spectrum = np.fft.rfft(x)
up = np.zeros(n * UP // 2 + 1, dtype=complex)
up[: len(spectrum)] = spectrum * UP
f = np.fft.rfftfreq(n * UP, 1 / FS)
m = np.fft.irfft(up * emphasis(f) * butter(f, 3000, 4), n * UP)
if a.ctcss > 0:
    at_speaker = a.ref * 10 ** (a.ctcss_db / 20)
    m += at_speaker * abs(emphasis(a.ctcss)) * np.sin(2 * np.pi * a.ctcss * t)
m = np.clip(m, -1, 1)

# the channel
rng = np.random.default_rng(a.seed)
sigma = np.sqrt(FS / (10 ** (a.cnr / 10) * 12500.0) / 2)
noise = sigma * (rng.standard_normal(n * UP) + 1j * rng.standard_normal(n * UP))
carrier = 0 if a.no_carrier else np.exp(1j * 2 * np.pi * DEVIATION * np.cumsum(m) / FS)
r = carrier + noise
spectrum = np.fft.fft(r)
spectrum[np.abs(np.fft.fftfreq(n * UP, 1 / FS)) > 6250] = 0
r = np.fft.ifft(spectrum)

# receiver: discriminator, de-emphasis, 3 kHz filter, sub-audible filter, back to 8 kHz
d = np.angle(r[1:] * np.conj(r[:-1])) * FS / (2 * np.pi * DEVIATION)
d = np.concatenate(([0.0], d))
spectrum = np.fft.rfft(d) / emphasis(f) * butter(f, 3000, 4)
if a.filter:
    spectrum *= butter(f, 300, 12, high=True)
y = np.fft.irfft(spectrum[: n // 2 + 1] / UP, n) * 10 ** (a.volume / 20)
y = np.clip(np.round(y * 32767), -32768, 32767).astype("<i2")
with wave.open(a.out, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(y.tobytes())
