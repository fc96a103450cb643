#include "mediaserver/MovieFileOpen.h"

#include "mediaserver/AvPtr.h"

int OpenMovieFile(AVFormatContext** format, const std::string& utf8Path) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = "file:" + utf8Path;
  int rc = avformat_open_input(format, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  return rc;
}
