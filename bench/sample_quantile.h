#pragma once

#include <vector>

// The q-quantile (q from 0 to 1) of `samples` by nearest rank: the median is
// Quantile(samples, 0.5). 0 when there are no samples.
double Quantile(std::vector<double> samples, double q);
