#include "mediaserver/RequestHandler.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/FileMapBlocker.h"
#include "kit/QVUException.h"
#include "mediaserver/AudioSync.h"
#include "mediaserver/BodyDecoder.h"
#include "mediaserver/ExportAudioSource.h"
#include "mediaserver/FrameDecoder.h"
#include "mediaserver/FrameDecoderPlay.h"
#include "mediaserver/FrameEncoder.h"
#include "mediaserver/MovieProbe.h"
#include "mediaserver/PathField.h"
#include "mediaserver/RegularFile.h"
#include "mediaserver/RequestMath.h"
#include "mediaserver/RunBoth.h"
#include "protocol/BodyFileMap.h"
#include "protocol/EncoderFileMap.h"

namespace {

const char* const kWhere = "CMainThread::threadProc";
// ReqAudioSync never answers sooner than this (ms).
constexpr int64_t kAudioSyncMinimumMs = 1500;

bool IsPresent(const char16_t (&path)[kPathUnits]) { return path[0] != 0; }

// Duration of a movie on the wire: a duration nobody knows goes out as 0.
int64_t WireDuration(const DurationFraction& d) { return d.ticks == kUnknownDuration ? 0 : d.ticks; }

}  // namespace

CRequestHandler::CRequestHandler(DWORD id, ReplySink sink)
    : sink_(std::move(sink)),
      body_(std::make_unique<CBodyDecoder>(id)),
      encoder_(std::make_unique<CFrameEncoder>(id)),
      audioSync_(std::make_unique<CAudioSync>()) {}

CRequestHandler::~CRequestHandler() {
  // The export's sound queue goes first, then the synchroniser, the encoder
  // and the body decoder with its block.
  exportAudio_.Clear();
  audioSync_.reset();
  encoder_.reset();
  body_.reset();
}

bool CRequestHandler::Handle(const PipeMessage& request) {
  const uint32_t type = static_cast<uint32_t>(request.type);
  if (type > static_cast<uint32_t>(kLastRequestType)) return false;  // dropped, no reply
  switch (request.type) {
    case ReqClose: return true;  // EndServing finishes a running export
    case ReqGetMovieInfo: onGetMovieInfo(request); break;
    case ReqGetFileMapName: onGetFileMapName(); break;
    case ReqOpenFiles: onOpenFiles(request); break;
    case ReqSeek: onSeek(request); break;
    case ReqSetStartOffsets: onSetStartOffsets(request); break;
    case ReqExportStart: onExportStart(request); break;
    case ReqAudioSync: onAudioSync(); break;
    case ReqExportFrame: onExportFrame(); break;
    case ReqExportEnd: onExportEnd(request); break;
    case ReqPlayStart: onPlayStart(); break;
    case ReqPlayNextFrame: onPlayNextFrame(); break;
    case ReqPlayResync: onPlayResync(); break;
    case ReqPlayStop: onPlayStop(); break;
  }
  return false;
}

void CRequestHandler::EndServing(bool closeRequested) {
  if (closeRequested) {
    finishExport();
  } else {
    discardExport();
  }
  sendReply(ReqClose, nullptr, 0);
}

void CRequestHandler::sendReply(int32_t type, const void* record, size_t size) {
  InitReply(reply_, type);
  if (record && size) std::memcpy(reply_.payload, record, size);
  if (sink_) sink_(reply_);
}

void CRequestHandler::onGetMovieInfo(const PipeMessage& request) {
  MovieInfo info = ReadPayload<MovieInfo>(request);
  ProbeMovieInfo(&info);
  sendReply(ReqGetMovieInfo, info);
}

void CRequestHandler::onGetFileMapName() {
  FileMapNames names{};
  if (body_->Valid()) {
    body_->GetMapName(names.entries[0].name, sizeof(names.entries[0].name));
    names.entries[0].size = static_cast<int32_t>(kBodyFileMapSize);
  }
  if (encoder_->View()) {
    encoder_->GetMapName(names.entries[1].name, sizeof(names.entries[1].name));
    names.entries[1].size = static_cast<int32_t>(kEncoderFileMapSize);
  }
  sendReply(ReqGetFileMapName, names);
}

bool CRequestHandler::exportRunning() const { return exportTotal_ >= 0 && encoder_->Started(); }

void CRequestHandler::onOpenFiles(const PipeMessage& request) {
  if (exportRunning()) {
    // The running export keeps its movies: nothing opened, nothing described.
    FileOpenReply refused{};
    refused.file0.timeBaseDen = refused.file1.timeBaseDen = 1;
    refused.file0.frameRateDen = refused.file1.frameRateDen = 1;
    sendReply(ReqOpenFiles, refused);
    return;
  }
  const FileOpenRequest open = ReadPayload<FileOpenRequest>(request);
  const bool present0 = IsPresent(open.files[0].path);
  const bool present1 = IsPresent(open.files[1].path);
  try {
    if (present0 && present1) {
      mode_ = Mode::TwoFile;
      std::string narrow0;
      std::string narrow1;
      // A path that does not end within its field is refused before use.
      ThrowIfZero(Utf16FieldToUtf8(open.files[0].path, &narrow0), kWhere, 200);
      ThrowIfZero(Utf16FieldToUtf8(open.files[1].path, &narrow1), kWhere, 200);
      ThrowIfZero(body_->SetFiles(open.files[0].path, open.files[1].path), kWhere, 200);
      const Rational64 offsets[FILE_NUM] = {open.files[0].startOffset, open.files[1].startOffset};
      body_->SetStartOffsets(offsets);
      int64_t frames[FILE_NUM] = {0, 0};
      ThrowIfZero(body_->SeekFrames(0.0, frames), kWhere, 203);
      ThrowIfZero(audioSync_->SetFile(narrow0.c_str(), narrow1.c_str()), kWhere, 205);
    } else {
      ThrowIfZero(present0 || present1, kWhere, 209);
      mode_ = Mode::SingleFile;
      const auto& path = present0 ? open.files[0].path : open.files[1].path;
      std::string narrow;
      ThrowIfZero(Utf16FieldToUtf8(path, &narrow), kWhere, 211);
      ThrowIfZero(body_->SetSingleFile(path), kWhere, 211);
      int64_t frame = 0;
      ThrowIfZero(body_->SeekSingleFrame(-1.0, &frame), kWhere, 212);
    }
  } catch (CQVUException* e) {
    LogException(e);
    mode_ = Mode::TwoFile;
  }

  FileOpenReply reply{};
  FileOpenResult* slots[FILE_NUM] = {&reply.file0, &reply.file1};
  for (uint8_t i = 0; i < FILE_NUM; ++i) {
    int width = 0;
    int height = 0;
    body_->GetFrameSize(i, &width, &height);
    FrameFraction rate{0, 1};
    DurationFraction duration{0, 1};
    if (!body_->GetTimeInfo(i, &rate, &duration)) {
      rate = {0, 1};
      duration = {0, 1};
    }
    slots[i]->width = width;
    slots[i]->height = height;
    slots[i]->duration = WireDuration(duration);
    slots[i]->timeBaseDen = duration.den;
    slots[i]->frameRateNum = rate.num;
    slots[i]->frameRateDen = rate.den;
  }
  sendReply(ReqOpenFiles, reply);
}

void CRequestHandler::onSeek(const PipeMessage& request) {
  const Rational64 position = ReadPayload<Rational64>(request);
  SeekReply reply{{0, 0}};
  double fraction = 0.0;
  // Refused while an export reads the sources picture by picture.
  if (!exportRunning() && SeekFraction(position.num, position.den, &fraction)) {
    int64_t frames[FILE_NUM] = {0, 0};
    BOOL ok = FALSE;
    if (mode_ == Mode::TwoFile) {
      ok = body_->SeekFrames(fraction, frames);
    } else {
      ok = body_->SeekSingleFrame(fraction, &frames[0]);
      frames[1] = 0;
    }
    // Frame numbers are reported only for a seek that happened.
    if (ok) {
      reply.frames[0] = frames[0];
      reply.frames[1] = frames[1];
    }
  }
  sendReply(ReqSeek, reply);
}

void CRequestHandler::onSetStartOffsets(const PipeMessage& request) {
  if (mode_ != Mode::TwoFile || exportRunning()) return;
  const AudioSyncResult offsets = ReadPayload<AudioSyncResult>(request);
  body_->SetStartOffsets(offsets.offsets);
}

void CRequestHandler::onExportStart(const PipeMessage& request) {
  ExportStartReply reply{0};
  // A second start while an export runs is refused before it could move the
  // running export's pictures or change its total.
  if (mode_ != Mode::TwoFile || encoder_->Started()) {
    sendReply(ReqExportStart, reply);
    return;
  }
  const ExportStartParams params = ReadPayload<ExportStartParams>(request);
  exportPercent_ = 0;
  // The sound of an export always starts afresh.
  exportAudio_.Clear();
  try {
    // Checked before anything changes: a path that ends within its field and
    // two ranges with denominators.
    std::string outPath;
    ThrowIfZero(Utf16FieldToUtf8(params.outputPath, &outPath), kWhere, 271);
    ThrowIfZero(params.start.den != 0 && params.end.den != 0, kWhere, 272);
    // The output must not be one of the open movies (under any of its names)
    // nor anything but a regular file: refused before the sources move.
    const std::vector<FileIdentity> sources = body_->OpenFiles();
    ThrowIfZero(OutputPathAllowed(outPath, sources), kWhere, 273);
    // The export writes MP4 at a size its encoder takes: anything else is
    // refused now, not after every picture has been encoded.
    ThrowIfZero(IsMp4OutputPath(outPath), kWhere, 274);
    ThrowIfZero(EncoderSizeAllowed(params.width, params.height), kWhere, 274);
    // A range that ends before it starts has no pictures to count toward:
    // refused, rather than an export that could never finish.
    const int64_t remaining = std::min(body_->GetFrameCount(0), body_->GetFrameCount(1));
    int64_t total = 0;
    ThrowIfZero(ExportFrameTotal(remaining, params.start.num, params.start.den, params.end.num, params.end.den, &total),
                kWhere, 283);
    ThrowIfZero(total >= 0, kWhere, 284);

    body_->SetAudioTarget(params.soundSource, &exportAudio_);
    int64_t reached[FILE_NUM] = {0, 0};
    const double start = static_cast<double>(params.start.num) / static_cast<double>(params.start.den);
    ThrowIfZero(body_->SeekFrames(start, reached), kWhere, 275);

    EncoderVideoFormat video{params.width, params.height, 0, 0};
    body_->GetMinFrameRate(&video.frameRateNum, &video.frameRateDen);

    int32_t info[2] = {0, 0};
    body_->GetAudioInfo(static_cast<uint8_t>(params.soundSource & 0xFF), info);
    EncoderAudioFormat audio{info[0], info[1]};
    // The export's sound starts at the time of its first picture in the
    // sound-source movie.
    EncoderAudioSource source;
    const bool withSound = (params.soundSource == 0 || params.soundSource == 1) && info[1] > 0 &&
                           MakeExportAudioSource(*body_, params.soundSource, reached[params.soundSource & 1], &source);
    if (!withSound) audio = {0, 0};
    ThrowIfZero(encoder_->Start(outPath.c_str(), &video, &audio, withSound ? &source : nullptr, &sources), kWhere, 290);
    exportTotal_ = total;
    reply.started = 1;
  } catch (CQVUException* e) {
    LogException(e);
  }
  sendReply(ReqExportStart, reply);
  // The second pair is decoded while the main program draws the first.
  if (reply.started) body_->DecodeAhead();
}

void CRequestHandler::onAudioSync() {
  const auto t0 = std::chrono::steady_clock::now();
  int64_t lag = 0;
  // During an export the answer is the failure's: lag 0.
  if (mode_ == Mode::TwoFile && !exportRunning()) {
    try {
      FrameFraction rates[FILE_NUM];
      body_->GetFrameRates(rates);
      const AVRational avRates[FILE_NUM] = {{rates[0].num, rates[0].den}, {rates[1].num, rates[1].den}};
      ThrowIfZero(audioSync_->Seek(nullptr), kWhere, 362);
      ThrowIfZero(audioSync_->Start(avRates, &lag), kWhere, 364);
    } catch (CQVUException* e) {
      LogException(e);
    }
  }
  const uint8_t lead = lag < 0 ? 1 : 0;
  const uint8_t other = 1 - lead;
  FrameFraction rate{0, 1};
  DurationFraction duration{0, 1};
  body_->GetTimeInfo(lead, &rate, &duration);
  // The offset is converted with the movie's whole frame count, the same
  // conversion that turns it back into frames when it is set as start offset.
  int64_t offset = 0;
  if (lag != 0 && duration.ticks != kUnknownDuration) {
    const int64_t totalFrames = body_->Player(lead).GetFrameCount();
    offset = FramesToTicks(std::llabs(lag), totalFrames, duration.ticks);
  }
  AudioSyncResult reply{};
  reply.offsets[lead] = {offset, duration.den};
  reply.offsets[other] = {0, 1};

  const auto elapsed = std::chrono::steady_clock::now() - t0;
  const auto minimum = std::chrono::milliseconds(kAudioSyncMinimumMs);
  if (elapsed < minimum) std::this_thread::sleep_for(minimum - elapsed);
  sendReply(ReqAudioSync, reply);
}

void CRequestHandler::onExportFrame() {
  ExportStepResult reply{0, 0};
  if (mode_ != Mode::TwoFile || exportTotal_ < 0 || !encoder_->Started()) {
    // No export runs: nothing was written and nothing has progressed.
    sendReply(ReqExportFrame, reply);
    return;
  }
  // A failed step is reported, and the progress never counts on after it.
  const auto answerFailed = [&] {
    exportAudio_.Clear();
    sendReply(ReqExportFrame, ExportStepResult{0, exportPercent_});
  };
  if (!encoder_->CanTake()) {
    answerFailed();
    return;
  }
  const int64_t written = encoder_->FramesWritten() + 1;
  reply.ok = 1;
  reply.percent = ExportPercent(written, exportTotal_);
  bool done = written >= exportTotal_;
  if (!done) {
    int eos = 0;
    // The pair decoded ahead (or decoded now) goes into the body block,
    // under its own lock.
    const BOOL next = body_->NextFrames(&eos);
    // A movie that ended makes the picture just taken the last one.
    done = eos != 0;
    if (!done && !next) reply.ok = 0;
  }
  // Only now the encoder block's lock: no two of the blocks' locks are ever
  // held at once. The main program writes that block again only once it has
  // this step's answer, and its read-back then waits on this lock, so the
  // picture can be taken after the answer has gone, while the main program
  // already uploads and draws the next pair.
  std::optional<CFileMapBlocker> pictureLock(std::in_place, FILEMAP_MTX_ENCODER);
  if (pictureLock->Abandoned()) {
    // The server is ending: the picture is not taken.
    answerFailed();
    return;
  }
  if (done) {
    // Only a completed file counts as 100 %.
    const BOOL taken = encoder_->TakePicture(*pictureLock);
    pictureLock.reset();
    if (!taken || !encoder_->EncodePicture(nullptr, &exportAudio_)) {
      exportAudio_.Clear();
      reply.ok = 0;
      reply.percent = exportPercent_;
    } else if (finishExport()) {
      reply.percent = 100;
    } else {
      reply.ok = 0;
      reply.percent = exportPercent_;
    }
    if (reply.ok) exportPercent_ = reply.percent;
    sendReply(ReqExportFrame, reply);
    return;
  }
  if (reply.ok) exportPercent_ = reply.percent;
  sendReply(ReqExportFrame, reply);
  // A picture that cannot be taken fails the encoder, and with it the next
  // step: the failure is answered then.
  encoder_->TakePicture(*pictureLock);
  pictureLock.reset();
  // While the main program draws, side by side: this picture is encoded, and
  // the pair after the one just published is decoded. The two share nothing:
  // the sound the decoding queues is not needed (the encoder reads it from
  // its source) and is dropped once both are done.
  const bool decodeAhead = reply.ok != 0;
  RunBoth([&] { encoder_->EncodePicture(nullptr, nullptr); },
          [&] {
            if (decodeAhead) body_->DecodeAhead();
          });
  exportAudio_.Clear();
}

void CRequestHandler::onExportEnd(const PipeMessage& request) {
  if (mode_ != Mode::TwoFile) return;
  // A block without a payload (all zero) finishes the movie with the
  // pictures it has; discard drops it, and the output keeps what it held.
  if (ReadPayload<ExportEndParams>(request).discard != 0)
    discardExport();
  else
    finishExport();
}

bool CRequestHandler::finishExport() {
  exportTotal_ = -1;
  const bool running = encoder_->Started();
  const bool finished = running ? encoder_->End(&exportAudio_) != FALSE : true;
  exportAudio_.Clear();
  body_->SetAudioTarget(-1, nullptr);
  return finished;
}

void CRequestHandler::discardExport() {
  exportTotal_ = -1;
  encoder_->Discard(&exportAudio_);
  exportAudio_.Clear();
  body_->SetAudioTarget(-1, nullptr);
}

void CRequestHandler::onPlayStart() {
  if (!exportRunning()) body_->PlayStart();
}

void CRequestHandler::onPlayNextFrame() {
  // The play layout would overwrite the two pictures of two-file mode.
  if (mode_ == Mode::SingleFile) body_->PlayNextFrame();
  sendReply(ReqPlayNextFrame, PlayNextFrameReply{0});
}

void CRequestHandler::onPlayResync() {
  if (!exportRunning()) body_->PlayResync();
}

void CRequestHandler::onPlayStop() { body_->PlayStop(); }
