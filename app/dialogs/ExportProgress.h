// The modeless window the main frame shows while an export runs: the output
// file's name, a progress bar and the percentage, and one button, "Cancel"
// while the export runs and "OK" once it has reached 100 %. The button only
// posts WM_APP_EXPORT_END to the frame (1 finished, 0 cancelled); the frame
// ends the export and deletes the window. The window never closes itself.
#pragma once

#include <QImage>

#include "app/controls/BmpButton.h"
#include "app/dialogs/BaseDlg.h"

class CExportProgress : public CBaseDlg {
  Q_OBJECT
 public:
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 210;
  static constexpr QRect kBarRect{20, 100, 380, 20};
  static constexpr QRect kBadgeRect{355, 130, 45, 20};

  // Shows itself centred on `frame`.
  CExportProgress(QWidget* frame, const QString& outputFileName);
  ~CExportProgress() override;

  void SetProgress(int32_t percent);
  int32_t Percent() const { return percent; }
  bool Done() const { return exportDone != 0; }
  // The filled width of the bar's inside at a percentage.
  static int FillWidth(int32_t percent) { return percent * 376 / 100; }

  void OnClickedButton();
  bool OnCommand(int id) override;

  controls::CBmpButton button;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Draw(QPainter& p);

  QString outputFileName;
  int32_t exportDone = 0;
  int32_t percent = 0;
  QImage memory_;
};
