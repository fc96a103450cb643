/*
 * Provides file dialogs through a replaceable FileChoosers object. Choosers returns the one set
 * with SetChoosers, else a static Qt implementation, and an installed object unregisters itself
 * when destroyed. The Qt version turns an empty dialog result into nothing, meaning cancelled.
 * QtFilterText builds Qt's single filter string from name and pattern pairs.
 */
#include "platform/ui/FileChooser.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>

namespace platform::ui {
namespace {

class QtFileChoosers final : public FileChoosers {
 public:
  std::optional<QString> Open(QWidget* parent, const QString& title, const QString& folder,
                              const std::vector<FileFilter>& filters) override {
    return Answer(QFileDialog::getOpenFileName(parent, title, folder, QtFilterText(filters)));
  }
  std::optional<QString> Save(QWidget* parent, const QString& title, const QString& folder,
                              const std::vector<FileFilter>& filters) override {
    return Answer(QFileDialog::getSaveFileName(parent, title, folder, QtFilterText(filters)));
  }
  std::optional<QString> Folder(QWidget* parent, const QString& title, const QString& folder) override {
    return Answer(QFileDialog::getExistingDirectory(parent, title, folder));
  }

 private:
  // Qt's static dialogs return an empty string when the user cancels.
  static std::optional<QString> Answer(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path;
  }
};

FileChoosers* installed = nullptr;

}  // namespace

FileChoosers::~FileChoosers() {
  if (installed == this) installed = nullptr;
}

FileChoosers& Choosers() {
  static QtFileChoosers qtChoosers;
  return installed != nullptr ? *installed : qtChoosers;
}

void SetChoosers(FileChoosers* choosers) { installed = choosers; }

QString QtFilterText(const std::vector<FileFilter>& filters) {
  QStringList parts;
  for (const FileFilter& f : filters) {
    // Splits on runs of ';' and blanks, dropping empties, so "*.a; *.b" gives "*.a" and "*.b".
    const QStringList patterns = f.patterns.split(QRegularExpression(QStringLiteral("[; ]+")), Qt::SkipEmptyParts);
    // Qt reads the patterns from the last parentheses of each entry; a name that
    // already shows some ("All Files (*.*)") gets the real ones in their place.
    const QString list = patterns.join(QLatin1Char(' ')).replace(QLatin1String("*.*"), QLatin1String("*"));
    // "All Files (*.*)" with patterns "*.*" keeps the text up to its last '(' and gives "All Files
    // (*)"; "Text" with "*.txt" has no parentheses and gives "Text (*.txt)".
    const qsizetype open = f.name.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && f.name.endsWith(QLatin1Char(')'))) {
      parts << f.name.left(open + 1) + list + QLatin1Char(')');
    } else {
      parts << QStringLiteral("%1 (%2)").arg(f.name, list);
    }
  }
  // Qt separates filter entries with ";;".
  return parts.join(QLatin1String(";;"));
}

}  // namespace platform::ui
