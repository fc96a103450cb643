#include "app/dialogs/CameraModel.h"

#include <sys/stat.h>

#include <cstring>

#include "kit/Atom.h"
#include "kit/QVFile.h"

namespace camera_model {

namespace {
constexpr uint32_t kInfoBox = 0xA9696E66;  // 0xA9 'i' 'n' 'f'
}

bool IsAcceptedModel(const std::string& text) { return text == kModel || text == kModel4K; }

std::string ReadAcceptedModel(const std::string& path) {
  // A FIFO or a device would block the open or never end the walk.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  CQVFile file;
  if (!file.Open(path.c_str(), CQVFile::kRead)) return {};
  const int64_t size = file.GetSize();
  while (file.Tell() < size) {
    CAtom atom(&file);
    // A box that is not sound (short header, size below its header, past the
    // end of the file) ends the walk; so does the size-0 box running to the end.
    if (!atom.IsSound() || atom.size == 0) break;
    if (atom.type == AtomType("udta")) continue;  // the file stands at its first child
    if (atom.type == kInfoBox) {
      // The first model box decides.
      if (atom.PayloadSize() == 0 || atom.PayloadSize() > kMaxPayload || !atom.ReadData()) return {};
      const auto* text = reinterpret_cast<const char*>(atom.data.get());
      const std::string model(text, strnlen(text, size_t(atom.PayloadSize())));
      return IsAcceptedModel(model) ? model : std::string();
    }
    if (!atom.Next()) break;
  }
  return {};
}

}  // namespace camera_model
