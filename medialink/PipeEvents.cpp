#include "medialink/PipeEvents.h"

void DeletePipeEventData(unsigned type, void* data) {
  if (!data) return;
  switch (type) {
    case PIPE_EV_MOVIE_INFO: delete static_cast<MovieInfo*>(data); break;
    case PIPE_EV_FILES_OPENED: delete static_cast<FilesOpenedData*>(data); break;
    case PIPE_EV_SEEK_COMPLETE: delete static_cast<SeekCompleteData*>(data); break;
    case PIPE_EV_EXPORT_STARTED:
    case PIPE_EV_EXPORT_FRAME: delete static_cast<ExportFrameData*>(data); break;
    case PIPE_EV_AUDIO_SYNC: delete static_cast<AudioSyncResult*>(data); break;
    default: break;  // PIPE_EV_CONNECT carries a value, the others nothing
  }
}
