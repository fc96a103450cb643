// What the user-interface tests of every layer share: the application, the
// event pump and waits, the mouse, and a window that records posted messages.
#pragma once

#include "platform/ui/tests/support/EventPump.h"
#include "platform/ui/tests/support/Mouse.h"
#include "platform/ui/tests/support/RecorderWindow.h"
#include "platform/ui/tests/support/TestApp.h"
