/*
 * Splits each job into byte ranges and copies them on helper threads, the caller's thread taking
 * the last range and any left without a thread.
 */
#include "mediaserver/ParallelCopy.h"

#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Piece {
  unsigned char* to;
  const unsigned char* from;
  std::size_t bytes;
};

void CopyPiece(const Piece& p) { std::memcpy(p.to, p.from, p.bytes); }

}  // namespace

void CopyInParallel(std::span<const CopyJob> jobs, int piecesEach) {
  const std::size_t cuts = piecesEach > 1 ? static_cast<std::size_t>(piecesEach) : 1;
  std::vector<Piece> pieces;
  for (const CopyJob& job : jobs) {
    if (job.bytes == 0) continue;
    auto* to = static_cast<unsigned char*>(job.to);
    const auto* from = static_cast<const unsigned char*>(job.from);
    for (std::size_t k = 0; k < cuts; ++k) {
      // Integer cuts keep the pieces adjacent with no gap, e.g. 10 bytes in 3 cuts give [0,3),
      // [3,6), [6,10).
      const std::size_t begin = job.bytes * k / cuts, end = job.bytes * (k + 1) / cuts;
      if (end > begin) pieces.push_back({to + begin, from + begin, end - begin});
    }
  }
  if (pieces.empty()) return;
  std::vector<std::thread> helpers;
  helpers.reserve(pieces.size() - 1);
  std::size_t next = 0;
  try {
    // Every piece but the last gets a thread; next stops at the first piece whose thread could not
    // start.
    for (; next + 1 < pieces.size(); ++next) helpers.emplace_back(CopyPiece, pieces[next]);
  } catch (const std::system_error&) {
    // No more threads: what has none is copied here.
  }
  for (std::size_t k = next; k < pieces.size(); ++k) CopyPiece(pieces[k]);
  // All helpers are joined before returning, so every byte is copied.
  for (std::thread& t : helpers) t.join();
}
