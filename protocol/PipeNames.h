// The two pipes between the programs: "\\.\pipe\" kPipeBaseName, the main
// program's process id as 8 upper-case hex digits, then "IB" (requests into
// the server) or "OB" (replies out of it). kit/PipeName.h builds the names.
#pragma once

inline constexpr char16_t kPipePrefix[] = u"\\\\.\\pipe\\";
inline constexpr char16_t kPipeBaseName[] = u"decode";
inline constexpr char16_t kPipeInboundSuffix[] = u"IB";
inline constexpr char16_t kPipeOutboundSuffix[] = u"OB";
