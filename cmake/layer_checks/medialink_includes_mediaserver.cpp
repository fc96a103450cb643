// Must not compile: the media link talks to the server only through protocol/.
#include "mediaserver/BodyDecoder.h"
