/*
 * Matches replies to requests by keeping a sent count and a received count for each event type.
 * Expect hands out a ticket, and Wait blocks until that many replies have arrived or Abort is
 * called. Deliver keeps the latest movie info and seek result.
 */
#include "medialink/ReplyMailbox.h"

uint64_t CReplyMailbox::Expect(unsigned type) {
  std::lock_guard<std::mutex> lock(mutex);
  // For example, two Expects give tickets 1 and 2. After one Deliver, received is 1, which
  // releases only the first waiter. A type out of range gets ticket 0.
  return type < kTypes ? ++sent[type] : 0;
}

void CReplyMailbox::Unexpect(unsigned type) {
  std::lock_guard<std::mutex> lock(mutex);
  if (type < kTypes && sent[type] > 0) --sent[type];
}

bool CReplyMailbox::Wait(unsigned type, uint64_t ticket) {
  if (type >= kTypes) return false;
  std::unique_lock<std::mutex> lock(mutex);
  arrived.wait(lock, [&] { return aborted || received[type] >= ticket; });
  return !aborted;
}

void CReplyMailbox::Deliver(unsigned type, void* data) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    switch (type) {
      case PIPE_EV_MOVIE_INFO:
        if (data) movieInfo = *static_cast<MovieInfo*>(data);
        break;
      case PIPE_EV_SEEK_COMPLETE:
        if (data) {
          auto* d = static_cast<SeekCompleteData*>(data);
          seek = SeekReply{{d->frame0, d->frame1}};
        }
        break;
      default: break;
    }
    if (type < kTypes) ++received[type];
  }
  // The data is freed outside the lock, after its values have been copied.
  DeletePipeEventData(type, data);
  arrived.notify_all();
}

void CReplyMailbox::Settle() {
  std::lock_guard<std::mutex> lock(mutex);
  // Marks every outstanding request as answered, which releases all current waiters.
  for (unsigned i = 0; i < kTypes; ++i) received[i] = sent[i];
}

void CReplyMailbox::Abort() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    aborted = true;
  }
  arrived.notify_all();
}

void CReplyMailbox::Clear() {
  std::lock_guard<std::mutex> lock(mutex);
  // This also clears aborted, so later Waits block again.
  for (unsigned i = 0; i < kTypes; ++i) sent[i] = received[i] = 0;
  aborted = false;
  movieInfo = MovieInfo{};
  seek = SeekReply{};
}

MovieInfo CReplyMailbox::LastMovieInfo() {
  std::lock_guard<std::mutex> lock(mutex);
  return movieInfo;
}

SeekReply CReplyMailbox::LastSeek() {
  std::lock_guard<std::mutex> lock(mutex);
  return seek;
}
