#include "mediaserver/MovieFileOpen.h"

#include <cerrno>
#include <cstring>

namespace {

// Every file the input opens goes through here, the movie itself and any a
// demuxer names (segments, references): a regular file is opened first
// without blocking, and FFmpeg then reads exactly that file through the name
// of the open descriptor. s->opaque, while set, takes the movie's identity.
int OpenRegularFileIo(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
  if (!url || (flags & AVIO_FLAG_WRITE)) return AVERROR(EPERM);
  const char* path = std::strncmp(url, "file:", 5) == 0 ? url + 5 : url;
  FileIdentity identity;
  platform::UniqueFd fd = OpenRegularFileForReading(path, &identity);
  if (!fd) return AVERROR(errno != 0 ? errno : EINVAL);
  const std::string name = "file:" + DescriptorPath(fd.get(), path);
  const int rc = avio_open2(pb, name.c_str(), flags, &s->interrupt_callback, options);
  if (rc >= 0 && s->opaque) {
    *static_cast<FileIdentity*>(s->opaque) = identity;
    s->opaque = nullptr;  // only the first file opened is the movie
  }
  return rc;
}

}  // namespace

AvInputFormatPtr OpenMovieFile(const std::string& utf8Path, int* rc, FileIdentity* identity) {
  AVFormatContext* opened = avformat_alloc_context();  // freed by FFmpeg itself on failure
  if (!opened) {
    *rc = AVERROR(ENOMEM);
    return AvInputFormatPtr();
  }
  FileIdentity movie;
  opened->io_open = OpenRegularFileIo;
  opened->opaque = &movie;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  // Named with the protocol, so a name with a colon in it is still a file name.
  const std::string url = "file:" + utf8Path;
  *rc = avformat_open_input(&opened, url.c_str(), nullptr, &options);
  AvDictionaryPtr unused(options);  // what the demuxer did not take
  if (*rc != 0) return AvInputFormatPtr();
  opened->opaque = nullptr;
  if (identity) *identity = movie;
  return AvInputFormatPtr(opened);
}
