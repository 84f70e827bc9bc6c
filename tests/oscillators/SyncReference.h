// The hard-sync polyBLEP voice evaluated in double with every term of every sum, for a master
// that steps its float phase by the same float increment and ratio as the module: the reference
// the loaded modules are held against where rounding could put a step and its correction on
// different sides of a sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include "modules/oscillators/dsp/Math.h"

namespace kvtest {

struct SyncVoiceReference {
    static constexpr int saw = 0, pulse = 1, triangle = 2, sine = 3;

    // octave and syncOctave: 10 x pitch and 10 x sync, with their sum at most the octave limit.
    SyncVoiceReference(float octave, float syncOctave, float sampleRate)
        : increment(osc::fastPow2(octave) * 13.75f * (1.0f / sampleRate)), ratio(osc::fastPow2(syncOctave))
    {
    }

    float increment;
    float ratio;
    float phase = 0.0f;

    // Advances the master phase as the module does; returns the wave phase in [0, 1).
    double step()
    {
        phase += increment;
        if (phase > 1.0f)
            phase -= 1.0f;
        return phase < 1.0f ? phase : 0.0;
    }

    static double fraction(double x) { return x - std::floor(x); }

    // The two-sample polyBLEP residual at master phase t.
    double residual(double t) const
    {
        const double dt = increment;
        t = fraction(t);
        if (t < dt)
            return -(t / dt - 1.0) * (t / dt - 1.0);
        if (t > 1.0 - dt)
            return ((t - 1.0) / dt + 1.0) * ((t - 1.0) / dt + 1.0);
        return 0.0;
    }

    // The rounding of a triangle corner at master phase t.
    double corner(double t) const
    {
        const double a = 2.0 * fraction(t) - 1.0;
        const double q = a * a;
        if (!(q > 1.0 - 2.0 * increment))
            return 0.0;
        const double g = (q - 1.0) * 0.5 / increment + 1.0;
        return g * g * increment * ratio;
    }

    // The slave triangle: 0, down to -1 at a quarter, up to +1 at three quarters, back to 0.
    static double triangleShape(double t) { return t < 0.25 ? -4.0 * t : t < 0.75 ? 4.0 * t - 2.0 : 4.0 - 4.0 * t; }

    // The voice's value, -1 .. +1, at wave phase e for pulse width p; dcOffset adds the unison
    // voice's saw offset.
    double value(int wave, double e, double p, bool dcOffset = false) const
    {
        const double r = ratio;
        const double n = std::floor(r);
        const double fr = r - n;
        const double restart = residual(e);
        double v = 0.0;
        if (wave == saw) {
            v = 2.0 * fraction(e * r) - 1.0 - fr * restart;
            for (double k = 1.0; k <= n; k += 1.0)
                v -= residual(e - k / r);
            if (dcOffset)
                v += (fr - fr * fr) / r;
        } else if (wave == pulse) {
            const double m = std::floor(r + 1.0 - p);
            double s1 = 2.0 * fraction(e * r) - 1.0 - (m > n ? restart : 0.0);
            for (double k = 1.0; k <= n; k += 1.0)
                s1 -= residual(e - k / r);
            double s2 = 2.0 * fraction(e * r - p) - 1.0;
            for (double k = 0.0; k <= m - 1.0; k += 1.0)
                s2 -= residual(e - p / r - k / r);
            v = s1 - s2;
        } else if (wave == triangle) {
            v = triangleShape(fraction(e * r)) - restart * triangleShape(fr) * 0.5;
            if (fr > 0.25 && fr < 0.75)
                v -= corner(e);
            const double corners = std::floor(2.0 * r + 0.5);
            for (double k = 0.0; k < corners; k += 1.0)
                v += (std::fmod(k, 2.0) == 0.0 ? 1.0 : -1.0) * corner(e - 0.25 / r - k * 0.5 / r);
        } else {
            const double pi = 3.14159265358979323846;
            v = -std::sin(2.0 * pi * fraction(e * r)) + restart * 0.5 * std::sin(2.0 * pi * fr);
        }
        return v;
    }
};

// Settings with slave ratios of about 20 to 200 drawn from a seeded generator: pitch -0.3 .. 0.3,
// width 0.05 .. 0.95, 48 or 44.1 kHz, and a detune of 0.5 .. 2.5 for the unison module.
struct HighRatioSettings {
    float pitch, sync, width, sampleRate, detune;

    static float unit(std::mt19937& generator) { return static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f); }

    static HighRatioSettings draw(std::mt19937& generator)
    {
        HighRatioSettings s;
        s.pitch = -0.3f + 0.6f * unit(generator);
        s.sync = 0.43f + 0.33f * unit(generator);
        s.width = 0.05f + 0.9f * unit(generator);
        s.sampleRate = unit(generator) < 0.5f ? 48000.0f : 44100.0f;
        s.detune = 0.5f + 2.0f * unit(generator);
        return s;
    }
};

} // namespace kvtest
