// Whether an export runs, for the panels: while it does, a resize hands no new
// buffers or windows to the renderer. The main frame, which holds the export's
// progress window, answers; tests put their own answer in.
#pragma once

#include <functional>

namespace views {

using ExportQuery = std::function<bool()>;
void SetExportRunningQuery(ExportQuery query);
// False while no query is set.
bool ExportRunning();

}  // namespace views
