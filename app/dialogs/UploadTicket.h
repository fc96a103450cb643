// The hand-off of a finished movie to the upload program: the ticket file it
// reads (four lines of UTF-16 little-endian text, each ended by CR LF: movie
// path, title, description, privacy word), the machine identifier and the
// program's start with an argument vector, never through a shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace upload {

// "public" (0 and any value other than 1 and 2), "private" (1), "unlisted" (2).
const char* PrivacyWord(int32_t privacy);
// 1 and 2 are kept, anything else becomes 0 (public).
int32_t NormalisePrivacy(int32_t privacy);

// The ticket's bytes for UTF-8 texts. A line break inside the title or
// description would shift the lines the program reads, so every one becomes a
// blank.
std::string TicketBytes(const std::string& moviePath, const std::string& title, const std::string& description,
                        int32_t privacy);

// Writes a new ticket into `folder` (which must exist): a file of its own with
// mode 0600, created exclusively, so one upload never meets another's ticket.
// Its path goes to *path. False with *error set on failure.
bool WriteTicket(const std::string& folder, const std::string& bytes, std::string* path, std::string* error);
// The private folder tickets go in: the program's runtime folder (mode 0700).
bool TicketFolder(std::string* folder, std::string* error);

// The 16-character identifier of a 32-bit serial: the first four bytes of the
// MD5 digest of the serial's eight upper-case hexadecimal digits in lower-case
// hexadecimal, then those eight digits.
std::string MachineIdFromSerial(uint32_t serial);
// The serial of a machine-id text: its first eight hexadecimal digits; none
// when the text does not start with eight of them.
std::optional<uint32_t> SerialFromMachineIdText(const std::string& text);
// This machine's serial: from /etc/machine-id, else from the root file
// system's id; 0 only when neither can be read.
uint32_t MachineSerial();

// The upload program inside a program folder (ending in '/').
std::string UploaderPath(const std::string& programFolder);
// Starts the upload program of `programFolder` with the ticket path and the
// identifier as its two arguments; nothing waits for it. False with *error set
// when it is missing or does not start.
bool StartUploader(const std::string& programFolder, const std::string& ticketPath, const std::string& machineId,
                   std::string* error);

}  // namespace upload
