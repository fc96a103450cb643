// The modal upload dialog of view mode: title, description and privacy of the
// movie handed to the upload program. Every run starts empty with Public.
#pragma once

#include <QImage>
#include <QPlainTextEdit>

#include "app/controls/BmpButton.h"
#include "app/controls/RadioButton.h"
#include "app/dialogs/BaseDlg.h"

class CUploadDlg : public CBaseDlg {
  Q_OBJECT
 public:
  static constexpr int kWidth = 415;
  static constexpr int kHeight = 224;

  // Centred on `owner` (the main window when null, at 0, 0 without one).
  explicit CUploadDlg(QWidget* owner = nullptr);
  ~CUploadDlg() override;

  QString GetTitle() const { return uploadTitle; }
  QString GetDescription() const { return uploadDescription; }
  int32_t GetPrivacy() const { return uploadPrivacy; }

  bool OnCommand(int id) override;

  controls::CBmpButton okButton;
  controls::CBmpButton closeButton;
  controls::CRadioButton publicRadio;
  controls::CRadioButton privateRadio;
  controls::CRadioButton unlistedRadio;
  QPlainTextEdit titleField;
  QPlainTextEdit descriptionField;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void SetPrivacy(int32_t privacy);

  QString uploadTitle;
  QString uploadDescription;
  int32_t uploadPrivacy = 0;
  QImage logo_;
};
