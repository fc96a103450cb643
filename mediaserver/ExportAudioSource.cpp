/*
 * Fills an encoder's sound source from one movie's player: its path, its sound stream index and
 * the time of the first exported picture.
 */
#include "mediaserver/ExportAudioSource.h"

#include "mediaserver/BodyDecoder.h"
#include "mediaserver/FrameDecoderPlay.h"

BOOL MakeExportAudioSource(const CBodyDecoder& body, int32_t index, int64_t firstFrame, EncoderAudioSource* out) {
  if (!out || index < 0 || index >= FILE_NUM) return FALSE;
  const CFrameDecoderPlay& player = body.Player(static_cast<uint8_t>(index));
  const AVFormatContext* format = player.GetFormatContext();
  int audioIndex = -1;
  const AVStream* audio = player.GetAudioStream(&audioIndex);
  const AVStream* video = player.GetVideoStream(nullptr);
  if (!format || player.Path().empty() || !audio || !video || audioIndex < 0) return FALSE;
  out->path = player.Path();
  out->streamIndex = audioIndex;
  // The first exported frame's time stamp in the video stream's time base, which startTimeBase
  // records alongside it.
  out->startTime = FrameToStreamPts(format, firstFrame, video);
  out->startTimeBase = video->time_base;
  return TRUE;
}
