/*
 * Turns the client's fractions into frame counts and percentages. A frame count is scaled by a
 * fraction in 128-bit arithmetic and must fit 64 bits afterwards. An export's total is the
 * difference of its two scaled ends, and progress is rounded down to a whole percent.
 */
#include "mediaserver/RequestMath.h"

#include <limits>

bool MulDivTrunc(int64_t value, int64_t num, int64_t den, int64_t* out) {
  if (den == 0) return false;
  // A product of two 64-bit values always fits 128 bits, so only the quotient needs the range
  // check.
  __int128 product = static_cast<__int128>(value) * num;
  __int128 q = product / den;  // truncates toward zero
  if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min()) return false;
  *out = static_cast<int64_t>(q);
  return true;
}

bool ExportFrameTotal(int64_t remaining, int64_t startNum, int64_t startDen, int64_t endNum, int64_t endDen,
                      int64_t* total) {
  int64_t startFrames = 0;
  int64_t endFrames = 0;
  if (!MulDivTrunc(remaining, startNum, startDen, &startFrames)) return false;
  if (!MulDivTrunc(remaining, endNum, endDen, &endFrames)) return false;
  // Example: remaining 1000, start 1/4 and end 3/4 give 250 and 750, a total of 500; an end before
  // the start gives a negative total, still returned with true.
  __int128 diff = static_cast<__int128>(endFrames) - startFrames;
  if (diff > std::numeric_limits<int64_t>::max() || diff < std::numeric_limits<int64_t>::min()) return false;
  *total = static_cast<int64_t>(diff);
  return true;
}

int32_t ExportPercent(int64_t written, int64_t total) {
  if (total <= 0) return 100;
  if (written <= 0) return 0;
  if (written >= total) return 100;
  // Example: 1 of 3 written gives 100 / 3 = 33, rounded down.
  return static_cast<int32_t>(static_cast<__int128>(written) * 100 / total);
}

bool SeekFraction(int64_t num, int64_t den, double* fraction) {
  if (den == 0) return false;
  *fraction = static_cast<double>(num) / static_cast<double>(den);
  return true;
}
