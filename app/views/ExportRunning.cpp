/*
 * Holds the one export query in a function-local static, replaced whole by each
 * SetExportRunningQuery call.
 */
#include "app/views/ExportRunning.h"

namespace views {
namespace {
ExportQuery& Query() {
  static ExportQuery query;
  return query;
}
}  // namespace

void SetExportRunningQuery(ExportQuery query) { Query() = std::move(query); }
bool ExportRunning() { return Query() && Query()(); }

}  // namespace views
