#include "app/dialogs/CameraModel.h"

#include <cstring>

#include "app/core/UserDataBox.h"

namespace camera_model {

namespace {
constexpr uint32_t kInfoBox = 0xA9696E66;  // 0xA9 'i' 'n' 'f'
}

bool IsAcceptedModel(const std::string& text) { return text == kModel || text == kModel4K; }

std::string ReadAcceptedModel(const std::string& path) {
  // The first model box decides; a size-0 box running to the end of the file ends the walk.
  const auto payload = ReadUserDataBox(path, kInfoBox, kMaxPayload, true);
  if (!payload || payload->empty()) return {};
  const auto* text = reinterpret_cast<const char*>(payload->data());
  const std::string model(text, strnlen(text, payload->size()));
  return IsAcceptedModel(model) ? model : std::string();
}

}  // namespace camera_model
