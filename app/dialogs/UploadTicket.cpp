/*
 * Builds the upload ticket, writes it to a private file, derives the machine identifier and starts
 * the upload program. StartUploader takes a ticket path, such as the one WriteTicket reports, and
 * an identifier such as MachineIdFromSerial gives. Started processes go into a list guarded by a
 * mutex, and finished ones are pruned at each start.
 */
#include "app/dialogs/UploadTicket.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/Process.h"
#include "platform/os/RuntimeDir.h"
#include "platform/os/Text.h"
#include "platform/os/UniqueFd.h"

namespace upload {
namespace {

bool IsLineBreak(char16_t c) {
  // CR, LF, vertical tab, form feed, NEL and the Unicode line and paragraph separators all count
  // as breaks.
  return c == u'\r' || c == u'\n' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Converts one UTF-8 text and ends it with CR LF; with oneLine each break becomes a space, so the
// title "a\nb" is written as "a b" and the ticket keeps four lines.
void AppendLine(std::u16string& text, const std::string& utf8, bool oneLine) {
  std::u16string line = platform::Utf8ToUtf16(utf8);
  if (oneLine) {
    for (char16_t& c : line) {
      if (IsLineBreak(c)) c = u' ';
    }
  }
  text += line;
  text += u"\r\n";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a character that is not a hexadecimal digit.
  return -1;
}

// Uploaders started and not yet seen ending: kept so their exits are collected.
std::mutex& StartedMutex() {
  // Function-local statics, created on first use.
  static std::mutex m;
  return m;
}
std::vector<std::unique_ptr<platform::Process>>& Started() {
  static std::vector<std::unique_ptr<platform::Process>> list;
  return list;
}

}  // namespace

const char* PrivacyWord(int32_t privacy) {
  switch (privacy) {
    case 1: return "private";
    case 2: return "unlisted";
    // Any value other than 1 or 2 reads as public.
    default: return "public";
  }
}

int32_t NormalisePrivacy(int32_t privacy) { return privacy == 1 || privacy == 2 ? privacy : 0; }

std::string TicketBytes(const std::string& moviePath, const std::string& title, const std::string& description,
                        int32_t privacy) {
  std::u16string text;
  AppendLine(text, moviePath, false);
  AppendLine(text, title, true);
  AppendLine(text, description, true);
  AppendLine(text, PrivacyWord(privacy), false);
  std::string bytes;
  // Two bytes per UTF-16 unit, low byte first and with no byte-order mark; 'A' (0x0041) becomes
  // 0x41, 0x00.
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
  }
  return bytes;
}

bool TicketFolder(std::string* folder, std::string* error) { return platform::GetRuntimeDir(folder, error); }

bool WriteTicket(const std::string& folder, const std::string& bytes, std::string* path, std::string* error) {
  // mkostemps replaces the six X characters; the suffix length 4 passed below is ".tmp".
  std::string name = folder + "/cvytpost-XXXXXX.tmp";
  // A writable copy, because mkostemps rewrites the template in place.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  // mkostemps creates the file exclusively with mode 0600.
  platform::UniqueFd fd(::mkostemps(buffer.data(), 4, O_CLOEXEC));
  if (!fd.valid()) {
    if (error) *error = "cannot create a ticket in " + folder + ": " + std::strerror(errno);
    return false;
  }
  // name now holds the generated file name.
  name.assign(buffer.data());
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried; a short write continues from `done`.
    if (n < 0 && errno == EINTR) continue;
    // A failed or zero-length write removes the file, so no partial ticket is left behind.
    if (n <= 0) {
      if (error) *error = "cannot write the ticket " + name + ": " + std::strerror(errno);
      ::unlink(name.c_str());
      return false;
    }
    done += size_t(n);
  }
  // The descriptor is released and closed here so that a close error is seen; it too removes the
  // file.
  if (::close(fd.release()) != 0) {
    if (error) *error = "cannot write the ticket " + name + ": " + std::strerror(errno);
    ::unlink(name.c_str());
    return false;
  }
  *path = name;
  return true;
}

std::string MachineIdFromSerial(uint32_t serial) {
  char digits[9];
  // Eight upper-case digits: serial 0x1A2B gives "00001A2B".
  std::snprintf(digits, sizeof digits, "%08X", serial);
  unsigned char digest[EVP_MAX_MD_SIZE] = {};
  unsigned int length = 0;
  // Only those eight characters are hashed, not the terminator.
  EVP_Digest(digits, 8, digest, &length, EVP_md5(), nullptr);
  char id[17];
  // Eight lower-case digest digits plus eight upper-case serial digits make 16 characters; the
  // 17th byte holds the terminator.
  std::snprintf(id, sizeof id, "%02x%02x%02x%02x%08X", digest[0], digest[1], digest[2], digest[3], serial);
  return id;
}

std::optional<uint32_t> SerialFromMachineIdText(const std::string& text) {
  // Text shorter than eight characters gives none; anything after the first eight is ignored.
  if (text.size() < 8) return std::nullopt;
  uint32_t serial = 0;
  for (size_t i = 0; i < 8; ++i) {
    const int v = HexValue(text[i]);
    if (v < 0) return std::nullopt;
    // For example, "0000001f..." gives 0x1F.
    serial = (serial << 4) | uint32_t(v);
  }
  return serial;
}

uint32_t MachineSerial() {
  std::ifstream file("/etc/machine-id");
  std::string text;
  // Only the first line of the file is used.
  if (file && std::getline(file, text)) {
    if (const std::optional<uint32_t> serial = SerialFromMachineIdText(text)) return *serial;
  }
  struct statvfs fs {};
  // The file system id is truncated to 32 bits.
  if (::statvfs("/", &fs) == 0) return uint32_t(fs.f_fsid);
  return 0;
}

// No separator is added, so programFolder must already end in '/'.
std::string UploaderPath(const std::string& programFolder) { return programFolder + "cvytpost/cvytpost"; }

bool StartUploader(const std::string& programFolder, const std::string& ticketPath, const std::string& machineId,
                   std::string* error) {
  const std::string program = UploaderPath(programFolder);
  // Checked up front, so a missing or non-executable program reports its path and errno.
  if (::access(program.c_str(), X_OK) != 0) {
    if (error) *error = program + ": " + std::strerror(errno);
    return false;
  }
  std::unique_ptr<platform::Process> process = platform::Process::Spawn(program, {ticketPath, machineId}, error);
  if (!process) return false;
  std::lock_guard<std::mutex> lock(StartedMutex());
  auto& list = Started();
  // Finished processes are removed before the new one is added, so the list holds only those not
  // yet seen ending.
  std::erase_if(list, [](const std::unique_ptr<platform::Process>& p) { return !p->IsAlive(); });
  list.push_back(std::move(process));
  return true;
}

}  // namespace upload
