// Pairs the media thread's requests with their replies. Replies of one type
// arrive in the order of their requests, so the n-th request of a type is
// answered by the n-th reply of that type: a reply to an earlier request (the
// extra picture request of a pause) can never satisfy a later one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "medialink/PipeEvents.h"
#include "protocol/Protocol.h"

class CReplyMailbox {
 public:
  // Call before posting a request with a reply; the result is its ticket.
  uint64_t Expect(unsigned type);
  // The request could not be posted: no reply will come for the last ticket.
  void Unexpect(unsigned type);
  // Waits for the reply of that ticket; false when aborted.
  bool Wait(unsigned type, uint64_t ticket);
  // From the pipe callback: counts the reply, keeps what the media thread
  // needs of it and frees the record.
  void Deliver(unsigned type, void* data);
  // Every reply so far is accounted for: counting starts afresh from here.
  // For when no request of ours is outstanding.
  void Settle();
  // Ends every wait, now and later (the engine is stopping).
  void Abort();
  void Clear();

  MovieInfo LastMovieInfo();
  SeekReply LastSeek();

 private:
  static constexpr unsigned kTypes = 9;
  std::mutex mutex;
  std::condition_variable arrived;
  uint64_t sent[kTypes] = {};
  uint64_t received[kTypes] = {};
  bool aborted = false;
  MovieInfo movieInfo{};
  SeekReply seek{};
};
