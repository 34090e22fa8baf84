"""Cuts one seamless loop out of a render that holds a piece three times over.

usage: loop.py IN.wav LOOP_SECONDS OUT.wav

The loop is the middle pass, [L, 2L): its start already carries the ring of the pass before,
which is exactly what follows the loop's end when it wraps. What the synthesizer's reverb and
note timing leave different between passes is hidden by blending the first 50 ms into the
audio that follows 2L, so the sample after the loop's last one is the one the render itself
has there. Prints how far the two passes differ (0 would be identical renders).
"""

import array
import sys
import wave

BLEND_SECONDS = 0.05


def main(src, loop_seconds, dst):
    with wave.open(src, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        if width != 2:
            raise SystemExit(f"{src}: expected 16-bit samples")
        pcm = array.array("h", w.readframes(w.getnframes()))
    frames = len(pcm) // channels
    loop = round(loop_seconds * rate)
    blend = round(BLEND_SECONDS * rate)
    if frames < 2 * loop + blend:
        raise SystemExit(f"{src}: {frames} frames, need {2 * loop + blend} for a loop of {loop}")
    out = pcm[loop * channels: 2 * loop * channels]
    after = pcm[2 * loop * channels: (2 * loop + blend) * channels]
    worst = 0
    for i in range(blend * channels):
        w_new = (i // channels) / blend
        worst = max(worst, abs(out[i] - after[i]))
        out[i] = int(round(out[i] * w_new + after[i] * (1 - w_new)))
    with wave.open(dst, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(out.tobytes())
    print(f"{dst}: {loop} frames ({loop / rate:.3f} s); passes differ by at most {worst} "
          f"(of 32767) over the blended {BLEND_SECONDS * 1000:.0f} ms")


if __name__ == "__main__":
    main(sys.argv[1], float(sys.argv[2]), sys.argv[3])
