// File choosers behind a small interface, so tests can answer them.
#pragma once

#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace platform::ui {

// e.g. {"ZEPTIX 360 TALVEN Files (*.zxvr)", "*.zxvr"}; patterns separated by ';' or ' '.
struct FileFilter {
  QString name;
  QString patterns;
};

// Each returns the chosen full path (a folder without a trailing '/'), or
// nothing when the user cancelled. Save asks before replacing a file.
class FileChoosers {
 public:
  virtual ~FileChoosers();
  virtual std::optional<QString> Open(QWidget* parent, const QString& title, const QString& folder,
                                      const std::vector<FileFilter>& filters) = 0;
  virtual std::optional<QString> Save(QWidget* parent, const QString& title, const QString& folder,
                                      const std::vector<FileFilter>& filters) = 0;
  virtual std::optional<QString> Folder(QWidget* parent, const QString& title, const QString& folder) = 0;
};

FileChoosers& Choosers();
void SetChoosers(FileChoosers* choosers);  // not owned; null restores the Qt one

// The filters as one Qt filter text: "Name (*.a *.b);;All Files (*)".
QString QtFilterText(const std::vector<FileFilter>& filters);

}  // namespace platform::ui
