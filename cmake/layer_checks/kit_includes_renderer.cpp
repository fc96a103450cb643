// Must not compile: kit lies below the renderer and does not link it.
#include "renderer/QuorvanD3D.h"
