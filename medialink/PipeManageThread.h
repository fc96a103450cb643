// "PipeManage": the media link's side of the pipe pair. The public request
// methods may be called from any thread; they only post a WM_PIPE_* message.
// This thread is the only writer of the request pipe and the only caller of the
// owner's callback; it maps the shared blocks the server names after connecting
// (entry 0 BodyFileMap read-only, entry 1 EncoderFileMap writable).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "kit/PipeClient.h"
#include "kit/ThreadBase.h"
#include "medialink/PipeEvents.h"
#include "medialink/PipeMessages.h"
#include "platform/os/SharedMemory.h"
#include "platform/os/ThreadChecker.h"
#include "protocol/Protocol.h"

class CPipeReadThread;

class CPipeManageThread : public CThreadBase {
 public:
  CPipeManageThread();
  ~CPipeManageThread() override;

  // Ends the thread. On its way out it shuts the pipes down, so the PipeRead
  // thread ends even when the server hangs, and closes them. A request write
  // that a server no longer reading keeps waiting is failed after
  // kStopGraceMs. FALSE when the thread was not running.
  BOOL Stop() override;

  void GetCallback(PipeEventCallback* fn, void** user);
  // Replaces both at once. When it returns, the previous callback is not
  // running and will not be called again.
  void SetCallback(PipeEventCallback fn, void* user);

  // Each returns whether the request could be posted.
  BOOL Connect(DWORD id);
  // FALSE for a path that does not fit 260 units with its terminator.
  BOOL GetMovieInfo(const char16_t* path, int32_t tag);
  BOOL OpenFiles(const void* entries);  // two FileOpenEntry, 1072 bytes
  BOOL Seek(uint16_t num, uint16_t den);
  BOOL ExportStart(const ExportStartParams* params);
  BOOL ExportFrame();
  // Ends the export: the movie is finished with the pictures it has, or with
  // discard dropped, leaving what was under the output's name as it was.
  BOOL ExportEnd(bool discard = false);
  BOOL AudioSync();
  BOOL SetStartOffsets(const AudioSyncResult* offsets);
  BOOL Disconnect();
  BOOL PlayStart();
  BOOL PlayStop();
  BOOL PlayPause();
  BOOL PlayNextFrame();

  // The mapped address of block entry index (0, 1 or 2); NULL when not mapped.
  void* GetMapView(int index);
  // The size of that mapping in bytes; 0 when not mapped.
  size_t GetMapSize(int index);
  // Stops and deletes the read thread, if any (it must not be blocked in a read
  // of live pipes: the thread's own use shuts them down first).
  void StopReadThread();

  // Connection attempts and their pause (defaults 100 x 100 ms).
  void SetConnectRetry(int tries, int pauseMs);

  // How long Stop lets the thread finish its writes before it shuts the pipes down.
  static constexpr int kStopGraceMs = 1000;

 protected:
  DWORD threadProc(uintptr_t param) override;

 private:
  struct MapEntry {
    std::unique_ptr<platform::SharedMemory> memory;
    std::atomic<void*> view{nullptr};
    std::atomic<size_t> size{0};
  };

  BOOL PostRequest(UINT message, WPARAM wParam = 0);
  template <class T>
  BOOL PostCopy(UINT message, const T* record);
  BOOL WriteRequest(int32_t type, const void* payload = nullptr, size_t bytes = 0);
  // Calls the owner's callback with the record make() allocates; neither
  // happens when no callback is installed.
  template <class Make>
  void Report(unsigned type, Make make);
  void ReportConnect(intptr_t result);
  void CloseConnection();
  // Closes the pipe ends (PipeManage thread only); see endsMutex.
  void CloseEnds();
  void Dispatch(UINT message, WPARAM wParam);

  void onConnect(DWORD id);
  void onDisconnect();
  void onGetFileMapNameComplete(const FileMapNames* names);
  void onGetMovieInfo(const MovieInfo* request);
  void onGetMovieInfoComplete(const MovieInfo* info);
  void onOpenFiles(const FileOpenRequest* request);
  void onOpenFilesComplete(const FileOpenReply* reply);
  void onSeek(WPARAM position);
  void onSeekComplete(const SeekReply* reply);
  void onExportStart(const ExportStartParams* params);
  void onExportStartComplete(int32_t started);
  void onAudioSync();
  void onAudioSyncComplete(const AudioSyncResult* result);
  void onSetStartOffsets(const AudioSyncResult* offsets);
  void onExportFrame();
  void onExportFrameComplete(int32_t ok, int32_t percent);
  void onExportEnd(bool discard);
  void onPlayStart();
  void onPlayStop();
  void onPlayNextFrame();
  void onPlayNextFrameComplete();
  void onThumbnailStored();
  void onReaderEnded(WPARAM generation);

  std::mutex callbackMutex;
  std::condition_variable callbackIdle;  // the callback in progress has returned
  std::thread::id callbackThread;        // the thread in the callback; none when idle
  PipeEventCallback callback = nullptr;
  void* user = nullptr;
  platform::ThreadChecker loop_{"PipeManage thread"};
  std::unique_ptr<CPipeClient> client;
  // Held while the PipeManage thread opens or closes the pipe ends, so the
  // shutdown of a stop that waited too long never reaches a closed (and
  // perhaps reused) descriptor.
  std::mutex endsMutex;
  std::mutex readerMutex;  // guards readThread
  std::unique_ptr<CPipeReadThread> readThread;
  MapEntry entries[3];
  bool connectPending = false;  // a PIPE_EV_CONNECT is still owed for the last Connect
  bool linked = false;          // connected and mapped; not closed on purpose since
  WPARAM generation = 0;        // counts connections, so a former reader's end is told apart
};
