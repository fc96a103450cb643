#include "mediaserver/MovieFileOpen.h"

AvInputFormatPtr OpenMovieFile(const std::string& utf8Path, int* rc) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = "file:" + utf8Path;
  AVFormatContext* opened = nullptr;  // freed by FFmpeg itself on failure
  *rc = avformat_open_input(&opened, url.c_str(), nullptr, &options);
  AvDictionaryPtr unused(options);  // what the demuxer did not take
  return AvInputFormatPtr(*rc == 0 ? opened : nullptr);
}
