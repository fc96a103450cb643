/*
 * Splits a QString path into its folder, file name, name and extension by handing its UTF-16 data
 * to SplitPathParts and copying each part out.
 */
#include "platform/ui/PathTexts.h"

#include <QStringView>

#include <string_view>

#include "platform/os/PathParts.h"

namespace platform::ui {

namespace {
// The parts are views into the caller's path, so each one becomes its own QString.
QString Text(std::u16string_view part) { return QStringView(part.data(), qsizetype(part.size())).toString(); }
}  // namespace

PathTexts SplitPathTexts(const QString& path) {
  const QStringView whole(path);
  const BasicPathParts<char16_t> parts = SplitPathParts(std::u16string_view(whole.utf16(), size_t(whole.size())));
  return {Text(parts.folder), Text(parts.fileName), Text(parts.name), Text(parts.ext), parts.hasExtension};
}

QString WithClosingSlash(const QString& folder) {
  return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace platform::ui
