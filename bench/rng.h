#pragma once

#include <cstdint>
#include <iterator>
#include <random>

// The generator's only source of randomness. The engine is fixed by the C++ standard and
// every derived value is computed here rather than by the library's distributions, whose
// algorithms differ between implementations: one seed gives the same data everywhere.
class Rng
{
public:
    explicit Rng(std::uint64_t seed) : m_engine(seed) {}

    std::uint64_t next() { return m_engine(); }
    // Uniform in [lo, hi]; the modulo bias is irrelevant for these small ranges.
    int between(int lo, int hi) { return lo + int(m_engine() % std::uint64_t(hi - lo + 1)); }
    // Uniform in [0, 1).
    double unit() { return double(m_engine() >> 11) * (1.0 / 9007199254740992.0); }
    double real(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }

    template<class C>
    const auto &pick(const C &items)
    {
        return items[between(0, int(std::size(items)) - 1)];
    }

    // An index chosen with the given relative weights.
    template<class C>
    int weighted(const C &weights)
    {
        double total = 0;
        for (double w : weights)
            total += w;
        double r = unit() * total;
        int i = 0;
        for (double w : weights) {
            if (r < w)
                return i;
            r -= w;
            ++i;
        }
        return i - 1;
    }

private:
    std::mt19937_64 m_engine;
};
