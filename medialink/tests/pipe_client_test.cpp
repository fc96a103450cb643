/*
 * Drives CPipeManageThread against an in-process FakeServer and checks each observable contract
 * through an EventRecorder that the pipe's callback feeds. Every test starts the pipe thread in
 * SetUp, and most use Connect to bring up a server under this process's id, consuming the one
 * connect event so later checks see only their own events. Requests are checked on the server's
 * log as a type plus a payload zero-padded to kPipePayloadSize, and replies are checked as events
 * reaching the recorder. Shutdown cases time Stop against servers that hang, die or stop reading.
 */
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "medialink/PipeManageThread.h"
#include "medialink/tests/support/EventRecorder.h"
#include "medialink/tests/support/FakeServer.h"
#include "tests/TestEnv.h"

namespace {

using mltest::EventRecorder;
using mltest::FakeServer;
using mltest::FakeServerOptions;
using Clock = std::chrono::steady_clock;

// Copies the object's raw bytes, sizeof value of them, so a record compares byte for byte with
// what the pipe logged or reported.
template <class T>
std::vector<uint8_t> Bytes(const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  return std::vector<uint8_t>(p, p + sizeof value);
}

// Bytes shorter than T fill only its front; the rest stays value-initialized, and extra bytes
// beyond sizeof T are ignored.
template <class T>
T FromBytes(const std::vector<uint8_t>& bytes) {
  T value{};
  std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
  return value;
}

class PipeClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The retry setting is restored to these values after any case that changes it, so each test
    // connects under the same one.
    pipe.SetConnectRetry(50, 20);
    pipe.SetCallback(&EventRecorder::Callback, &events);
    ASSERT_TRUE(pipe.Start());
  }
  void TearDown() override { pipe.Stop(); }

  // Starts the fake server and connects; the single PIPE_EV_CONNECT is consumed.
  void Connect(FakeServerOptions options = {}) {
    server = std::make_unique<FakeServer>(id, options);
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    // What an earlier connection reported (a server that went away) is not this one's.
    events.Clear();
    ASSERT_TRUE(pipe.Connect(id));
    ASSERT_TRUE(events.WaitCount(1));
    auto e = events.Events();
    ASSERT_EQ(e[0].type, PIPE_EV_CONNECT);
    ASSERT_EQ(e[0].value, 0);
    events.Clear();
  }

  qvtest::ScopedRuntimeDir runtime;
  // Server and pipe share this id, which is how the pipe finds the fake server started in this
  // same process.
  const DWORD id = static_cast<DWORD>(::getpid());
  EventRecorder events;
  std::unique_ptr<FakeServer> server;
  // Declared last, so it is destroyed first, before the server and before the recorder its
  // callback writes into.
  CPipeManageThread pipe;
};

// Every outcome of a Connect gives exactly one PIPE_EV_CONNECT.
TEST_F(PipeClientTest, ConnectOutcomes) {
  struct Case {
    const char* name;
    bool startServer;
    FakeServerOptions options;
    std::function<void(FakeServer&)> arrange;
    intptr_t expected;
  };
  FakeServerOptions missing;
  missing.nameMissingBlock = true;
  FakeServerOptions noBody;
  noBody.createBody = false;
  const Case cases[] = {
      {"no server", false, {}, nullptr, -1},
      {"good", true, {}, nullptr, 0},
      {"a named block that does not exist", true, missing, nullptr, -1},
      {"the body block missing", true, noBody, nullptr, -1},
      {"server gone before naming its blocks",
       true,
       {},
       [](FakeServer& s) {
         // The server drops itself while handling the first ReqGetFileMapName, so the connect has
         // to fail after the pipe was reached.
         s.SetHandler(ReqGetFileMapName, [&s](const PipeMessage&, PipeMessage*) {
           s.Drop();
           return false;
         });
       },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.Clear();
    // Each case owns its server, destroyed at the end of the iteration after Disconnect, so no
    // case's server outlives it.
    std::unique_ptr<FakeServer> s;
    if (c.startServer) {
      s = std::make_unique<FakeServer>(id, c.options);
      if (c.arrange) c.arrange(*s);
      std::string error;
      ASSERT_TRUE(s->Start(&error)) << error;
    } else {
      // With no server the connect can only fail; fewer retries make that failure come sooner, and
      // the default comes back below.
      pipe.SetConnectRetry(3, 10);
    }
    ASSERT_TRUE(pipe.Connect(id));
    ASSERT_TRUE(events.WaitCount(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // nothing more may follow
    auto e = events.Events();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].type, PIPE_EV_CONNECT);
    EXPECT_EQ(e[0].value, c.expected);
    if (c.expected == 0) {
      ASSERT_NE(pipe.GetMapView(0), nullptr);
      ASSERT_NE(pipe.GetMapView(1), nullptr);
      // A good connect maps exactly two blocks: view 0 is the body and view 1 the encoder block.
      EXPECT_EQ(pipe.GetMapView(2), nullptr);
      // The body block's size must match what the fake server makes for default options.
      EXPECT_EQ(pipe.GetMapSize(0), FakeServer::BodySizeFor({}));
      // The encoder block is writable and shared with the server.
      static_cast<uint8_t*>(pipe.GetMapView(1))[0] = 0x5A;
    }
    pipe.SetConnectRetry(50, 20);
    pipe.Disconnect();
  }
}

// Each request method puts its type and payload on the wire, and nothing else.
TEST_F(PipeClientTest, RequestTable) {
  Connect();
  FileOpenRequest open{};
  // 28 bytes are the 13 UTF-16 units of the path plus its zero terminator; the rest of the field
  // stays zero.
  std::memcpy(open.files[0].path, u"/movies/a.mp4", 28);
  open.files[0].startOffset = {1001, 30000};
  open.files[1].startOffset = {-5, 90000};
  AudioSyncResult offsets{{{12, 30}, {0, 1}}};
  ExportStartParams exportParams{};
  // 22 bytes are the 10 units of the path plus the terminator.
  std::memcpy(exportParams.outputPath, u"/out/x.mp4", 22);
  exportParams.width = 3840;
  exportParams.height = 1920;
  exportParams.soundSource = 1;
  exportParams.start = {1, 4};
  exportParams.end = {3, 4};
  // GetMovieInfo is expected to send a whole MovieInfo record carrying only the tag and path it
  // was given, every other field zero.
  MovieInfo infoRequest{};
  infoRequest.tag = 7;
  std::memcpy(infoRequest.path, u"/movies/b.mp4", 28);

  struct Case {
    const char* name;
    std::function<BOOL()> call;
    int32_t type;
    std::vector<uint8_t> payload;
  };
  const Case cases[] = {
      {"GetMovieInfo", [&] { return pipe.GetMovieInfo(u"/movies/b.mp4", 7); }, ReqGetMovieInfo, Bytes(infoRequest)},
      {"OpenFiles", [&] { return pipe.OpenFiles(&open); }, ReqOpenFiles, Bytes(open)},
      {"Seek 3/7", [&] { return pipe.Seek(3, 7); }, ReqSeek, Bytes(Rational64{3, 7})},
      {"Seek 65535/65535", [&] { return pipe.Seek(65535, 65535); }, ReqSeek, Bytes(Rational64{65535, 65535})},
      {"SetStartOffsets", [&] { return pipe.SetStartOffsets(&offsets); }, ReqSetStartOffsets, Bytes(offsets)},
      {"ExportStart", [&] { return pipe.ExportStart(&exportParams); }, ReqExportStart, Bytes(exportParams)},
      {"AudioSync", [&] { return pipe.AudioSync(); }, ReqAudioSync, {}},
      {"ExportFrame", [&] { return pipe.ExportFrame(); }, ReqExportFrame, {}},
      {"ExportEnd", [&] { return pipe.ExportEnd(); }, ReqExportEnd, {}},
      {"ExportEnd discard", [&] { return pipe.ExportEnd(true); }, ReqExportEnd, Bytes(ExportEndParams{1})},
      {"PlayStart", [&] { return pipe.PlayStart(); }, ReqPlayStart, {}},
      {"PlayNextFrame", [&] { return pipe.PlayNextFrame(); }, ReqPlayNextFrame, {}},
      {"PlayPause", [&] { return pipe.PlayPause(); }, ReqPlayNextFrame, {}},
      {"PlayStop", [&] { return pipe.PlayStop(); }, ReqPlayStop, {}},
      {"Disconnect", [&] { return pipe.Disconnect(); }, ReqClose, {}},
  };
  // Every case adds exactly one logged request, so waiting for seen requests waits for this case's
  // own and the last one logged is it.
  size_t seen = 1;  // ReqGetFileMapName
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.call());
    ASSERT_TRUE(server->WaitRequests(++seen));
    const mltest::LoggedRequest r = server->Requests().back();
    EXPECT_EQ(r.type, c.type);
    // A request never carries the reply flag.
    EXPECT_EQ(r.replyFlag, 0);
    std::vector<uint8_t> expected = c.payload;
    // Padding the expectation to the full payload size means any stray byte after the record fails
    // the case, as would a missing one.
    expected.resize(kPipePayloadSize, 0);
    EXPECT_EQ(r.payload, expected);
  }
  EXPECT_EQ(server->RequestTypes().front(), ReqGetFileMapName);
}

TEST_F(PipeClientTest, RequestsThatCannotBeMadeAreRefused) {
  // A path of 260 units is refused before anything is posted, as are a null path and a null file
  // list.
  std::u16string tooLong(260, u'a');
  EXPECT_FALSE(pipe.GetMovieInfo(tooLong.c_str(), 0));
  EXPECT_FALSE(pipe.GetMovieInfo(nullptr, 0));
  EXPECT_FALSE(pipe.OpenFiles(nullptr));
  // With the thread stopped every request below must fail; TearDown stops it again.
  pipe.Stop();
  // Posting to an ended thread fails and frees the copy (the sanitizer build checks the freeing).
  AudioSyncResult offsets{};
  EXPECT_FALSE(pipe.SetStartOffsets(&offsets));
  EXPECT_FALSE(pipe.GetMovieInfo(u"/a.mp4", 1));
  EXPECT_FALSE(pipe.Seek(1, 2));
}

// Each reply reaches the owner as its event with its record; the others never do.
TEST_F(PipeClientTest, ReplyTable) {
  Connect();
  MovieInfo info{};
  info.tag = 3;
  info.width = 3840;
  info.height = 1920;
  info.sampleRate = 48000;
  FileOpenReply opened{};
  opened.file0 = {512, 256, 300, 30, 30, 1};
  // Frame numbers 150 and 0 are expected back as frame0 and frame1 of the seek event.
  SeekReply seek{{150, 0}};
  AudioSyncResult sync{{{0, 1}, {4004, 30000}}};
  // Views are taken now so each event's bodyView and encoderView can be compared with the mapped
  // blocks themselves.
  void* body = pipe.GetMapView(0);
  void* encoder = pipe.GetMapView(1);

  struct Case {
    const char* name;
    int32_t type;
    std::vector<uint8_t> payload;
    int expectedEvent;  // -1: none
    std::function<void(const mltest::RecordedEvent&)> check;
  };
  const Case cases[] = {
      {"movie info", ReqGetMovieInfo, Bytes(info), PIPE_EV_MOVIE_INFO,
       [&](const mltest::RecordedEvent& e) { EXPECT_EQ(e.bytes, Bytes(info)); }},
      {"files opened", ReqOpenFiles, Bytes(opened), PIPE_EV_FILES_OPENED,
       [&](const mltest::RecordedEvent& e) {
         auto d = FromBytes<FilesOpenedData>(e.bytes);
         EXPECT_EQ(std::memcmp(d.reply, &opened, sizeof opened), 0);
         EXPECT_EQ(d.bodyView, body);
       }},
      {"seek", ReqSeek, Bytes(seek), PIPE_EV_SEEK_COMPLETE,
       [&](const mltest::RecordedEvent& e) {
         auto d = FromBytes<SeekCompleteData>(e.bytes);
         EXPECT_EQ(d.frame0, 150);
         EXPECT_EQ(d.frame1, 0);
         EXPECT_EQ(d.bodyView, body);
       }},
      {"export started", ReqExportStart, Bytes(ExportStartReply{1}), PIPE_EV_EXPORT_STARTED,
       [&](const mltest::RecordedEvent& e) {
         auto d = FromBytes<ExportFrameData>(e.bytes);
         EXPECT_EQ(d.bodyView, body);
         EXPECT_EQ(d.encoderView, encoder);
         EXPECT_EQ(d.percent, 0);
         EXPECT_EQ(d.ok, 1);
       }},
      {"export not started", ReqExportStart, Bytes(ExportStartReply{0}), PIPE_EV_EXPORT_STARTED,
       [&](const mltest::RecordedEvent& e) { EXPECT_EQ(FromBytes<ExportFrameData>(e.bytes).ok, 0); }},
      {"audio sync", ReqAudioSync, Bytes(sync), PIPE_EV_AUDIO_SYNC,
       [&](const mltest::RecordedEvent& e) { EXPECT_EQ(e.bytes, Bytes(sync)); }},
      {"export step", ReqExportFrame, Bytes(ExportStepResult{1, 42}), PIPE_EV_EXPORT_FRAME,
       [&](const mltest::RecordedEvent& e) {
         auto d = FromBytes<ExportFrameData>(e.bytes);
         EXPECT_EQ(d.percent, 42);
         EXPECT_EQ(d.ok, 1);
         EXPECT_EQ(d.encoderView, encoder);
       }},
      {"failed export step", ReqExportFrame, Bytes(ExportStepResult{0, 0}), PIPE_EV_EXPORT_FRAME,
       [&](const mltest::RecordedEvent& e) { EXPECT_EQ(FromBytes<ExportFrameData>(e.bytes).ok, 0); }},
      {"play frame",
       ReqPlayNextFrame,
       {},
       PIPE_EV_PLAY_FRAME,
       [&](const mltest::RecordedEvent& e) { EXPECT_EQ(e.value, 0); }},
      {"thumbnail stored",
       RepThumbnailStored,
       {},
       PIPE_EV_THUMBNAIL_STORED,
       [&](const mltest::RecordedEvent& e) { EXPECT_EQ(e.value, 0); }},
      {"film strip opened", RepFilmStripOpened, {}, -1, nullptr},
      {"set start offsets", ReqSetStartOffsets, {}, -1, nullptr},
      {"play start", ReqPlayStart, {}, -1, nullptr},
      {"unknown type", 42, {}, -1, nullptr},
      {"negative type", -3, {}, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.Clear();
    // Empty payloads send a reply of header only.
    ASSERT_TRUE(server->SendReply(c.type, c.payload.data(), c.payload.size()));
    // A marker behind it shows the reply was consumed.
    ASSERT_TRUE(server->SendReply(RepThumbnailStored));
    // Two events when the reply raises one (its own, then the marker's), one when only the marker
    // should appear.
    const size_t expectedCount = c.expectedEvent >= 0 ? 2 : 1;
    ASSERT_TRUE(events.WaitCount(expectedCount));
    auto e = events.Events();
    // An exact count also fails a reply that should stay silent yet raised an event.
    ASSERT_EQ(e.size(), expectedCount);
    if (c.expectedEvent >= 0) {
      EXPECT_EQ(e[0].type, static_cast<unsigned>(c.expectedEvent));
      c.check(e[0]);
    }
    EXPECT_EQ(e.back().type, PIPE_EV_THUMBNAIL_STORED);
  }
}

// Stopping never hangs, whether the server hangs, has died or was told to close.
TEST_F(PipeClientTest, ShutdownIsBounded) {
  struct Case {
    const char* name;
    std::function<void(FakeServer&)> server;
    bool disconnectFirst;
  };
  // A server stuck in one request reads no more: the requests behind it fill
  // the pipe until the writer blocks. The server comes unstuck 8 s after the
  // first of them at the latest.
  std::atomic<bool> unstick{false};
  auto stuck = [this, &unstick](FakeServer& s) {
    // The deadline is fixed when the case is arranged, so the handler releases by then at the
    // latest even if unstick is never set.
    const auto until = Clock::now() + std::chrono::seconds(8);
    s.SetHandler(ReqSeek, [&unstick, until](const PipeMessage&, PipeMessage*) {
      while (!unstick && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return false;
    });
    // Posting far more seeks than the server will read while stuck fills the pipe so the writer
    // side blocks; results are not checked.
    for (int i = 0; i < 2000; ++i) pipe.Seek(1, 2);
    // Two requests are ReqGetFileMapName and the first seek, which is now held inside the handler.
    ASSERT_TRUE(s.WaitRequests(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  };
  const Case cases[] = {
      {"server hangs, disconnect then stop", [](FakeServer& s) { s.Hang(true); }, true},
      {"server hangs, stop only", [](FakeServer& s) { s.Hang(true); }, false},
      {"server died", [](FakeServer& s) { s.Drop(); }, true},
      {"server answers", [](FakeServer&) {}, true},
      {"server stops reading, disconnect then stop", stuck, true},
      {"server stops reading, stop only", stuck, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with the handler stuck; a case left unstuck by the previous one would not
    // block.
    unstick = false;
    Connect();
    c.server(*server);
    const auto start = Clock::now();
    if (c.disconnectFirst) pipe.Disconnect();
    EXPECT_TRUE(pipe.Stop());
    // The 3 s bound is well under the handler's 8 s deadline, so a Stop that waited for the stuck
    // server to move on would fail here.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    // Set only after timing Stop, so the server can finish and WaitEnded does not wait out the
    // deadline.
    unstick = true;
    EXPECT_TRUE(server->WaitEnded());
    server.reset();
    // Restarts the pipe thread for the next case; the last one is stopped by TearDown.
    ASSERT_TRUE(pipe.Start());
  }
}

// A server that drops an established connection is reported once; a
// connection the client closes itself is not.
TEST_F(PipeClientTest, AServerThatGoesAwayIsReportedOnce) {
  Connect();
  // Dropping an established connection must produce exactly one PIPE_EV_SERVER_LOST and nothing
  // after it within 150 ms.
  server->Drop();
  ASSERT_TRUE(events.WaitCount(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // nothing more may follow
  auto e = events.Events();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].type, PIPE_EV_SERVER_LOST);
  // The old server goes before Connect creates the next one, so two fake servers under the same id
  // never exist at once.
  server.reset();

  events.Clear();
  Connect();
  // A close the client asks for ends the server but must raise no event at all.
  pipe.Disconnect();
  EXPECT_TRUE(server->WaitEnded());
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(events.Events().empty()) << "a close of our own is no loss";
}

TEST_F(PipeClientTest, SetCallbackSwapsTheOwnerAtOnce) {
  Connect();
  EventRecorder other;
  PipeEventCallback fn = nullptr;
  void* user = nullptr;
  // GetCallback reports the pair SetUp installed.
  pipe.GetCallback(&fn, &user);
  EXPECT_EQ(fn, &EventRecorder::Callback);
  EXPECT_EQ(user, &events);
  // After the swap the very next reply goes to the new recorder; the old one must see none.
  pipe.SetCallback(&EventRecorder::Callback, &other);
  ASSERT_TRUE(server->SendReply(RepThumbnailStored));
  ASSERT_TRUE(other.WaitCount(1));
  EXPECT_EQ(events.Events().size(), 0u);
}

}  // namespace
