// Routines the renderer shares with the expanders.
#pragma once

#include <cstdint>

#include "platform/gpu/GpuTypes.h"

// TRUE when hr succeeded; otherwise logs "\r\n[ERR]%s:%d (0x%08X)\r\n\r\n" and returns FALSE.
BOOL CheckHr(HRESULT hr, const char* function, int line);
// Logs the error line for hr unconditionally.
void LogHrError(HRESULT hr, const char* function, int line);

// The smallest power of two >= n: n itself for a power of two, 1 for 0; valid for n <= 32767.
uint16_t NextPowerOfTwo(uint16_t n);
