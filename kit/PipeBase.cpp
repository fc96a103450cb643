/*
 * Moves whole 1088-byte blocks over two descriptors through the platform pipe calls: Read uses end
 * 0 and Write uses end 1. Shutdown and CloseEnd end the connection at two strengths.
 */
#include "kit/PipeBase.h"

#include <sys/socket.h>

#include <cstdint>
#include <cstring>

#include "platform/os/NamedPipe.h"

namespace {

// memcpy writes the int32 into a block of any alignment.
void MarkNoMessage(void* block) {
  const int32_t none = -1;
  std::memcpy(block, &none, sizeof none);
}

}  // namespace

CPipeBase::CPipeBase() = default;

CPipeBase::~CPipeBase() = default;

BOOL CPipeBase::Read(void* block) {
  MarkNoMessage(block);
  // An unconnected end fails at once and leaves the -1 mark in place.
  if (!ends[0].fd) return FALSE;
  if (!platform::PipeReceiveBlock(ends[0].fd.get(), block, kPipeBlockSize)) {
    MarkNoMessage(block);  // a short message may have overwritten it
    return FALSE;
  }
  return TRUE;
}

BOOL CPipeBase::Write(const void* block) {
  if (!ends[1].fd) return FALSE;
  return platform::PipeSendBlock(ends[1].fd.get(), block, kPipeBlockSize) ? TRUE : FALSE;
}

void CPipeBase::Shutdown() {
  for (PipeEnd& end : ends)
    if (end.fd) ::shutdown(end.fd.get(), SHUT_RDWR);
}

void CPipeBase::CloseEnd(PipeEnd& end) {
  if (end.fd) ::shutdown(end.fd.get(), SHUT_RDWR);
  end.fd.reset();
  end.name.clear();
}
