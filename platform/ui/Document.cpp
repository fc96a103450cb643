#include "platform/ui/Document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "platform/ui/DocManager.h"
#include "platform/ui/FrameworkTexts.h"
#include "platform/ui/MessageBox.h"

namespace platform::ui {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  // Closes now, reporting the result (a late write error shows up here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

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
  for (View* v : views_) v->document_ = nullptr;
  if (manager_ != nullptr) manager_->DocumentGone(this);
}

void Document::SetPathName(const QString& path, bool setTitle) {
  pathName_ = path;
  if (setTitle) SetTitle(QFileInfo(path).completeBaseName());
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
  const QString name = pathName_.isEmpty() ? title_ : pathName_;
  switch (AppMessageBox(FrameworkText(kIdsFwSaveChanges).arg(name), MbIcon::Exclamation, MbButtons::YesNoCancel)) {
    case MbResult::Cancel: return false;
    case MbResult::No: return true;
    default: return DoFileSave();
  }
}

bool Document::DoFileSave() {
  const QFileInfo info(pathName_);
  if (pathName_.isEmpty() || (info.exists() && !info.isWritable())) return DoSave({});
  return DoSave(pathName_);
}

bool Document::DoSave(const QString& path) {
  QString target = path;
  if (target.isEmpty()) {
    if (manager_ == nullptr) return false;
    target = pathName_;
    if (target.isEmpty()) target = manager_->ProposedFileName(title_);
    if (!manager_->DoPromptFileName(target, FrameworkText(kIdsFwSaveAsTitle), false)) return false;
  }
  if (!OnSaveDocument(target)) return false;
  if (target != pathName_) SetPathName(target);
  return true;
}

void Document::AddView(View* view) {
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
    if (v != sender && v->document_ == this) v->OnUpdate(sender, hint, object);
  }
}

bool ReadWholeFile(const QString& path, int64_t maxSize, QByteArray& bytes, int& error) {
  Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    error = errno;
    return false;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    error = errno;
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
    return false;
  }
  if (st.st_size > maxSize) {
    error = EFBIG;
    return false;
  }
  // Read until the end, whatever the size said: the file may change meanwhile.
  QByteArray data;
  data.resize(qsizetype(std::min<int64_t>(maxSize + 1, std::max<int64_t>(st.st_size + 1, 4096))));
  qsizetype used = 0;
  for (;;) {
    if (used == data.size()) {
      if (used > maxSize) {
        error = EFBIG;
        return false;
      }
      data.resize(qsizetype(std::min<int64_t>(maxSize + 1, int64_t(data.size()) * 2)));
    }
    const ssize_t n = ::read(fd.get(), data.data() + used, size_t(data.size() - used));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (n == 0) break;
    used += n;
  }
  if (used > maxSize) {
    error = EFBIG;
    return false;
  }
  data.resize(used);
  bytes = std::move(data);
  return true;
}

bool WriteFileReplacing(const QString& path, const QByteArray& bytes, int& error) {
  QString target = path;
  if (QFileInfo(path).isSymLink()) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty()) target = resolved;
  }
  const QFileInfo info(target);
  const QString folder = info.absolutePath();
  struct stat old {};
  const bool existed = ::stat(QFile::encodeName(target).constData(), &old) == 0;

  // A fresh name beside the target, so the rename stays in one file system.
  std::random_device rd;
  QString temp;
  Fd fd;
  for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
    temp =
        folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp-%1").arg(rd(), 8, 16, QLatin1Char('0'));
    fd = Fd(::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0 && errno != EEXIST) break;
  }
  if (fd.get() < 0) {
    error = errno;
    return false;
  }
  const QByteArray tempName = QFile::encodeName(temp);
  const auto fail = [&](int e) {
    error = e;
    ::unlink(tempName.constData());
    return false;
  };
  if (existed) ::fchmod(fd.get(), old.st_mode & 07777);  // the file keeps its permissions
  const char* p = bytes.constData();
  size_t left = size_t(bytes.size());
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    p += n;
    left -= size_t(n);
  }
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (!fd.Close()) return fail(errno);
  if (::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0) return fail(errno);
  // Make the rename itself durable; a failure here no longer loses anything.
  Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

}  // namespace platform::ui
