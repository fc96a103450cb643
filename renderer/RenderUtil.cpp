/*
 * Logs failed HRESULTs with their function and line, and rounds sizes up to powers of two.
 */
#include "renderer/RenderUtil.h"

#include "kit/DebugLog.h"

void LogHrError(HRESULT hr, const char* function, int line) {
  DebugLog(nullptr, 0, "\r\n[ERR]%s:%d (0x%08X)\r\n\r\n", function, line, static_cast<unsigned>(hr));
}

BOOL CheckHr(HRESULT hr, const char* function, int line) {
  if (SUCCEEDED(hr)) return TRUE;
  LogHrError(hr, function, line);
  return FALSE;
}

uint16_t NextPowerOfTwo(uint16_t n) {
  // Doubling in 32 bits: n = 300 stops at 512.
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return static_cast<uint16_t>(p);
}
