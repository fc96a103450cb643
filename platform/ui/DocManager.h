// The single-document manager: one document, the frame that shows it, and the
// File New / Open / Save / Save As commands.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "platform/ui/Command.h"
#include "platform/ui/FileChooser.h"

class QWidget;

namespace platform::ui {

class Document;

inline constexpr int kIdFileNew = 57600;
inline constexpr int kIdFileOpen = 57601;
inline constexpr int kIdFileSave = 57603;
inline constexpr int kIdFileSaveAs = 57604;

// The template string: seven fields separated by '\n' (window title, document
// name, new-file name, filter name, filter extension, two file-type fields).
struct DocTemplate {
  QString windowTitle;  // "ZEPTIX 360 TALVEN"
  QString docName;      // default title of a new document; empty: the framework's "Untitled"
  QString fileNewName;
  QString filterName;  // "ZEPTIX 360 TALVEN Files (*.zxvr)"
  QString filterExt;   // ".zxvr"
  QString fileTypeId;
  QString fileTypeName;
  static DocTemplate FromString(const QString& text);
};

class DocManager : public CommandTarget {
 public:
  // Takes the one document. Installs itself as the application's command
  // target and the template's window title as the application's name.
  DocManager(const DocTemplate& docTemplate, std::unique_ptr<Document> document);
  ~DocManager() override;
  DocManager(const DocManager&) = delete;
  DocManager& operator=(const DocManager&) = delete;

  Document* GetDocument() const { return document_.get(); }
  const DocTemplate& Template() const { return template_; }

  // The window that shows the document; its title follows the document's.
  void SetFrame(QWidget* frame);
  QWidget* Frame() const;
  void UpdateFrameTitle();

  // File New / Open / Save / Save As; other ids are not handled.
  bool OnCommand(int id) override;
  bool OnFileNew();
  bool OnFileOpen();
  bool OnFileSave();
  bool OnFileSaveAs();

  // Opens `path` into the document (the command line, dropped project files):
  // asks to save unsaved changes first. The path already open is not read
  // again. Null when cancelled or when the open failed (the document is then
  // as it was).
  Document* OpenDocumentFile(const QString& path);
  // The command line (without the program's name): no argument makes a new
  // document, else the first argument is opened. False when that failed.
  bool ProcessShellCommand(const QStringList& arguments);

  // Asks the user for a file: `fileName` holds the proposal on entry and the
  // chosen full path on return. True when the user confirmed.
  virtual bool DoPromptFileName(QString& fileName, const QString& title, bool openDialog);
  // The template's filter followed by the all-files entry.
  std::vector<FileFilter> Filters() const;
  // The name Save As proposes for a document never saved: its title with the
  // template's extension, characters a file name cannot hold replaced.
  QString ProposedFileName(const QString& title) const;

 private:
  friend class Document;
  void DocumentGone(Document* doc);
  void InitialUpdate();

  DocTemplate template_;
  std::unique_ptr<Document> document_;
  class FrameRef;
  std::unique_ptr<FrameRef> frame_;
};

}  // namespace platform::ui
