/*
 * Manages one owned Document for one frame window and turns the File command ids into New, Open,
 * Save and Save As. The document links back through manager_, and the manager becomes the
 * application command target when none is set. New and Open first let the document offer to save
 * its changes, then reset or load it, set its title or path, and run each view's initial update.
 * The frame is held through a QPointer so a destroyed window reads as null. Dialogs go through
 * Choosers with the template's filter.
 */
#include "platform/ui/DocManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "platform/ui/Document.h"
#include "platform/ui/FrameworkTexts.h"

namespace platform::ui {

// QPointer turns null when the widget is destroyed, so Frame and UpdateFrameTitle never reach a
// deleted window.
class DocManager::FrameRef {
 public:
  QPointer<QWidget> frame;
};

// Fields are filled in order from the newline-separated text; missing ones stay empty and extra
// ones are ignored. For example, "A\nB" sets only windowTitle "A" and docName "B".
DocTemplate DocTemplate::FromString(const QString& text) {
  const QStringList f = text.split(QLatin1Char('\n'));
  DocTemplate t;
  QString* fields[] = {&t.windowTitle, &t.docName,    &t.fileNewName, &t.filterName,
                       &t.filterExt,   &t.fileTypeId, &t.fileTypeName};
  for (qsizetype i = 0; i < qsizetype(std::size(fields)) && i < f.size(); ++i) *fields[i] = f[i];
  return t;
}

DocManager::DocManager(const DocTemplate& docTemplate, std::unique_ptr<Document> document)
    : template_(docTemplate), document_(std::move(document)), frame_(std::make_unique<FrameRef>()) {
  // Lets the document refresh the frame title and reach the Save As prompt through its manager.
  document_->manager_ = this;
  if (AppCommandTarget() == nullptr) SetAppCommandTarget(this);
}

DocManager::~DocManager() {
  // Cleared before document_ is destroyed, so Document's destructor does not call DocumentGone on
  // this manager while it is being torn down.
  if (document_) document_->manager_ = nullptr;
}

void DocManager::DocumentGone(Document* doc) {
  // Called from Document's destructor when someone else deletes it; release drops ownership so the
  // unique_ptr never deletes it a second time.
  if (document_.get() == doc) (void)document_.release();  // destroyed by someone else
}

void DocManager::SetFrame(QWidget* frame) {
  frame_->frame = frame;
  UpdateFrameTitle();
}

QWidget* DocManager::Frame() const { return frame_->frame; }

void DocManager::UpdateFrameTitle() {
  QWidget* frame = frame_->frame;
  if (frame == nullptr || !document_) return;
  const QString& docTitle = document_->GetTitle();
  // Document title "plan" with window title "App" gives "plan - App"; an empty document title
  // gives just "App".
  frame->setWindowTitle(docTitle.isEmpty() ? template_.windowTitle
                                           : docTitle + QStringLiteral(" - ") + template_.windowTitle);
}

bool DocManager::OnCommand(int id) {
  switch (id) {
    case kIdFileNew: OnFileNew(); return true;
    case kIdFileOpen: OnFileOpen(); return true;
    case kIdFileSave: OnFileSave(); return true;
    case kIdFileSaveAs: OnFileSaveAs(); return true;
    default: return false;
  }
}

void DocManager::InitialUpdate() {
  // Iterates a copy because an initial update may add or remove views; the document check skips
  // views that left meanwhile.
  const std::vector<View*> views = document_->Views();
  for (View* v : views) {
    if (v->GetDocument() == document_.get()) v->OnInitialUpdate();
  }
}

bool DocManager::OnFileNew() {
  if (!document_->SaveModified()) return false;
  if (!document_->OnNewDocument()) return false;
  // OnNewDocument clears the path but not the title, so the title is set here afterwards.
  document_->SetTitle(template_.docName.isEmpty() ? FrameworkText(kIdsFwUntitled) : template_.docName);
  InitialUpdate();
  return true;
}

bool DocManager::OnFileOpen() {
  QString name;
  // name starts empty, so the dialog gets no proposed file.
  if (!DoPromptFileName(name, FrameworkText(kIdsFwOpenTitle), true)) return false;
  return OpenDocumentFile(name) != nullptr;
}

bool DocManager::OnFileSave() { return document_->DoFileSave(); }

bool DocManager::OnFileSaveAs() { return document_->DoSave({}); }

Document* DocManager::OpenDocumentFile(const QString& path) {
  const QFileInfo info(path);
  const QString full = info.absoluteFilePath();
  const QString& current = document_->GetPathName();
  // The same absolute path as the file already open returns the document without asking to save or
  // reading it again.
  if (!current.isEmpty() && QFileInfo(current).absoluteFilePath() == full) return document_.get();
  if (!document_->SaveModified()) return nullptr;
  if (!document_->OnOpenDocument(full)) return nullptr;
  // Set only after the whole open succeeded; SetPathName also retitles the document and so the
  // frame.
  document_->SetPathName(full);
  InitialUpdate();
  return document_.get();
}

bool DocManager::ProcessShellCommand(const QStringList& arguments) {
  // An empty first argument counts as no argument.
  if (arguments.isEmpty() || arguments.first().isEmpty()) return OnFileNew();
  return OpenDocumentFile(arguments.first()) != nullptr;
}

bool DocManager::DoPromptFileName(QString& fileName, const QString& title, bool openDialog) {
  // Frame() may be null, and the dialog then has no parent window.
  const std::optional<QString> chosen = openDialog ? Choosers().Open(Frame(), title, fileName, Filters())
                                                   : Choosers().Save(Frame(), title, fileName, Filters());
  if (!chosen) return false;
  fileName = *chosen;
  return true;
}

std::vector<FileFilter> DocManager::Filters() const {
  std::vector<FileFilter> filters;
  if (!template_.filterName.isEmpty() && !template_.filterExt.isEmpty()) {
    // Both template fields are needed: extension ".txt" becomes pattern "*.txt".
    filters.push_back({template_.filterName, QLatin1Char('*') + template_.filterExt});
  }
  filters.push_back({FrameworkText(kIdsFwAllFiles), QStringLiteral("*.*")});
  return filters;
}

QString DocManager::ProposedFileName(const QString& title) const {
  QString name = title;
  for (QChar& c : name) {
    // '/' and control characters below 0x20 become '_', so "a/b" becomes "a_b".
    if (c == QLatin1Char('/') || c.unicode() < 0x20) c = QLatin1Char('_');
  }
  // Extension ".txt" turns "plan" into "plan.txt", leaves "Plan.TXT" as it is (case-insensitive
  // match), and leaves an empty title empty.
  if (!name.isEmpty() && !template_.filterExt.isEmpty() && !name.endsWith(template_.filterExt, Qt::CaseInsensitive)) {
    name += template_.filterExt;
  }
  return name;
}

}  // namespace platform::ui
