#pragma once
// Measures of rendered sound shared by the mixer's tests.

#include <cstddef>
#include <vector>

namespace rieles::test {

// Frequency from the average spacing of rising zero crossings (interpolated).
inline double Frequency(const std::vector<float>& x, int rate) {
    double first = -1, last = -1;
    int count = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0) first = t;
            last = t;
            ++count;
        }
    return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

}  // namespace rieles::test
