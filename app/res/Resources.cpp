/*
 * Registers the qv_pictures resource data; std::call_once runs it exactly once, even on repeated
 * or concurrent calls.
 */
#include "app/res/Resources.h"

#include <QtCore/qglobal.h>

#include <mutex>

void QvInitResources() {
  static std::once_flag once;
  std::call_once(once, [] { Q_INIT_RESOURCE(qv_pictures); });
}
