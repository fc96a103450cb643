/*
 * Frees an event's heap record by handing it to a unique_ptr of the record type that its PIPE_EV_*
 * type names. Null data and types that carry no record are left alone.
 */
#include "medialink/PipeEvents.h"

void DeletePipeEventData(unsigned type, void* data) {
  if (!data) return;
  switch (type) {
    case PIPE_EV_MOVIE_INFO: TakePipeEventData<PIPE_EV_MOVIE_INFO>(data).reset(); break;
    case PIPE_EV_FILES_OPENED: TakePipeEventData<PIPE_EV_FILES_OPENED>(data).reset(); break;
    case PIPE_EV_SEEK_COMPLETE: TakePipeEventData<PIPE_EV_SEEK_COMPLETE>(data).reset(); break;
    case PIPE_EV_EXPORT_STARTED: TakePipeEventData<PIPE_EV_EXPORT_STARTED>(data).reset(); break;
    case PIPE_EV_EXPORT_FRAME: TakePipeEventData<PIPE_EV_EXPORT_FRAME>(data).reset(); break;
    case PIPE_EV_AUDIO_SYNC: TakePipeEventData<PIPE_EV_AUDIO_SYNC>(data).reset(); break;
    default: break;  // PIPE_EV_CONNECT carries a value, the others nothing
  }
}
