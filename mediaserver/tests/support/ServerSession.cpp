/*
 * Drives a real QVFrmServer process from a test: Start spawns it with the test's process id as its
 * argument and connects to the pipe named from kPipeBaseName and that same id. Requests go out as
 * whole zeroed PipeMessage blocks; Receive waits for the next reply while skipping two kinds of
 * unrequested notice, and Call also checks that the reply answers the request. The picture body is
 * read through a shared memory mapping found by ReqGetFileMapName and kept until Close or
 * destruction. RunAndCapture separately runs a program and collects its standard output.
 */
#include "mediaserver/tests/support/ServerSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/os/Text.h"
#include "protocol/BodyFileMap.h"
#include "protocol/PipeNames.h"
#include "tests/TestEnv.h"

extern char** environ;

namespace mstest {

bool TestPipeClient::WaitReadable(int timeoutMs) const {
  // poll also returns 1 when the peer has hung up, so true means a read will not block, not that a
  // message is waiting.
  if (!ends[0].fd.valid()) return false;
  pollfd p{ends[0].fd.get(), POLLIN, 0};
  int n = ::poll(&p, 1, timeoutMs);
  return n == 1;
}

bool TestPipeClient::SendPartial(size_t bytes) {
  std::vector<char> zeros(bytes, 0);
  // MSG_NOSIGNAL turns a write to a closed server into a failed send instead of SIGPIPE; true only
  // when every byte went in one call.
  return ::send(ends[1].fd.get(), zeros.data(), zeros.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes);
}

std::string ServerPath() { return qvtest::BinDir() + "/QVFrmServer"; }

ServerSession::~ServerSession() {
  // The order matters: unmap the body, close the pipe so the server sees its client leave, give it
  // 10 s to exit, then kill and reap it.
  body_.reset();
  client_.Close();
  if (process_ && !process_->Wait(10000)) {
    process_->Kill(SIGKILL);
    process_->Wait(-1);
  }
}

bool ServerSession::Start(std::string* error) {
  process_ = platform::Process::Spawn(ServerPath(), {std::to_string(::getpid())}, error);
  if (!process_) return false;
  // The server has only just been spawned and may not have its pipe yet, so connecting is retried
  // as set here instead of failing at once.
  client_.SetConnectRetry(100, 20);
  if (!client_.Connect(kPipeBaseName, static_cast<DWORD>(::getpid()))) {
    if (error) *error = "cannot connect to the server";
    return false;
  }
  return true;
}

bool ServerSession::SendRaw(const PipeMessage& block) { return client_.Write(&block) != FALSE; }

bool ServerSession::Send(int32_t type, const void* payload, size_t size) {
  PipeMessage block;
  // Zeroing the whole block leaves every unused payload byte 0; a null payload or size 0 sends the
  // bare request.
  std::memset(&block, 0, sizeof(block));
  InitRequest(block, type);
  if (payload && size) std::memcpy(block.payload, payload, size);
  return SendRaw(block);
}

bool ServerSession::Receive(PipeMessage* reply, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is recomputed each round, so skipped notices do not extend the deadline; a
    // failed read ends the wait.
    if (left.count() < 0 || !client_.WaitReadable(static_cast<int>(left.count()))) return false;
    if (!client_.Read(reply)) return false;
    if (reply->type == RepFilmStripOpened || reply->type == RepThumbnailStored) continue;
    return true;
  }
}

bool ServerSession::Call(int32_t type, const void* payload, size_t size, PipeMessage* reply) {
  if (!Send(type, payload, size)) return false;
  if (!Receive(reply)) return false;
  // A reply of another type, or with replyFlag other than 1, counts as failure even though one was
  // read.
  return reply->type == type && reply->replyFlag == 1;
}

bool SetPathField(char16_t (&field)[kPathUnits], const std::string& path) {
  std::u16string wide = platform::Utf8ToUtf16(path);
  // >= keeps at least one zero unit after the text: with kPathUnits of N, a path of N-1 UTF-16
  // units fits and one of N does not; an empty path leaves the field all zeros.
  if (wide.size() >= kPathUnits) return false;
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, wide.data(), wide.size() * sizeof(char16_t));
  return true;
}

bool ServerSession::Probe(const std::string& path, int32_t tag, MovieInfo* info) {
  MovieInfo request;
  std::memset(&request, 0, sizeof(request));
  request.tag = tag;
  if (!SetPathField(request.path, path)) return false;
  PipeMessage reply;
  if (!Call(ReqGetMovieInfo, &request, sizeof(request), &reply)) return false;
  *info = ReadPayload<MovieInfo>(reply);
  return true;
}

bool ServerSession::OpenFiles(const std::string& path0, const std::string& path1, FileOpenReply* out, int64_t offset0,
                              int64_t offset1) {
  FileOpenRequest request;
  std::memset(&request, 0, sizeof(request));
  if (!SetPathField(request.files[0].path, path0)) return false;
  if (!SetPathField(request.files[1].path, path1)) return false;
  request.files[0].startOffset = {offset0, 1};
  request.files[1].startOffset = {offset1, 1};
  PipeMessage reply;
  if (!Call(ReqOpenFiles, &request, sizeof(request), &reply)) return false;
  *out = ReadPayload<FileOpenReply>(reply);
  return true;
}

bool ServerSession::Seek(int64_t num, int64_t den, SeekReply* out) {
  Rational64 position{num, den};
  PipeMessage reply;
  if (!Call(ReqSeek, &position, sizeof(position), &reply)) return false;
  if (out) *out = ReadPayload<SeekReply>(reply);
  return true;
}

bool ServerSession::FileMaps(FileMapNames* names) {
  PipeMessage reply;
  if (!Call(ReqGetFileMapName, nullptr, 0, &reply)) return false;
  *names = ReadPayload<FileMapNames>(reply);
  return true;
}

const uint8_t* ServerSession::BodyView() {
  // Maps the entry 0 body once, read-only, and reuses it; a failed lookup or mapping leaves body_
  // empty, so a later call tries again.
  if (!body_) {
    FileMapNames names;
    if (!FileMaps(&names)) return nullptr;
    body_ =
        platform::SharedMemory::Open(names.entries[0].name, kBodyFileMapSize, platform::SharedMemory::Access::ReadOnly);
    if (!body_) return nullptr;
  }
  return static_cast<const uint8_t*>(body_->data());
}

std::unique_ptr<platform::SharedMemory> ServerSession::MapEncoderBlock() {
  FileMapNames names;
  // Each call makes a new read-write mapping that the caller owns; an entry 1 with an empty name
  // gives nullptr.
  if (!FileMaps(&names) || names.entries[1].name[0] == 0) return nullptr;
  return platform::SharedMemory::Open(names.entries[1].name, names.entries[1].size,
                                      platform::SharedMemory::Access::ReadWrite);
}

bool ServerSession::Close() {
  body_.reset();
  if (!Send(ReqClose)) return false;
  PipeMessage reply;
  bool gotZero = Receive(&reply, 10000) && reply.type == ReqClose && reply.replyFlag == 1;
  client_.Close();
  return gotZero;
}

bool ServerSession::WaitServerEnd(int timeoutMs, int* status) { return process_ && process_->Wait(timeoutMs, status); }

std::string RunAndCapture(const std::string& program, const std::vector<std::string>& args, int* exitCode,
                          int timeoutMs) {
  *exitCode = -1;
  int fds[2];
  // O_CLOEXEC keeps both ends out of the child; dup2 onto stdout gives the child a copy without
  // that flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  if (rc != 0) {
    ::close(fds[0]);
    return out;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buf[256];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
    ssize_t n = ::read(fds[0], buf, sizeof(buf));
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  // Not yet exited: a 200 ms grace, then SIGKILL and reap; *exitCode then stays -1, as after a
  // failed spawn or a death by signal.
  if (::waitpid(pid, &status, WNOHANG) != pid) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (::waitpid(pid, &status, WNOHANG) != pid) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return out;
    }
  }
  if (WIFEXITED(status)) *exitCode = WEXITSTATUS(status);
  return out;
}

}  // namespace mstest
