// The upload hand-off: the ticket's bytes and file, the machine identifier and
// the start of the upload program with an argument vector.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/dialogs/UploadTicket.h"
#include "tests/PollUntil.h"
#include "tests/ScopedRuntimeDir.h"

namespace fs = std::filesystem;

namespace {

// Builds the expected ticket bytes one UTF-16 unit at a time, low byte first, with no byte-order
// mark; u'A' (0x0041) becomes 0x41 0x00. A character outside the BMP is already two units in the
// u16string, so its surrogate pair comes out as four bytes.
std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
  }
  return bytes;
}

// Reads in binary mode so the zero bytes of UTF-16 and each CR LF come back unchanged for an exact
// comparison.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Privacy 0, 1 and 2 keep their value and word; any other value, here 5 and -1, is expected to
// fall back to "public" and 0.
TEST(UploadTicket, PrivacyWords) {
  const struct {
    int32_t privacy;
    const char* word;
    int32_t normal;
  } cases[] = {{0, "public", 0}, {1, "private", 1}, {2, "unlisted", 2}, {5, "public", 0}, {-1, "public", 0}};
  for (const auto& c : cases) {
    EXPECT_STREQ(upload::PrivacyWord(c.privacy), c.word) << c.privacy;
    EXPECT_EQ(upload::NormalisePrivacy(c.privacy), c.normal) << c.privacy;
  }
}

// A ticket is four CR LF terminated lines: movie path, title, description, privacy word. Privacy 2
// gives "unlisted"; the out-of-range 7 gives "public".
TEST(UploadTicket, FourLinesOfUtf16LeWithCrLf) {
  EXPECT_EQ(upload::TicketBytes("/m/a b.mp4", "T", "D", 2), Utf16Le(u"/m/a b.mp4\r\nT\r\nD\r\nunlisted\r\n"));
  // No byte-order mark; text beyond ASCII as UTF-16 units, surrogate pairs kept.
  EXPECT_EQ(upload::TicketBytes("/映像/x.mp4", "旅 \xF0\x9F\x8E\xA5", "", 7),
            Utf16Le(u"/映像/x.mp4\r\n旅 \U0001F3A5\r\n\r\npublic\r\n"));
}

// Each line-break character becomes one blank rather than being removed or merged: LF gives one,
// CR LF two ("a  b"), a lone CR one, and U+2028 (bytes E2 80 A8) one. So the privacy word always
// stays on the fourth line.
TEST(UploadTicket, LineBreaksNeverShiftTheLines) {
  const std::string bytes = upload::TicketBytes("/a.mp4", "one\ntwo",
                                                "a\r\nb\rc\xE2\x80\xA8"
                                                "d",
                                                1);
  EXPECT_EQ(bytes, Utf16Le(u"/a.mp4\r\none two\r\na  b c d\r\nprivate\r\n"));
}

// The folder must be a real directory (lstat does not follow a symlink) with mode 0700. Two writes
// of the same bytes must give two different files in it, each a regular file with mode 0600 and
// exactly those bytes.
TEST(UploadTicket, EachTicketIsANewPrivateFile) {
  qvtest::ScopedRuntimeDir runtime;
  std::string folder, error;
  ASSERT_TRUE(upload::TicketFolder(&folder, &error)) << error;
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string bytes = upload::TicketBytes("/a.mp4", "t", "d", 0);
  std::string first, second;
  ASSERT_TRUE(upload::WriteTicket(folder, bytes, &first, &error)) << error;
  ASSERT_TRUE(upload::WriteTicket(folder, bytes, &second, &error)) << error;
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).parent_path(), fs::path(folder));
  for (const std::string& path : {first, second}) {
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    EXPECT_EQ(ReadAll(path), bytes);
  }
  // Writing into a folder that does not exist must return false and leave a message in error.
  EXPECT_FALSE(upload::WriteTicket(folder + "/missing", bytes, &first, &error));
  EXPECT_FALSE(error.empty());
}

// The expected id is the first 8 hex digits of the digest, followed by the serial as 8 uppercase
// hex digits, 16 characters in all; the zero-padded 0000BEEF shows that leading zeros are kept.
TEST(UploadTicket, MachineIdFromASerial) {
  // MD5("1234ABCD") = 3b8cd688...; MD5("0000BEEF") = 30f0fcbc...
  EXPECT_EQ(upload::MachineIdFromSerial(0x1234ABCD), "3b8cd6881234ABCD");
  EXPECT_EQ(upload::MachineIdFromSerial(0x0000BEEF), "30f0fcbc0000BEEF");
  const std::string id = upload::MachineIdFromSerial(upload::MachineSerial());
  EXPECT_EQ(id.size(), 16u);
}

// The serial is read from the first 8 hex digits of the text, in either case, and the rest is
// ignored. Fewer than 8 digits, or a blank among the first 8, gives no value.
TEST(UploadTicket, SerialFromMachineIdText) {
  EXPECT_EQ(upload::SerialFromMachineIdText("3d1219c7c4c5404aaa1f6d2a48adfda4"), 0x3D1219C7u);
  EXPECT_EQ(upload::SerialFromMachineIdText("0000beefXYZ"), 0x0000BEEFu);
  EXPECT_FALSE(upload::SerialFromMachineIdText("3d1219c"));
  EXPECT_FALSE(upload::SerialFromMachineIdText("3d12 9c7c4c5"));
  EXPECT_FALSE(upload::SerialFromMachineIdText(""));
  // On a machine whose /etc/machine-id parses, MachineSerial must agree with it; otherwise this
  // check is skipped.
  std::ifstream machineId("/etc/machine-id");
  std::string text;
  if (machineId && std::getline(machineId, text) && upload::SerialFromMachineIdText(text)) {
    EXPECT_EQ(upload::MachineSerial(), *upload::SerialFromMachineIdText(text));
  }
}

// Each test gets a fresh folder from mkdtemp, kept with a trailing slash because UploaderPath is
// given it as a prefix; TearDown deletes it with everything inside.
class Uploader : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvup-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    folder = std::string(tmpl) + "/";
  }
  void TearDown() override { fs::remove_all(folder); }

  // Installs an executable shell script at UploaderPath that writes each argument on its own line
  // to "<script>.args.tmp", then renames it to "<script>.args", so the .args file only ever
  // appears complete.
  void InstallStandIn() {
    fs::create_directories(folder + "cvytpost");
    const std::string script = upload::UploaderPath(folder);
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
                             "mv \"$0.args.tmp\" \"$0.args\"\n";
    fs::permissions(script, fs::perms::owner_all);
  }

  // Polls for the .args file with a limit of 5000; because the script renames it into place, its
  // existence means it is fully written.
  std::string WaitArgs() {
    const std::string path = upload::UploaderPath(folder) + ".args";
    qvtest::PollUntil([&] { return fs::exists(path); }, 5000);
    return ReadAll(path);
  }

  std::string folder;
};

TEST_F(Uploader, StartedWithTheTicketAndTheIdAsArguments) {
  InstallStandIn();
  std::string error;
  // Blanks and shell characters reach the program as they are: no shell runs.
  const std::string ticket = folder + "a ticket; $(x).tmp";
  ASSERT_TRUE(upload::StartUploader(folder, ticket, "3b8cd6881234ABCD", &error)) << error;
  // The ticket path must arrive as the first argument and the id as the second, each unchanged.
  EXPECT_EQ(WaitArgs(), ticket + "\n3b8cd6881234ABCD\n");
}

// No script is installed, so StartUploader must fail and the message must name the program path,
// which ends in "cvytpost/cvytpost".
TEST_F(Uploader, AMissingProgramIsAnError) {
  std::string error;
  EXPECT_FALSE(upload::StartUploader(folder, "/t.tmp", "id", &error));
  EXPECT_NE(error.find("cvytpost/cvytpost"), std::string::npos) << error;
}

}  // namespace
