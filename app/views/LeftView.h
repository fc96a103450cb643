// The source panel: the two lens pictures the renderer presents into, each
// with its movie's file name above it, the Audio Sync button below them and
// the panel maximise / restore toggle in the top right corner.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "app/controls/BmpButton.h"
#include "app/controls/PlaceHolder.h"
#include "platform/ui/Command.h"

class IProjectSource;

class CLeftView : public QWidget, public platform::ui::CommandTarget {
  Q_OBJECT
 public:
  // Creates the children; Audio Sync starts disabled and the panel toggle hidden.
  explicit CLeftView(QWidget* parent = nullptr);
  ~CLeftView() override;

  // The document the file names come from (not owned; may be null).
  void SetDocument(const IProjectSource* doc) { document_ = doc; }
  // Hints 0 and 1 refresh the file names from the document.
  void OnUpdate(int hint);
  // False while an opening or an export runs: Audio Sync disabled, no panel toggle.
  void EnableControls(bool enable);

  void CalcPreviewRects(int index, QRect& preview, QRect& label) const;
  int CalcSourceColumnWidth(int height) const;

  // A control's command with its notification code (0 = a click).
  bool HandleCommand(int id, int code);
  bool OnCommand(int id) override;

  QString NameA() const { return nameA; }
  QString NameB() const { return nameB; }

  // Read by the main frame.
  int textHeight = 0;
  bool panelMaximized = false;
  int syncButtonWidth = 0;
  int syncButtonHeight = 0;
  int panelButtonWidth = 0;
  int panelButtonHeight = 0;
  controls::CPlaceHolder previewA;  // lens A's picture window; its view id goes to RC_INIT_SUB_VIEWS
  controls::CPlaceHolder previewB;
  controls::CBmpButton syncButton;
  controls::CBmpButton maximizeButton;
  controls::CBmpButton restoreButton;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void ShowPanelToggle(bool show);

  const IProjectSource* document_ = nullptr;
  QString nameA;
  QString nameB;
};
