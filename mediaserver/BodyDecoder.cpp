/*
 * Decodes one or two movies into BGRA pictures and publishes them in a shared memory block for the
 * main program. Each movie entry pairs a frame decoder with a decode target, a BGRA picture and a
 * conversion context that convertToRGB reuses until the source size or format changes. Export
 * steps decode both movies side by side through stepBoth. NextFrames runs a step at once, or
 * DecodeAhead runs it earlier and parks the result in ahead_ until NextFrames publishes it; any
 * open or seek drops a parked step. publishPictures writes records and rows under the block's
 * mutex, so decoding and conversion run without it, and seeks and frame counts work on frames
 * after each movie's start offset.
 */
#include "mediaserver/BodyDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "kit/DebugLog.h"
#include "kit/FileMapBlocker.h"
#include "kit/QVUException.h"
#include "mediaserver/PacketQueue.h"
#include "mediaserver/ParallelCopy.h"
#include "mediaserver/RunBoth.h"
#include "mediaserver/ThreadedScale.h"
#include "platform/os/SharedMemory.h"

#include "mediaserver/FrameDecoderPlay.h"

// When the block cannot be created, view_ stays null: Valid() reports it, and every method that
// writes the block returns early. The players and decode frames are made regardless, so Player()
// and the questions can always dereference them.
CBodyDecoder::CBodyDecoder(DWORD id) : mapName_(MakeBodyFileMapName(id)) {
  std::string error;
  block_ = platform::SharedMemory::Create(mapName_, kBodyFileMapSize, &error);
  if (block_) {
    view_ = static_cast<uint8_t*>(block_->data());
  } else {
    DebugLog("CBodyDecoder::CBodyDecoder", __LINE__, "%s: %s\r\n", mapName_.c_str(), error.c_str());
  }
  for (Movie& m : files_) {
    m.player = std::make_unique<CFrameDecoderPlay>();
    m.decoded = MakeAvFrame();
  }
}

CBodyDecoder::~CBodyDecoder() = default;

// The index wraps with a modulo, so any value selects one of the movies instead of reading past
// the array.
CFrameDecoderPlay& CBodyDecoder::Player(uint8_t index) { return *files_[index % FILE_NUM].player; }
const CFrameDecoderPlay& CBodyDecoder::Player(uint8_t index) const { return *files_[index % FILE_NUM].player; }

void CBodyDecoder::GetMapName(char* dst, int size) const {
  if (!dst || size <= 0) return;
  // snprintf cuts the name to size - 1 characters and always terminates it.
  std::snprintf(dst, static_cast<size_t>(size), "%s", mapName_.c_str());
}

// ---- opening ------------------------------------------------------------------

BOOL CBodyDecoder::SetFiles(const char16_t* path0, const char16_t* path1) {
  // Movie 1 is only tried when movie 0 opened; a failure in movie 1 leaves movie 0 open.
  singleFile_ = false;
  if (!setFile(0, path0)) return FALSE;
  return setFile(1, path1);
}

BOOL CBodyDecoder::SetSingleFile(const char16_t* path) {
  singleFile_ = true;
  // A single movie has no start offset: one left by an earlier pair belongs
  // to another movie and could even lie beyond this one's end.
  files_[0].startOffset = 0;
  return setFile(0, path);
}

BOOL CBodyDecoder::setFile(uint8_t index, const char16_t* path) {
  static const char* const where = "CBodyDecoder::setFile";
  // A picture decoded ahead belongs to the movies open before, so it is dropped even when this
  // open then fails.
  ahead_ = PairStep{};
  try {
    if (index > 1) ThrowQVUException(where, 433, 0);
    Movie& movie = files_[index];
    // reached goes back to -1, so no frame number of the previous movie survives.
    movie.reached = -1;
    if (!movie.player->Open(path)) ThrowQVUException(where, 434, 0);
    const AVCodecContext* dec = movie.player->GetCodecContext();
    const int w = dec->width, h = dec->height;
    // A square fisheye frame or a 2:1 equirectangular one.
    if (!(w == h || w == 2 * h)) ThrowQVUException(where, 439, 0);
    // The BGRA picture is sized from the stream's announced size here; convertToRGB resizes it
    // later if decoded pictures differ.
    if (!initFrameRGB(movie, w, h)) ThrowQVUException(where, 440, 0);
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  }
}

BOOL CBodyDecoder::initFrameRGB(Movie& movie, int width, int height) {
  static const char* const where = "CBodyDecoder::initFrameRGB";
  // The old picture is dropped first, so a failure leaves rgb empty and both sizes 0, and the next
  // convertToRGB tries again.
  movie.rgb.reset();
  movie.rgbWidth = movie.rgbHeight = 0;
  try {
    AvFramePtr frame = MakeAvFrame();
    if (!frame) ThrowQVUException(where, 364, 0);
    // Never larger than one picture's room in the block.
    if (width <= 0 || height <= 0 || width > static_cast<int>(kBodyMaxWidth) ||
        height > static_cast<int>(kBodyMaxHeight)) {
      ThrowQVUException(where, 367, 0);
    }
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_BGRA;
    // Alignment 1 asks for rows without padding.
    const int rc = av_frame_get_buffer(frame.get(), 1);  // packed rows
    if (rc < 0) ThrowQVUException(where, 370, rc);
    // publishPictures copies the rows as one run and placeInBlock needs the line size to be
    // exactly width x 4 (7680 bytes for 1920 pixels), so any padding is refused here.
    if (frame->linesize[0] != width * 4) ThrowQVUException(where, 372, frame->linesize[0]);
    movie.rgb = std::move(frame);
    movie.rgbWidth = width;
    movie.rgbHeight = height;
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  }
}

void CBodyDecoder::convertToRGB(Movie& movie, const char* where, int lineContext, int lineScale) {
  const AVFrame* picture = movie.decoded.get();
  const int w = picture->width, h = picture->height;
  const auto fmt = static_cast<AVPixelFormat>(picture->format);
  // The picture's own size decides, not what the stream announced: a size
  // change inside a movie resizes the BGRA picture, within the block's room.
  if (w != movie.rgbWidth || h != movie.rgbHeight || !movie.rgb) {
    if (!initFrameRGB(movie, w, h)) ThrowQVUException(where, lineContext, 0);
  }
  // One conversion context per movie, made again only when the source changes.
  int64_t srcW = 0, srcH = 0, srcFmt = -1;
  if (movie.sws) {
    // The settings are read back from the context itself, so no separate copy of the source size
    // and format has to be kept in step with it.
    av_opt_get_int(movie.sws.get(), "srcw", 0, &srcW);
    av_opt_get_int(movie.sws.get(), "srch", 0, &srcH);
    av_opt_get_int(movie.sws.get(), "src_format", 0, &srcFmt);
  }
  // Example: pictures that change pixel format at the same size change src_format and get a new
  // context.
  if (!movie.sws || srcW != w || srcH != h || srcFmt != fmt) {
    movie.sws = MakeThreadedScale(w, h, fmt, w, h, AV_PIX_FMT_BGRA, SWS_BICUBIC);
    if (!movie.sws) ThrowQVUException(where, lineContext, 0);
  }
  // Source and destination sizes are equal and the BGRA picture was matched to the source above,
  // so the existing buffer receives the whole picture.
  const int rc = sws_scale_frame(movie.sws.get(), movie.rgb.get(), picture);
  if (rc < 0) ThrowQVUException(where, lineScale, rc);
}

// ---- the block --------------------------------------------------------------------

void CBodyDecoder::clearRecord(uint8_t index) {
  // Offset, size and line size 0 mark the movie as having no picture.
  if (!view_ || index >= FILE_NUM) return;
  auto* header = reinterpret_cast<BodyFrameHeader*>(view_);
  BodyFrameRecord& rec = header->records[index];
  rec.offset = 0;
  rec.width = 0;
  rec.height = 0;
  rec.lineSize = 0;
}

bool CBodyDecoder::placeInBlock(uint8_t index, uint8_t*& cursor, size_t* bytesOut) {
  Movie& movie = files_[index];
  if (!view_ || !movie.rgb) return false;
  const int w = movie.rgbWidth, h = movie.rgbHeight;
  const int lineSize = movie.rgb->linesize[0];
  const size_t bytes = static_cast<size_t>(lineSize) * static_cast<size_t>(h);
  // at is checked against the block size before bytes is compared with the room left, so that
  // subtraction cannot wrap. The 16-bit fields cap the line size at 65535 bytes, so a picture
  // wider than 16383 pixels is refused (16384 x 4 = 65536).
  const size_t at = static_cast<size_t>(cursor - view_);
  // The picture must fit the room left in the block and its fields.
  if (w <= 0 || h <= 0 || lineSize != w * 4 || w > 0xFFFF || h > 0xFFFF || lineSize > 0xFFFF || at > kBodyFileMapSize ||
      bytes > kBodyFileMapSize - at) {
    DebugLog("CBodyDecoder::placeInBlock", __LINE__, "picture %dx%d does not fit at %zu\r\n", w, h, at);
    return false;
  }
  auto* header = reinterpret_cast<BodyFrameHeader*>(view_);
  BodyFrameRecord& rec = header->records[index];
  // The record stores the distance from the block start, not a pointer.
  rec.offset = static_cast<int32_t>(at);
  rec.width = static_cast<uint16_t>(w);
  rec.height = static_cast<uint16_t>(h);
  rec.lineSize = static_cast<uint16_t>(lineSize);
  // The cursor advances only past placed pictures, so the pictures written lie back to back
  // without gaps.
  cursor += bytes;
  *bytesOut = bytes;
  return true;
}

int CBodyDecoder::publishPictures(const bool show[FILE_NUM]) {
  // The lock object lives until the function returns, so records and row copies are all written
  // while it is held.
  CFileMapBlocker lock(FILEMAP_MTX_BODY);
  // Without the lock (the server is ending) nothing is written.
  if (!view_ || lock.Abandoned()) return 0;
  uint8_t* cursor = view_ + kBodyHeaderSize;
  int written = 0;
  size_t bytes[FILE_NUM] = {0, 0};
  for (uint8_t i = 0; i < FILE_NUM; ++i) {
    // A movie not in show, or one whose picture does not fit, gets a cleared record and a byte
    // count of 0.
    if (show[i] && placeInBlock(i, cursor, &bytes[i])) {
      ++written;
    } else {
      bytes[i] = 0;
      clearRecord(i);
    }
  }
  // Packed rows: one copy per picture, each in two halves, all four side by
  // side (the main program waits for them).
  auto* header = reinterpret_cast<const BodyFrameHeader*>(view_);
  CopyJob jobs[FILE_NUM];
  for (uint8_t i = 0; i < FILE_NUM; ++i)
    jobs[i] = {view_ + header->records[i].offset, bytes[i] ? files_[i].rgb->data[0] : nullptr, bytes[i]};
  CopyInParallel(jobs, 2);
  return written;
}

// ---- export steps -------------------------------------------------------------

bool CBodyDecoder::stepMovie(uint8_t index, bool* ended) {
  static const char* const where = "CBodyDecoder::NextFrames";
  Movie& movie = files_[index];
  try {
    int end = FALSE;
    // Only the movie chosen as sound source hands its sound packets over; the other movie reads
    // with no queue.
    CAudioPacketQueue* queue = (index == audioIndex_) ? audioTarget_ : nullptr;
    // A failed read with end set marks the movie as ended; either way the step gives no picture
    // for that movie.
    if (!movie.player->ReadFrame(movie.decoded.get(), &end, queue)) {
      if (end) *ended = true;
      ThrowQVUException(where, 113, 0);
    }
    convertToRGB(movie, where, 135, 136);
    if (!movie.player->GetCodecContext()) ThrowQVUException(where, 139, 0);
    if (!movie.rgb) ThrowQVUException(where, 142, 0);
    // reached records the frame number of the picture just converted.
    movie.reached = movie.player->PictureFrameNumber(movie.decoded.get());
    return true;
  } catch (CQVUException* e) {
    LogException(e);
    return false;
  }
}

CBodyDecoder::PairStep CBodyDecoder::stepBoth() {
  // Each lambda writes only its own movie's entries of step, so the two runs share no written
  // state.
  PairStep step;
  // The two movies decode side by side; each touches only its own decoder,
  // pictures and (for the sound source) the export queue.
  RunBoth([&] { step.ready[1] = stepMovie(1, &step.ended[1]); }, [&] { step.ready[0] = stepMovie(0, &step.ended[0]); });
  return step;
}

BOOL CBodyDecoder::DecodeAhead() {
  // Only one step is held: when one is already pending, a further call decodes nothing and reports
  // that step's result again.
  if (!ahead_.pending) {
    ahead_ = stepBoth();
    ahead_.pending = true;
  }
  return ahead_.ready[0] || ahead_.ready[1] ? TRUE : FALSE;
}

BOOL CBodyDecoder::NextFrames(int* eos) {
  // The held step is used when there is one and ahead_ is cleared, so each decoded pair is
  // published once.
  const PairStep step = ahead_.pending ? ahead_ : stepBoth();
  ahead_ = PairStep{};
  const bool* ready = step.ready;
  const bool anyEnded = step.ended[0] || step.ended[1];
  // A movie has ended, so the export ends: the sound source's sound up to its
  // last video packet goes into the queue.
  if (anyEnded && audioTarget_ && (audioIndex_ == 0 || audioIndex_ == 1) && ready[audioIndex_]) {
    // This happens only when the sound source's movie gave a picture in this last step; a failure
    // is logged and the pictures are still published.
    if (!files_[audioIndex_].player->FlushAudioStream(audioTarget_)) {
      SetErrorInfo("CBodyDecoder::NextFrames", 118, 0);
      LogException(QVUExceptionRecord());
    }
  }
  // A movie without a picture gets an empty record, never one that points at
  // the other movie's rows.
  const BOOL result = publishPictures(ready) > 0 ? TRUE : FALSE;
  if (eos) *eos = anyEnded ? TRUE : FALSE;
  return result;
}

// ---- seeking ------------------------------------------------------------------

BOOL CBodyDecoder::seekFrame(uint8_t index, int64_t frame) {
  static const char* const where = "CBodyDecoder::seekFrame";
  try {
    if (index > 1) ThrowQVUException(where, 397, 0);
    Movie& movie = files_[index];
    // frame counts from the start offset; the player receives the movie's own frame number.
    if (!movie.player->SeekFrameExact(movie.startOffset + frame, movie.decoded.get())) {
      ThrowQVUException(where, 399, 0);
    }
    convertToRGB(movie, where, 415, 416);
    movie.reached = movie.player->PictureFrameNumber(movie.decoded.get());
    // When the picture carries no frame number, the requested one is used. With a frame count of 0
    // the clamp below has the range 0..0, so reached becomes 0.
    if (movie.reached < 0) movie.reached = movie.startOffset + frame;
    // Always one of the movie's frames, whatever its pictures' time stamps say.
    movie.reached = std::clamp<int64_t>(movie.reached, 0, std::max<int64_t>(movie.player->GetFrameCount() - 1, 0));
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  }
}

BOOL CBodyDecoder::SeekFrames(double fraction, int64_t* frames) {
  static const char* const where = "CBodyDecoder::SeekFrames";
  ahead_ = PairStep{};  // pictures decoded ahead belong to the old position
  try {
    // Both use the shorter usable length, so the target exists in both movies; 900 and 1200 frames
    // left give m = 900.
    const int64_t m = std::min(GetFrameCount(0), GetFrameCount(1));
    int64_t target = 0;
    if (!FrameAtFraction(m, fraction, &target)) ThrowQVUException(where, 190, 0);
    BOOL ok[FILE_NUM] = {FALSE, FALSE};
    // The two seeks run side by side; each touches only its own movie and its own entry of ok.
    RunBoth([&] { ok[1] = seekFrame(1, target); }, [&] { ok[0] = seekFrame(0, target); });
    if (!ok[0] || !ok[1]) ThrowQVUException(where, 192, 0);
    for (uint8_t i = 0; i < FILE_NUM; ++i) {
      if (!files_[i].player->GetCodecContext()) ThrowQVUException(where, 193, 0);
      if (!files_[i].rgb) ThrowQVUException(where, 196, 0);
    }
    const bool both[FILE_NUM] = {true, true};
    // Both pictures must land in the block; one that does not fit fails the whole seek.
    if (publishPictures(both) != FILE_NUM) ThrowQVUException(where, 198, 0);
    // The frames reached, only when both movies got there.
    if (frames) {
      frames[0] = files_[0].reached;
      frames[1] = files_[1].reached;
    }
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  }
}

BOOL CBodyDecoder::SeekSingleFrame(double fraction, int64_t* frame) {
  static const char* const where = "CBodyDecoder::SeekSingleFrame";
  ahead_ = PairStep{};
  try {
    // Only movie 0 is sought and published; publishPictures clears movie 1's record.
    if (!seekFrame(0, singleFileTarget(fraction))) ThrowQVUException(where, 240, 0);
    if (!files_[0].player->GetCodecContext()) ThrowQVUException(where, 241, 0);
    if (!files_[0].rgb) ThrowQVUException(where, 244, 0);
    const bool first[FILE_NUM] = {true, false};
    if (publishPictures(first) != 1) ThrowQVUException(where, 246, 0);
    if (frame) *frame = files_[0].reached;
    // The position is kept only after success, so PlayStart starts from the last picture actually
    // shown.
    lastSinglePos_ = fraction;
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  }
}

int64_t CBodyDecoder::singleFileTarget(double fraction) const {
  // A negative frame count is treated as 0.
  const int64_t c = std::max<int64_t>(GetFrameCount(0), 0);
  int64_t target = 1;  // a negative position (or none at all) means frame 1
  // With 500 frames, a fraction of 1.0 or more gives 500, and so does a failed FrameAtFraction; a
  // negative one gives 1, and the final min turns that 1 into 0 for an empty movie.
  if (!std::isnan(fraction) && fraction >= 0.0) {
    if (fraction >= 1.0 || !FrameAtFraction(c, fraction, &target)) target = c;
  }
  return std::min(target, c);
}

// ---- questions ----------------------------------------------------------------

BOOL CBodyDecoder::GetFrameSize(uint8_t index, int* width, int* height) const {
  // Outputs are zeroed first, so every FALSE leaves 0, 0 behind.
  if (width) *width = 0;
  if (height) *height = 0;
  if (index >= FILE_NUM) return FALSE;
  const AVCodecContext* dec = files_[index].player->GetCodecContext();
  if (!dec) return FALSE;
  if (width) *width = dec->width;
  if (height) *height = dec->height;
  return TRUE;
}

BOOL CBodyDecoder::GetTimeInfo(uint8_t index, FrameFraction* frameRate, DurationFraction* duration) const {
  if (index > 1) return FALSE;
  const CFrameDecoder& p = *files_[index].player;
  if (frameRate) *frameRate = p.GetFrameRate();
  if (duration) *duration = p.GetDuration();
  return TRUE;
}

void CBodyDecoder::GetFrameRates(FrameFraction rates[FILE_NUM]) const {
  for (int i = 0; i < FILE_NUM; ++i) rates[i] = files_[i].player->GetFrameRate();
}

void CBodyDecoder::GetMinFrameRate(int* num, int* den) const {
  int n[FILE_NUM], d[FILE_NUM];
  for (int i = 0; i < FILE_NUM; ++i) files_[i].player->GetFrameRateParts(&n[i], &d[i]);
  // Compared without dividing: n1/d1 < n0/d0 with positive denominators.
  bool useOne = false;
  // Movie 1 is also taken when only its rate is positive. Example: 30000/1001 against 25/1
  // compares 25 x 1001 = 25025 with 30000 x 1 and picks movie 1; 64-bit products cannot overflow
  // for int parts.
  if (d[1] > 0 && n[1] > 0) {
    if (d[0] <= 0 || n[0] <= 0) {
      useOne = true;
    } else {
      useOne = static_cast<int64_t>(n[1]) * d[0] < static_cast<int64_t>(n[0]) * d[1];
    }
  }
  const int i = useOne ? 1 : 0;
  if (num) *num = n[i];
  if (den) *den = d[i];
}

void CBodyDecoder::GetAudioInfo(uint8_t index, int32_t info[2]) const {
  if (index > 1 || !info) return;
  info[0] = files_[index].player->IsAudioStereo();
  info[1] = files_[index].player->GetAudioSampleRate();
}

const AVStream* CBodyDecoder::GetAudioStream(uint8_t index) const {
  if (index > 1) return nullptr;
  return files_[index].player->GetAudioStream(nullptr);
}

std::vector<FileIdentity> CBodyDecoder::OpenFiles() const {
  std::vector<FileIdentity> files;
  for (const Movie& m : files_) {
    // A movie counts as open when its player has a format context.
    if (m.player->GetFormatContext()) files.push_back(m.player->Identity());
  }
  return files;
}

int64_t CBodyDecoder::GetFrameCount(uint8_t index) const {
  if (index >= FILE_NUM) return 0;
  const CFrameDecoder& p = *files_[index].player;
  if (!p.GetCodecContext()) return 0;
  // Subtracting the start offset gives the frames still usable; the offset was clamped to the
  // whole count when it was set.
  return p.GetFrameCount() - files_[index].startOffset;
}

BOOL CBodyDecoder::SetStartOffsets(const Rational64 offsets[FILE_NUM]) {
  for (int i = 0; i < FILE_NUM; ++i) {
    Movie& movie = files_[i];
    const int64_t num = offsets[i].num;
    // A zero or negative offset clears it.
    if (num <= 0) {
      movie.startOffset = 0;
      continue;
    }
    // Converted with the movie's whole frame count and whole duration, so the
    // same ticks always give the same frame, whatever offset was set before.
    const int64_t total = movie.player->GetFrameCount();
    const DurationFraction d = movie.player->GetDuration();
    if (total <= 0 || d.ticks == kUnknownDuration || d.ticks <= 0) {
      movie.startOffset = 0;
      continue;
    }
    // The clamp keeps the offset within 0 and the frame count it was computed from.
    movie.startOffset = std::clamp<int64_t>(TicksToFrames(num, total, d.ticks), 0, total);
  }
  return TRUE;
}

// The index is returned unchanged, even when it cleared the target.
int32_t CBodyDecoder::SetAudioTarget(int32_t index, CAudioPacketQueue* queue) {
  if (index == 0 || index == 1) {
    audioTarget_ = queue;
    audioIndex_ = index;
  } else {
    audioTarget_ = nullptr;
    audioIndex_ = -1;
  }
  return index;
}

// ---- playback (single-file mode, movie 0) -----------------------------------------

BOOL CBodyDecoder::PlayStart() {
  // Playback is refused in two-file mode.
  if (!singleFile_) return FALSE;
  // From the picture the last single-file seek showed, start offset included.
  if (!files_[0].player->PlayStart(files_[0].startOffset + singleFileTarget(lastSinglePos_))) {
    SetErrorInfo("CBodyDecoder::PlayStart", 461, 0);
    LogException(QVUExceptionRecord());
    return FALSE;
  }
  return TRUE;
}
BOOL CBodyDecoder::PlayNextFrame() {
  CFileMapBlocker lock(FILEMAP_MTX_BODY);
  // The lock is held for the whole write, so the header and picture are written together; without
  // block or lock nothing is written.
  if (!view_ || lock.Abandoned()) return FALSE;
  // The header tells the reader whether a picture came (end flag).
  files_[0].player->PlayNextFrameInto(view_, kBodyFileMapSize);
  return TRUE;
}
BOOL CBodyDecoder::PlayResync() { return files_[0].player->ResyncClock(); }
BOOL CBodyDecoder::PlayStop() { return files_[0].player->PlayStop(); }
