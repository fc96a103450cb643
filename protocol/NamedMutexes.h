// The three named mutexes that guard the shared picture blocks, by index:
// BodyFileMap, the thumbnail block and EncoderFileMap.
#pragma once

enum { FILEMAP_MTX_BODY = 0, FILEMAP_MTX_CACHE = 1, FILEMAP_MTX_ENCODER = 2 };

inline constexpr const char* kFileMapMutexNames[3] = {"FMB_BODY_MTX", "FMB_CACH_MTX", "FMB_ENCO_MTX"};
