/*
 * Partially orders its own copy of the samples, so the caller's vector stays untouched.
 */
#include "bench/sample_quantile.h"

#include <algorithm>
#include <cmath>

double Quantile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  const double rank = std::ceil(q * static_cast<double>(samples.size()));
  // A rank of 0 becomes 1, or the subtraction would wrap; four samples at 0.5 give index 1.
  const auto index = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(samples.size()))) - 1;
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
  return samples[index];
}
