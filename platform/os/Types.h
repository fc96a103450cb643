// Basic scalar types the system's code is written in. Thread-message and
// command parameters are pointer-sized so a pointer is never cut to 32 bits.
#pragma once

#include <cstdint>

using BOOL = int;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::uintptr_t;
using HRESULT = std::int32_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Thread messages: the application range starts at 0x8000.
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_APP = 0x8000;

constexpr DWORD INFINITE = 0xFFFFFFFFu;
