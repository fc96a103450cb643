/*
 * Reads and writes string values of the user's INI profile through QSettings, one section/key pair
 * at a time.
 */
#include "platform/ui/Profile.h"

#include <QSettings>

#include <memory>

#include "platform/os/Folders.h"

namespace platform::ui {
namespace {

QString ProgramName() {
  const QString name = QString::fromStdString(platform::ProgramName());
  return name.isEmpty() ? QStringLiteral("Quorvan") : name;
}

// A fresh QSettings for each call, so nothing is cached between calls.
std::unique_ptr<QSettings> OpenProfile() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvenna"),
                                     ProgramName());
}

// QSettings reads the part before '/' as the INI section.
QString KeyOf(const QString& section, const QString& key) { return section + QLatin1Char('/') + key; }

}  // namespace

QString GetProfileString(const QString& section, const QString& key, const QString& def) {
  auto settings = OpenProfile();
  return settings->value(KeyOf(section, key), def).toString();
}

bool WriteProfileString(const QString& section, const QString& key, const QString& value) {
  auto settings = OpenProfile();
  settings->setValue(KeyOf(section, key), value);
  // Flushing now lets status() report whether the write reached the file.
  settings->sync();
  return settings->status() == QSettings::NoError;
}

}  // namespace platform::ui
