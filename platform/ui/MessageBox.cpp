/*
 * Routes message boxes through a replaceable MessageBoxes. Boxes returns the one SetBoxes
 * installed, else a Qt one built on first use; an installed one that is destroyed clears itself,
 * so Boxes falls back. AppMessageBox shows a box over the main window with the application's name
 * as its caption.
 */
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

#include "platform/os/Folders.h"
#include "platform/ui/WindowMessages.h"

namespace platform::ui {
namespace {

class QtMessageBoxes final : public MessageBoxes {
 public:
  MbResult Show(QWidget* parent, const QString& text, const QString& caption, MbIcon icon, MbButtons buttons) override {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    // Plain text keeps file names and other texts from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
      case MbIcon::None: box.setIcon(QMessageBox::NoIcon); break;
      case MbIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
      case MbIcon::Information: box.setIcon(QMessageBox::Information); break;
      case MbIcon::Error: box.setIcon(QMessageBox::Critical); break;
      case MbIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
      case MbButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
      case MbButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
      case MbButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
      case MbButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    box.exec();
    // A close that matches no known standard button falls through to CloseAnswer.
    switch (box.standardButton(box.clickedButton())) {
      case QMessageBox::Ok: return MbResult::Ok;
      case QMessageBox::Yes: return MbResult::Yes;
      case QMessageBox::No: return MbResult::No;
      case QMessageBox::Cancel: return MbResult::Cancel;
      default: return CloseAnswer(buttons);
    }
  }
};

// Not owned; null means the Qt implementation.
MessageBoxes* installed = nullptr;

}  // namespace

MessageBoxes::~MessageBoxes() {
  if (installed == this) installed = nullptr;
}

MessageBoxes& Boxes() {
  static QtMessageBoxes qtBoxes;
  return installed != nullptr ? *installed : qtBoxes;
}

void SetBoxes(MessageBoxes* boxes) { installed = boxes; }

MbResult CloseAnswer(MbButtons buttons) {
  switch (buttons) {
    case MbButtons::Ok: return MbResult::Ok;
    // Yes/No has no Cancel, so closing it answers No.
    case MbButtons::YesNo: return MbResult::No;
    case MbButtons::OkCancel:
    case MbButtons::YesNoCancel: break;
  }
  return MbResult::Cancel;
}

// Null when no window is registered for the main window id, or when that object is not a widget.
QWidget* MainWindowWidget() { return qobject_cast<QWidget*>(FindWindowObject(MainWindowId())); }

QString AppName() {
  const QString name = QString::fromStdString(platform::ProgramName());
  // Falls back to Qt's application name when the program name is empty.
  return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

MbResult AppMessageBox(const QString& text, MbIcon icon, MbButtons buttons) {
  return Boxes().Show(MainWindowWidget(), text, AppName(), icon, buttons);
}

}  // namespace platform::ui
