// The arithmetic of the request handling, apart so it can be checked on its
// own: every product that could overflow is done in 128 bits, and every
// denominator that comes from the client or a file is checked before use.
#pragma once

#include <cstdint>

// value x num / den, truncated toward zero; false when den is 0 or the result
// does not fit 64 bits.
bool MulDivTrunc(int64_t value, int64_t num, int64_t den, int64_t* out);

// Number of pictures an export of [start, end] (fractions of `remaining`
// frames) writes; false when a denominator is 0 or a value does not fit.
bool ExportFrameTotal(int64_t remaining, int64_t startNum, int64_t startDen, int64_t endNum, int64_t endDen,
                      int64_t* total);

// Progress of an export: written x 100 / total, clamped to 0..100; 100 when
// the total is not positive (an empty range is done at once).
int32_t ExportPercent(int64_t written, int64_t total);

// A seek position num/den as a fraction; false when den is 0.
bool SeekFraction(int64_t num, int64_t den, double* fraction);
