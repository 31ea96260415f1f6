// Sharing a list's width among its columns.
#include "app/column_fit.h"

#include <algorithm>
#include <numeric>

namespace vela {

std::vector<int> FitColumnWidths(const std::vector<int>& wanted, int available, int stretch, int minimum) {
  const int n = static_cast<int>(wanted.size());
  std::vector<int> widths(wanted.size(), 0);
  if (n == 0) return widths;
  std::vector<int> order(wanted.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return wanted[a] < wanted[b]; });
  // Narrowest first: each takes what it needs, or an equal share of what the
  // columns not yet placed have left, whichever is less.
  int left = std::max(available, 0);
  for (int k = 0; k < n; ++k) {
    const int c = order[k];
    const int share = left / (n - k);
    widths[c] = std::max(std::min(std::max(wanted[c], 0), share), minimum);
    left = std::max(left - widths[c], 0);
  }
  if (stretch >= 0 && stretch < n && left > 0) widths[stretch] += left;
  return widths;
}

}  // namespace vela
