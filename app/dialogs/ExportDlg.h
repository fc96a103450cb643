// The modal export dialog: the output file, the output size (only the sizes
// the narrower source can fill are offered), whether and from which source the
// sound is taken, and whether the finished movie goes to the upload program,
// with its title, description and privacy. The frame reads the chosen path and
// settings after OK. OK refuses an output that is empty, too long, one of the
// project's own files, or an existing file the user does not want replaced.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

#include "app/controls/BmpButton.h"
#include "app/controls/QVComboBox.h"
#include "app/controls/RadioButton.h"
#include "app/core/ProjectData.h"
#include "app/dialogs/BaseDlg.h"

class CExportDlg : public CBaseDlg {
  Q_OBJECT
 public:
  static constexpr int kWidth = 415;
  static constexpr int kHeight = 468;

  // sourceSizes: width A, height A, width B, height B.
  CExportDlg(const QString& documentPath, const ExportSettings& settings, const int32_t (&sourceSizes)[4],
             QWidget* parent);
  ~CExportDlg() override;

  QString GetOutputPath() const { return outputPath; }
  ExportSettings GetExportSettings() const { return settings_; }
  // Files the export must never write over (the movies and the project file).
  void SetProtectedPaths(const QStringList& paths) { protectedPaths_ = paths; }

  // folder + name + ".mp4", or the first free "name(n).mp4"; name is the
  // project file's name, "NewMovie" without one.
  static QString ProposeOutputPath(const QString& documentPath, const QString& folder);
  // Puts the text into the field, the caret after its end, and the focus there.
  static void SetEditText(QLineEdit& field, const QString& text);
  static void SetEditText(QPlainTextEdit& field, const QString& text);

  bool OnCommand(int id) override;

  int32_t uploadEnabled = 0;
  int32_t audioEnabled = 0;
  int32_t trackIndex = 0;
  int32_t privacyChoice = 0;
  int32_t minSourceWidth = 0;

  controls::CBmpButton okButton;
  controls::CBmpButton closeButton;
  controls::CBmpButton pathButton;
  controls::CQVComboBox sizeList;
  controls::CRadioButton track1Radio;
  controls::CRadioButton track2Radio;
  controls::CRadioButton audioCheck;
  controls::CRadioButton uploadCheck;
  controls::CRadioButton publicRadio;
  controls::CRadioButton privateRadio;
  controls::CRadioButton unlistedRadio;
  QLineEdit outputField;
  QPlainTextEdit titleField;
  QPlainTextEdit descriptionField;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void ChooseOutputFile();
  void OnOk();
  // False (and the user told why) when the typed output cannot be used.
  bool CheckOutput(const QString& path);
  void SetTrack(int32_t track);
  void SetPrivacy(int32_t privacy);

  QString outputPath;
  ExportSettings settings_;
  QStringList protectedPaths_;
  QString replaceConfirmed_;  // an existing file the chooser already asked about
  QImage logo_;
};
