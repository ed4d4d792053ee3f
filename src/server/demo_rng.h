#pragma once
// Deterministic randomness for the demonstration installation: the same numbers on every
// platform and library, so the same date always gives the same demo.
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace server {

class Rng {
public:
    explicit Rng(quint64 seed) : m_s(seed) {}
    quint64 next()
    {
        quint64 z = (m_s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double normal(double mean, double sd)
    {
        const double u1 = std::max(uniform(), 1e-12), u2 = uniform();
        return mean + sd * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }
    bool chance(double p) { return uniform() < p; }

private:
    quint64 m_s;
};

} // namespace server
