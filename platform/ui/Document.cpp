/*
 * Implements Document and View: the document keeps raw view pointers, each view points back, and
 * each destructor unlinks the other side; the document also tells its manager it is gone. Opening
 * reads the whole file up to kMaxFileSize and hands the bytes to LoadDocumentBytes; saving writes
 * StoreDocumentBytes through WriteFileReplacing. Failures map errno values to framework messages.
 * SaveModified, DoFileSave and DoSave chain: Yes saves, a document without a writable file goes
 * through the manager's Save As prompt, and a successful save adopts its new path.
 */
#include "platform/ui/Document.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/os/WholeFile.h"
#include "platform/ui/DocManager.h"
#include "platform/ui/FrameworkTexts.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PathTexts.h"

namespace platform::ui {
namespace {

// The errno picks the message, and every text receives the path as its %1.
QString OpenErrorText(const QString& path, int error) {
  switch (error) {
    case ENOENT: return FrameworkText(kIdsFwFileNotFound).arg(path);
    case EACCES:
    case EPERM: return FrameworkText(kIdsFwAccessDenied).arg(path);
    default: return FrameworkText(kIdsFwCannotOpen).arg(path);
  }
}

QString SaveErrorText(const QString& path, int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return FrameworkText(kIdsFwDiskFull).arg(path);
    case EACCES:
    case EPERM:
    case EROFS: return FrameworkText(kIdsFwAccessDenied).arg(path);
    default: return FrameworkText(kIdsFwCannotSave).arg(path);
  }
}

void ShowError(const QString& text) { AppMessageBox(text, MbIcon::Exclamation, MbButtons::Ok); }

}  // namespace

View::~View() {
  if (document_ != nullptr) document_->RemoveView(this);
}

Document::~Document() {
  // Views forget the document, so their later destructors do not call RemoveView on freed memory.
  for (View* v : views_) v->document_ = nullptr;
  if (manager_ != nullptr) manager_->DocumentGone(this);
}

void Document::SetPathName(const QString& path, bool setTitle) {
  pathName_ = path;
  // The title becomes the file name from SplitPathTexts, and SetTitle refreshes the frame.
  if (setTitle) SetTitle(SplitPathTexts(path).name);
}

void Document::SetTitle(const QString& title) {
  title_ = title;
  if (manager_ != nullptr) manager_->UpdateFrameTitle();
}

bool Document::OnNewDocument() {
  DeleteContents();
  pathName_.clear();
  SetModifiedFlag(false);
  return true;
}

bool Document::OnOpenDocument(const QString& path) {
  QByteArray bytes;
  int error = 0;
  if (!ReadWholeFile(path, kMaxFileSize, bytes, error)) {
    ShowError(OpenErrorText(path, error));
    return false;
  }
  // On a refused file the modified flag is left untouched.
  if (!LoadDocumentBytes(bytes)) return false;  // the hook has said why
  SetModifiedFlag(false);
  return true;
}

bool Document::OnSaveDocument(const QString& path) {
  QByteArray bytes;
  if (!StoreDocumentBytes(bytes)) return false;  // the hook has said why
  int error = 0;
  if (!WriteFileReplacing(path, bytes, error)) {
    ShowError(SaveErrorText(path, error));
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

bool Document::SaveModified() {
  if (!IsModified()) return true;
  // A document never saved is named by its title in the prompt.
  const QString name = pathName_.isEmpty() ? title_ : pathName_;
  switch (AppMessageBox(FrameworkText(kIdsFwSaveChanges).arg(name), MbIcon::Exclamation, MbButtons::YesNoCancel)) {
    case MbResult::Cancel: return false;
    case MbResult::No: return true;
    // Yes saves; a failed or cancelled save returns false, so the caller stops as it would on
    // Cancel.
    default: return DoFileSave();
  }
}

bool Document::DoFileSave() {
  const QFileInfo info(pathName_);
  // A missing path, or an existing read-only file, goes to Save As; a path whose file does not
  // exist yet is saved directly.
  if (pathName_.isEmpty() || (info.exists() && !info.isWritable())) return DoSave({});
  return DoSave(pathName_);
}

bool Document::DoSave(const QString& path) {
  QString target = path;
  if (target.isEmpty()) {
    // Without a manager there is no prompt, so an empty path fails.
    if (manager_ == nullptr) return false;
    target = pathName_;
    // A never-saved document titled "plan" is offered the manager's proposal built from that
    // title.
    if (target.isEmpty()) target = manager_->ProposedFileName(title_);
    if (!manager_->DoPromptFileName(target, FrameworkText(kIdsFwSaveAsTitle), false)) return false;
  }
  if (!OnSaveDocument(target)) return false;
  // Adopting the new path also retitles the document.
  if (target != pathName_) SetPathName(target);
  return true;
}

void Document::AddView(View* view) {
  // A view already here is not added twice; a view moving from another document is removed from
  // that one first.
  if (view->document_ == this) return;
  if (view->document_ != nullptr) view->document_->RemoveView(view);
  view->document_ = this;
  views_.push_back(view);
}

void Document::RemoveView(View* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  views_.erase(it);
  view->document_ = nullptr;
}

void Document::UpdateAllViews(View* sender, intptr_t hint, void* object) {
  const std::vector<View*> views = views_;  // a view may leave while it updates
  for (View* v : views) {
    // The document_ check skips views removed by an earlier update in this loop.
    if (v != sender && v->document_ == this) v->OnUpdate(sender, hint, object);
  }
}

bool ReadWholeFile(const QString& path, int64_t maxSize, QByteArray& bytes, int& error) {
  std::vector<uint8_t> data;
  // A negative maxSize is clamped to 0; QFile::encodeName turns the path into local file-system
  // bytes.
  if (platform::ReadWholeFile(QFile::encodeName(path).toStdString(), uint64_t(std::max<int64_t>(maxSize, 0)), &data,
                              &error) != WholeFileRead::Ok)
    return false;
  bytes = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
  return true;
}

bool WriteFileReplacing(const QString& path, const QByteArray& bytes, int& error) {
  return platform::WriteFileReplacing(QFile::encodeName(path).toStdString(), bytes.constData(), size_t(bytes.size()),
                                      &error);
}

}  // namespace platform::ui
