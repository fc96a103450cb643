// The movie probe: opens a movie only for the time of one request and fills a
// MovieInfo with its picture size, video duration and time base, frame rate and
// sound format. MovieInfo::_getMovieInfo is defined here.
#pragma once

#include <cstdint>

#include "mediaserver/MovieInfo.h"
