/*
 * Shuts down every open pipe end without closing its descriptor.
 */
#include "medialink/MediaPipeClient.h"

#include <sys/socket.h>

void CMediaPipeClient::Shutdown() {
  for (PipeEnd& end : ends)
    if (end.fd) ::shutdown(end.fd.get(), SHUT_RDWR);
}
