// The user's profile: an INI file through QSettings (organisation "Corvenna",
// application = the program's file name), e.g. ~/.config/Corvenna/Quorvan.ini.
#pragma once

#include <QString>

namespace platform::ui {

QString GetProfileString(const QString& section, const QString& key, const QString& def = {});
// True when the value reached the file.
bool WriteProfileString(const QString& section, const QString& key, const QString& value);

}  // namespace platform::ui
