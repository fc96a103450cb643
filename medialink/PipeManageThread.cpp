/*
 * Runs the PipeManage thread, which owns the connection to the media server. Public calls post
 * requests to its message queue, records as heap copies, and threadProc hands each message to a
 * handler. A handler either writes a request to the pipes or turns a *_COMPLETE reply into a
 * PIPE_EV_* event for the one registered callback. onConnect opens the pipes, asks for the block
 * names and starts a reader tagged with the connection's generation. The connect is reported only
 * once onGetFileMapNameComplete has mapped the three shared blocks.
 */
#include "medialink/PipeManageThread.h"

#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "kit/DebugLog.h"
#include "kit/QVUException.h"
#include "medialink/PipeReadThread.h"
#include "platform/os/Event.h"
#include "protocol/PipeNames.h"

namespace {

// The three blocks: BodyFileMap read-only, EncoderFileMap writable, a third read-only.
const platform::SharedMemory::Access kEntryAccess[3] = {platform::SharedMemory::Access::ReadOnly,
                                                        platform::SharedMemory::Access::ReadWrite,
                                                        platform::SharedMemory::Access::ReadOnly};

// A block name from the peer: terminated in its field, a plain shm name.
bool UsableMapName(const FileMapEntry& entry, std::string* name) {
  // A name that is not terminated within its field is rejected before it is copied. An empty name
  // is then accepted whatever its size, and its block is left unmapped.
  if (!IsTerminated(entry.name)) return false;
  *name = entry.name;
  if (name->empty()) return true;
  // A non-empty name must be printable ASCII without '/', so a name with a space (0x20) fails. Its
  // block must also have a positive size.
  for (char c : *name)
    if (c == '/' || c < 0x21 || c > 0x7E) return false;
  return entry.size > 0;
}

}  // namespace

CPipeManageThread::CPipeManageThread() : CThreadBase("PipeManage"), client(std::make_unique<CPipeClient>()) {}

CPipeManageThread::~CPipeManageThread() { Stop(); }

BOOL CPipeManageThread::Stop() {
  // The thread writes what was posted before the quit (a Disconnect's ReqClose)
  // and then ends. A server that has stopped reading would keep such a write,
  // and this stop with it, waiting for ever: after a grace the pipes are shut
  // down, which fails that write and every one after it.
  platform::Event stopped(true, false);
  std::thread watchdog;
  const DWORD id = GetThreadId();
  // No watchdog is started when no thread runs or when Stop is called from the thread itself. The
  // pipes are then shut down below without a grace.
  if (id != 0 && id != platform::GetCurrentThreadId() && platform::HasMessageQueue(id)) {
    watchdog = std::thread([&] {
      // Returns as soon as stopped is set, that is, once CThreadBase::Stop has returned. Only a
      // stop that outlasts kStopGraceMs shuts the pipes down.
      if (stopped.Wait(kStopGraceMs)) return;
      // The lock keeps this shutdown from meeting onConnect or CloseEnds while they work on the
      // same ends.
      std::lock_guard<std::mutex> ends(endsMutex);
      client->Shutdown();
    });
  }
  const BOOL wasRunning = CThreadBase::Stop();
  stopped.Set();
  // Joined before returning, because the watchdog captures stopped and this object by reference.
  if (watchdog.joinable()) watchdog.join();
  // The thread's epilogue has ended the reader; this covers a thread that never ran.
  client->Shutdown();
  // Comes after the shutdown, so a reader still blocked in a read wakes and can be stopped. A
  // second call finds no reader.
  StopReadThread();
  return wasRunning;
}

void CPipeManageThread::GetCallback(PipeEventCallback* fn, void** userOut) {
  std::lock_guard<std::mutex> lock(callbackMutex);
  if (fn) *fn = callback;
  if (userOut) *userOut = user;
}

void CPipeManageThread::SetCallback(PipeEventCallback fn, void* userIn) {
  // Waits for a callback in progress, so the old owner is never called after
  // this; a callback that replaces itself cannot wait for its own end.
  std::unique_lock<std::mutex> lock(callbackMutex);
  callback = fn;
  user = userIn;
  // A Report that took the old callback set callbackThread under this same lock first, so this
  // wait covers it. Called from inside the callback, this returns at once while the old callback
  // is still running.
  if (callbackThread != std::this_thread::get_id())
    callbackIdle.wait(lock, [this] { return callbackThread == std::thread::id(); });
}

BOOL CPipeManageThread::PostRequest(UINT message, WPARAM wParam) {
  return PostPipeMessage(GetThreadId(), message, wParam) ? TRUE : FALSE;
}

template <class T>
BOOL CPipeManageThread::PostCopy(UINT message, const T* record) {
  if (!record) return FALSE;
  std::unique_ptr<T> copy(new (std::nothrow) T(*record));
  if (!copy) return FALSE;
  // The queue owns the copy from here; a failed post has freed it.
  return PostRequest(message, reinterpret_cast<WPARAM>(copy.release()));
}

BOOL CPipeManageThread::Connect(DWORD id) { return PostRequest(WM_PIPE_CONNECT, id); }

BOOL CPipeManageThread::GetMovieInfo(const char16_t* path, int32_t tag) {
  if (!path) return FALSE;
  size_t length = 0;
  while (length < kPathUnits && path[length] != 0) ++length;
  // A path must leave at least one zero unit in its field: kPathUnits - 1 units fit, kPathUnits
  // are refused. request is zero-initialised, so the rest of path stays zero.
  if (length >= kPathUnits) {
    DebugLog("CPipeManageThread::GetMovieInfo", __LINE__, "path longer than %zu units refused\r\n", kPathUnits - 1);
    return FALSE;
  }
  MovieInfo request{};
  request.tag = tag;
  std::memcpy(request.path, path, length * sizeof(char16_t));
  return PostCopy(WM_PIPE_GET_MOVIE_INFO, &request);
}

BOOL CPipeManageThread::OpenFiles(const void* entries_) {
  if (!entries_) return FALSE;
  FileOpenRequest request;
  // Copies exactly sizeof(FileOpenRequest) bytes, so entries_ must point at that many.
  std::memcpy(&request, entries_, sizeof request);
  return PostCopy(WM_PIPE_OPEN_FILES, &request);
}

BOOL CPipeManageThread::Seek(uint16_t num, uint16_t den) {
  // Packs den above num: num 1 and den 4 post 0x40001, which onSeek unpacks into the pair (1, 4).
  return PostRequest(WM_PIPE_SEEK, (static_cast<WPARAM>(den) << 16) | num);
}

BOOL CPipeManageThread::ExportStart(const ExportStartParams* params) { return PostCopy(WM_PIPE_EXPORT_START, params); }
BOOL CPipeManageThread::ExportFrame() { return PostRequest(WM_PIPE_EXPORT_FRAME); }
BOOL CPipeManageThread::ExportEnd(bool discard) { return PostRequest(WM_PIPE_EXPORT_END, discard ? 1 : 0); }
BOOL CPipeManageThread::AudioSync() { return PostRequest(WM_PIPE_AUDIO_SYNC); }
BOOL CPipeManageThread::SetStartOffsets(const AudioSyncResult* offsets) {
  return PostCopy(WM_PIPE_SET_START_OFFSETS, offsets);
}
BOOL CPipeManageThread::Disconnect() { return PostRequest(WM_PIPE_DISCONNECT); }
BOOL CPipeManageThread::PlayStart() { return PostRequest(WM_PIPE_PLAY_START); }
BOOL CPipeManageThread::PlayStop() { return PostRequest(WM_PIPE_PLAY_STOP); }
BOOL CPipeManageThread::PlayPause() { return PostRequest(WM_PIPE_PLAY_PAUSE); }
BOOL CPipeManageThread::PlayNextFrame() { return PostRequest(WM_PIPE_PLAY_NEXT_FRAME); }

void* CPipeManageThread::GetMapView(int index) {
  // Only 0 to 2 name a block. The atomics let any thread read a view that the PipeManage thread
  // sets; it is null until the names reply maps it, and stays null for an unnamed block.
  if (index < 0 || index > 2) return nullptr;
  return entries[index].view.load();
}

size_t CPipeManageThread::GetMapSize(int index) {
  if (index < 0 || index > 2) return 0;
  return entries[index].size.load();
}

void CPipeManageThread::StopReadThread() {
  // The reader is taken out under the lock but stopped outside it, so readerMutex is never held
  // while waiting for the reader.
  std::unique_ptr<CPipeReadThread> reader;
  {
    std::lock_guard<std::mutex> lock(readerMutex);
    reader.swap(readThread);
  }
  if (reader) reader->Stop();
}

void CPipeManageThread::SetConnectRetry(int tries, int pauseMs) { client->SetConnectRetry(tries, pauseMs); }

DWORD CPipeManageThread::threadProc(uintptr_t) {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  while (GetMsg(&message, &wParam, &lParam)) {
    Dispatch(message, wParam);
    // Handlers only borrow wParam: the message's block goes to FreePipeMessageBlock right after
    // Dispatch. A record kept beyond that must be copied, as the *_COMPLETE handlers do.
    FreePipeMessageBlock(message, wParam);
    CompleteMsg(lParam);
  }
  // Whatever the server does, the reader must not outlive us.
  CloseConnection();
  loop_.Detach();  // a later start runs on a new thread
  return 0;
}

void CPipeManageThread::Dispatch(UINT message, WPARAM wParam) {
  loop_.Check();
  switch (message) {
    case WM_PIPE_CONNECT: onConnect(static_cast<DWORD>(wParam)); break;
    case WM_PIPE_DISCONNECT: onDisconnect(); break;
    case WM_PIPE_GET_FILE_MAP_NAME_COMPLETE:
      onGetFileMapNameComplete(reinterpret_cast<const FileMapNames*>(wParam));
      break;
    case WM_PIPE_GET_MOVIE_INFO: onGetMovieInfo(reinterpret_cast<const MovieInfo*>(wParam)); break;
    case WM_PIPE_GET_MOVIE_INFO_COMPLETE: onGetMovieInfoComplete(reinterpret_cast<const MovieInfo*>(wParam)); break;
    case WM_PIPE_OPEN_FILES: onOpenFiles(reinterpret_cast<const FileOpenRequest*>(wParam)); break;
    case WM_PIPE_OPEN_FILES_COMPLETE: onOpenFilesComplete(reinterpret_cast<const FileOpenReply*>(wParam)); break;
    case WM_PIPE_SEEK: onSeek(wParam); break;
    case WM_PIPE_SEEK_COMPLETE: onSeekComplete(reinterpret_cast<const SeekReply*>(wParam)); break;
    case WM_PIPE_EXPORT_START: onExportStart(reinterpret_cast<const ExportStartParams*>(wParam)); break;
    case WM_PIPE_EXPORT_START_COMPLETE: onExportStartComplete(static_cast<int32_t>(wParam)); break;
    case WM_PIPE_AUDIO_SYNC: onAudioSync(); break;
    case WM_PIPE_AUDIO_SYNC_COMPLETE: onAudioSyncComplete(reinterpret_cast<const AudioSyncResult*>(wParam)); break;
    case WM_PIPE_SET_START_OFFSETS: onSetStartOffsets(reinterpret_cast<const AudioSyncResult*>(wParam)); break;
    case WM_PIPE_EXPORT_FRAME: onExportFrame(); break;
    case WM_PIPE_EXPORT_FRAME_COMPLETE: onExportFrameComplete(ExportStepOk(wParam), ExportStepPercent(wParam)); break;
    case WM_PIPE_EXPORT_END: onExportEnd(wParam != 0); break;
    case WM_PIPE_PLAY_START: onPlayStart(); break;
    case WM_PIPE_PLAY_STOP: onPlayStop(); break;
    case WM_PIPE_PLAY_PAUSE:  // the same request as the next picture
    case WM_PIPE_PLAY_NEXT_FRAME: onPlayNextFrame(); break;
    case WM_PIPE_PLAY_NEXT_FRAME_COMPLETE: onPlayNextFrameComplete(); break;
    case WM_PIPE_THUMBNAIL_STORED: onThumbnailStored(); break;
    case WM_PIPE_READER_ENDED: onReaderEnded(wParam); break;
    default: break;
  }
}

BOOL CPipeManageThread::WriteRequest(int32_t type, const void* payload, size_t bytes) {
  PipeMessage block{};
  InitRequest(block, type);
  // The block is zeroed first, so a short payload leaves the rest zero and a longer one is cut at
  // kPipePayloadSize.
  if (payload && bytes) std::memcpy(block.payload, payload, bytes < kPipePayloadSize ? bytes : kPipePayloadSize);
  return client->Write(&block);
}

template <class Make>
void CPipeManageThread::Report(unsigned type, Make make) {
  // The callback runs without the lock, so it may call back in (SetCallback,
  // requests); callbackThread marks it running for SetCallback to wait on.
  PipeEventCallback fn;
  void* fnUser;
  {
    std::lock_guard<std::mutex> lock(callbackMutex);
    // With no callback, make is never called, so no record is allocated that nobody would free.
    if (!callback) return;
    fn = callback;
    fnUser = user;
    callbackThread = std::this_thread::get_id();
  }
  // From here the callback owns whatever record make returned.
  fn(type, make(), fnUser);
  {
    std::lock_guard<std::mutex> lock(callbackMutex);
    callbackThread = std::thread::id();
  }
  callbackIdle.notify_all();
}

void CPipeManageThread::ReportConnect(intptr_t result) {
  // Cleared before the report, so a later names reply or reader end does not report the connect a
  // second time.
  connectPending = false;
  Report(PIPE_EV_CONNECT, [result] { return reinterpret_cast<void*>(result); });
}

void CPipeManageThread::CloseConnection() {
  // A reader that ends from here on was ended on purpose.
  linked = false;
  // Shut down first: a reader blocked on live pipes wakes with a failure.
  client->Shutdown();
  StopReadThread();
  CloseEnds();
}

void CPipeManageThread::CloseEnds() {
  loop_.Check();
  std::lock_guard<std::mutex> lock(endsMutex);
  client->Close();
}

void CPipeManageThread::onConnect(DWORD id) {
  CloseConnection();
  // A new generation: the old reader reports its end with the old number, which onReaderEnded then
  // ignores.
  ++generation;
  connectPending = true;
  BOOL connected;
  {
    std::lock_guard<std::mutex> lock(endsMutex);
    // Under endsMutex, so the Stop watchdog cannot shut down ends that are only half made.
    connected = client->Connect(kPipeBaseName, id);
  }
  if (!connected) {
    ReportConnect(-1);
    return;
  }
  try {
    // The names request is written before the reader starts. Its reply leads to
    // onGetFileMapNameComplete, which reports the connect.
    ThrowIfZero(WriteRequest(ReqGetFileMapName), "CPipeManageThread::onConnect", 291);
  } catch (CQVUException* e) {
    LogException(e);
    CloseEnds();
    ReportConnect(-1);
    return;
  }
  auto reader = std::make_unique<CPipeReadThread>(GetThreadId(), client.get(), generation);
  if (!reader->Start()) {
    CloseEnds();
    ReportConnect(-1);
    return;
  }
  // Stored under readerMutex, because StopReadThread can also run from Stop on another thread.
  std::lock_guard<std::mutex> lock(readerMutex);
  readThread = std::move(reader);
  // Success is reported once the server has named its blocks.
}

void CPipeManageThread::onDisconnect() {
  // ReqClose goes out before the pipes are shut down. Its result is not checked, so the connection
  // is closed even when the write fails.
  WriteRequest(ReqClose);
  CloseConnection();
}

void CPipeManageThread::onGetFileMapNameComplete(const FileMapNames* names) {
  intptr_t result = 0;
  try {
    ThrowIfZero(names, "CPipeManageThread::onGetFileMapNameComplete", 340);
    // Each entry is cleared before it is mapped again, so a failed or unnamed block is left with a
    // null view and size 0.
    for (int i = 0; i < 3; ++i) {
      MapEntry& entry = entries[i];
      entry.view = nullptr;
      entry.size = 0;
      entry.memory.reset();
      std::string name;
      if (!UsableMapName(names->entries[i], &name))
        ThrowQVUException("CPipeManageThread::onGetFileMapNameComplete", 340, 0);
      if (name.empty()) continue;
      std::string error;
      entry.memory =
          platform::SharedMemory::Open(name, static_cast<size_t>(names->entries[i].size), kEntryAccess[i], &error);
      if (!entry.memory) {
        DebugLog("CPipeManageThread::onGetFileMapNameComplete", 340, "%s: %s\r\n", name.c_str(), error.c_str());
        ThrowQVUException("CPipeManageThread::onGetFileMapNameComplete", 340, 0);
      }
      entry.size = entry.memory->size();
      entry.view = entry.memory->data();
    }
  } catch (CQVUException* e) {
    LogException(e);
    result = -1;
  }
  // The connect is reported only while one is pending. linked lets a later reader end count as
  // server loss, and it is set only when every block has mapped.
  if (connectPending) {
    linked = result == 0;
    ReportConnect(result);
  }
}

void CPipeManageThread::onGetMovieInfo(const MovieInfo* request) {
  if (request) WriteRequest(ReqGetMovieInfo, request, sizeof *request);
}

void CPipeManageThread::onGetMovieInfoComplete(const MovieInfo* info) {
  // The record is a copy, because the message's block is freed after this handler. A null info or
  // a failed copy reaches the callback as NULL.
  Report(PIPE_EV_MOVIE_INFO, [info]() -> void* { return info ? new (std::nothrow) MovieInfo(*info) : nullptr; });
}

void CPipeManageThread::onOpenFiles(const FileOpenRequest* request) {
  if (request) WriteRequest(ReqOpenFiles, request, sizeof *request);
}

void CPipeManageThread::onOpenFilesComplete(const FileOpenReply* reply) {
  Report(PIPE_EV_FILES_OPENED, [this, reply]() -> void* {
    auto* data = new (std::nothrow) FilesOpenedData;
    if (!data) return nullptr;
    // A missing reply still gives a record, with a zeroed reply field.
    if (reply)
      std::memcpy(data->reply, reply, sizeof data->reply);
    else
      std::memset(data->reply, 0, sizeof data->reply);
    data->bodyView = GetMapView(0);
    return data;
  });
}

void CPipeManageThread::onSeek(WPARAM position) {
  const Rational64 fraction{static_cast<int64_t>(position & 0xFFFF), static_cast<int64_t>((position >> 16) & 0xFFFF)};
  WriteRequest(ReqSeek, &fraction, sizeof fraction);
}

void CPipeManageThread::onSeekComplete(const SeekReply* reply) {
  Report(PIPE_EV_SEEK_COMPLETE, [this, reply]() -> void* {
    // A null reply gives frames 0 and 0; the record is NULL only when the allocation fails.
    auto* data =
        new (std::nothrow) SeekCompleteData{reply ? reply->frames[0] : 0, reply ? reply->frames[1] : 0, GetMapView(0)};
    return data;
  });
}

void CPipeManageThread::onExportStart(const ExportStartParams* params) {
  if (params) WriteRequest(ReqExportStart, params, sizeof *params);
}

void CPipeManageThread::onExportStartComplete(int32_t started) {
  Report(PIPE_EV_EXPORT_STARTED, [this, started]() -> void* {
    return new (std::nothrow) ExportFrameData{GetMapView(0), GetMapView(1), 0, started};
  });
}

void CPipeManageThread::onAudioSync() { WriteRequest(ReqAudioSync); }

void CPipeManageThread::onAudioSyncComplete(const AudioSyncResult* result) {
  Report(PIPE_EV_AUDIO_SYNC,
         [result]() -> void* { return result ? new (std::nothrow) AudioSyncResult(*result) : nullptr; });
}

void CPipeManageThread::onSetStartOffsets(const AudioSyncResult* offsets) {
  if (offsets) WriteRequest(ReqSetStartOffsets, offsets, sizeof *offsets);
}

void CPipeManageThread::onExportFrame() { WriteRequest(ReqExportFrame); }

void CPipeManageThread::onExportFrameComplete(int32_t ok, int32_t percent) {
  Report(PIPE_EV_EXPORT_FRAME, [this, ok, percent]() -> void* {
    return new (std::nothrow) ExportFrameData{GetMapView(0), GetMapView(1), percent, ok};
  });
}

void CPipeManageThread::onExportEnd(bool discard) {
  const ExportEndParams params{discard ? 1 : 0};
  WriteRequest(ReqExportEnd, &params, sizeof params);
}
void CPipeManageThread::onPlayStart() { WriteRequest(ReqPlayStart); }
void CPipeManageThread::onPlayStop() { WriteRequest(ReqPlayStop); }
void CPipeManageThread::onPlayNextFrame() { WriteRequest(ReqPlayNextFrame); }

void CPipeManageThread::onPlayNextFrameComplete() {
  Report(PIPE_EV_PLAY_FRAME, []() -> void* { return nullptr; });
}

void CPipeManageThread::onThumbnailStored() {
  Report(PIPE_EV_THUMBNAIL_STORED, []() -> void* { return nullptr; });
}

void CPipeManageThread::onReaderEnded(WPARAM endedGeneration) {
  // A reader of an earlier connection that ends late is ignored: for example, generation 3 ending
  // after onConnect has made it 4.
  if (endedGeneration != generation) return;
  // The server went away before it named its blocks: the connect has failed.
  if (connectPending) {
    ReportConnect(-1);
  } else if (linked) {
    linked = false;
    Report(PIPE_EV_SERVER_LOST, []() -> void* { return nullptr; });
  }
}
