// The document of the document/view framework: the data a frame shows and the
// file it comes from, with the modified flag, the save prompt and safe saving.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace platform::ui {

class Document;
class DocManager;

// A window that shows a document; it is told about changes through OnUpdate.
class View {
 public:
  virtual ~View();
  Document* GetDocument() const { return document_; }
  // After a document was created or opened; by default OnUpdate with hint 0.
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  virtual void OnUpdate(View* sender, intptr_t hint, void* object) = 0;

 private:
  friend class Document;
  Document* document_ = nullptr;
};

class Document {
 public:
  // Files larger than this are refused when opening.
  static constexpr int64_t kMaxFileSize = 64 * 1024 * 1024;

  Document() = default;
  virtual ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  bool IsModified() const { return modified_; }
  virtual void SetModifiedFlag(bool modified = true) { modified_ = modified; }

  const QString& GetPathName() const { return pathName_; }
  // With setTitle the title becomes the file's name without its extension.
  virtual void SetPathName(const QString& path, bool setTitle = true);
  const QString& GetTitle() const { return title_; }
  virtual void SetTitle(const QString& title);

  // Empties the document for a new one: DeleteContents, no path, not modified.
  virtual bool OnNewDocument();
  // Reads the whole file and hands it to LoadDocumentBytes. A file that cannot
  // be read shows a message; a broken one is refused by the hook. On failure
  // the document keeps its data, path and modified flag. The path is not set
  // here: the manager sets it when the whole open succeeded.
  virtual bool OnOpenDocument(const QString& path);
  // Writes StoreDocumentBytes to a temporary file beside `path` (every write
  // checked, synced), then renames it over `path`. On failure a message says
  // so, the old file stays whole and nothing is left behind. Clears the
  // modified flag on success.
  virtual bool OnSaveDocument(const QString& path);
  // Empties the data (called for a new document).
  virtual void DeleteContents() {}
  // When modified, asks "Save changes to %1?" (Yes / No / Cancel). Yes saves
  // (as DoFileSave); true when the caller may go on (saved, or No).
  virtual bool SaveModified();
  // Save: to the document's own file, or through the Save As prompt when it
  // has none or that file is read-only.
  bool DoFileSave();
  // Save to `path`; an empty path asks the user first (Save As). The document
  // takes the new path once it is saved there.
  bool DoSave(const QString& path);

  void AddView(View* view);
  void RemoveView(View* view);
  const std::vector<View*>& Views() const { return views_; }
  void UpdateAllViews(View* sender, intptr_t hint = 0, void* object = nullptr);

  DocManager* Manager() const { return manager_; }

 protected:
  // The file's bytes: replace the data with them and return true, or return
  // false for a broken file (and say so) leaving the data as it was.
  virtual bool LoadDocumentBytes(const QByteArray& bytes) = 0;
  // The bytes to write; false when the data cannot be written (say why).
  virtual bool StoreDocumentBytes(QByteArray& bytes) = 0;

 private:
  friend class DocManager;
  DocManager* manager_ = nullptr;
  std::vector<View*> views_;
  QString pathName_;
  QString title_;
  bool modified_ = false;
};

// The whole file, or nothing with the errno of the failure (EFBIG for a file
// over `maxSize`, EISDIR for a folder, EINVAL for anything else that is not a
// regular file: a named pipe is refused, never waited on).
bool ReadWholeFile(const QString& path, int64_t maxSize, QByteArray& bytes, int& error);
// Writes `bytes` to a temporary file beside `path`, syncs it and renames it
// over `path` (through a link to the file it names). False with the errno;
// the old file is then untouched and no temporary file is left.
bool WriteFileReplacing(const QString& path, const QByteArray& bytes, int& error);

}  // namespace platform::ui
