// The modal dialog in which the user picks the movies of one shot: two
// fisheye movies of an accepted camera (one per lens), or one movie that is
// already equirectangular (2:1). Each chosen file is first checked for the
// camera's model text, then probed by the media server; OK is enabled only for
// a usable choice with no probe answer outstanding.
//
// While the dialog is shown it owns the pipe client's events: probe answers
// come to it, every other event goes on to the owner it replaced, and that
// owner is put back whenever the dialog ends or goes away.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QStringList>

#include <memory>

#include "app/controls/BmpButton.h"
#include "app/dialogs/BaseDlg.h"
#include "app/dialogs/MovieSlot.h"
#include "medialink/PipeEvents.h"

class CPipeManageThread;

class COpenVideoDlg : public CBaseDlg {
  Q_OBJECT
 public:
  static constexpr int kWidth = 415;
  static constexpr int kHeight = 410;
  // The longest path a slot takes (the probe's path field holds 259 units).
  static constexpr int kMaxPathUnits = 259;

  // pipe is not owned and may be null (nothing is probed then).
  COpenVideoDlg(CPipeManageThread* pipe, QWidget* frame);
  ~COpenVideoDlg() override;

  // Before exec(): a path for slot 0 (A) or 1 (B), checked when the dialog opens.
  void SetPresetPath(int slot, const QString& path);
  // After exec() == Accepted: the server's answer for the slot; path[0] == 0
  // for an empty slot.
  const MovieInfo& SlotInfo(int slot) const;
  const MovieSlot& Slot(int slot) const { return slots_[slot & 1]; }

  // Checks one movie: the camera's model text, then a probe request.
  void SelectMovie(const QString& path, int slot);
  bool CanStitch(int* reason) const;
  // The files of a drop, in the drop's order.
  void OnDropFiles(const QStringList& files);
  // Whether the dialog holds the pipe client's events now.
  bool OwnsPipeEvents() const { return hook_ != nullptr; }

  void OnAppMessage(platform::ui::AppMessage& msg) override;
  bool OnCommand(int id) override;

  // The callback installed on the pipe client (its thread).
  static void OnMediaEvent(unsigned type, void* data, void* user);

  controls::CBmpButton okButton;
  controls::CBmpButton closeButton;
  controls::CBmpButton browseButton[2];
  QLineEdit pathField[2];

 protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // What the callback needs, never the dialog itself: it may run on the pipe
  // thread while the dialog goes away.
  struct PipeHook {
    platform::ui::WindowId dialog = 0;
    PipeEventCallback previous = nullptr;
    void* previousUser = nullptr;
  };

  void TakePipeEvents();
  void RestorePipeEvents();
  void OnMovieInfo(const MovieInfo& info);
  void ClearSlot(int slot);
  void SetEditText(const QString& text, QLineEdit& field);
  void Browse(int slot);
  void UpdateOkButton();

  CPipeManageThread* pipe_;
  MovieSlot slots_[2];
  std::unique_ptr<PipeHook> hook_;
  QImage statusPicture_[3];  // OK, invalid, warning (premultiplied)
  bool preset_ = false;
  bool opened_ = false;
};
