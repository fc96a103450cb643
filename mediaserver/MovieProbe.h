// The movie probe: opens a movie only for the time of one request and fills a
// MovieInfo with its picture size, video duration and time base, frame rate and
// sound format.
#pragma once

#include "protocol/MovieInfo.h"

// Fills *info from the movie at info->path; always returns 0, a failed probe
// leaves width and height 0 (and logs where it failed, as "_getMovieInfo").
int ProbeMovieInfo(MovieInfo* info);
