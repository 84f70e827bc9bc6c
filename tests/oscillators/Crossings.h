// Cycle count of a generator's output: its rising zero crossings.
#pragma once

#include <cstddef>
#include <vector>

namespace kvtest {

inline int risingZeroCrossings(const std::vector<float>& v)
{
    int n = 0;
    for (size_t k = 1; k < v.size(); ++k)
        n += v[k - 1] < 0.0f && v[k] >= 0.0f;
    return n;
}

} // namespace kvtest
