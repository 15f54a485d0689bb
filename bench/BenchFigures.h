// Figures shared by the window benchmarks: the median of the runs and the
// machine's load, printed beside them so a busy machine shows.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The one-minute load average, -1 when the system does not give it.
inline double LoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}
