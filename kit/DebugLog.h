#pragma once

// Formats "[where:line]" and the message into 2048 bytes and writes it to the
// debug output; a longer message is cut. With where NULL the message stands alone.
void DebugLog(const char* where, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
