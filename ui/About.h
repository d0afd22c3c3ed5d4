#pragma once
// The About box: the program's name, its version, and Readme.txt from the
// program's folder (or a built-in notice when there is none). A new box is
// made at each opening, so the read-me file is read afresh each time.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmAbout final : public QDialog {
  Q_OBJECT
public:
  // `readmePath` empty: Readme.txt beside the program.
  explicit TfrmAbout(QWidget* parent = nullptr, const QString& readmePath = QString());

  QLabel* lblName = nullptr;
  QLabel* lblFileVersion = nullptr;
  QPlainTextEdit* memReadme = nullptr;
  QPushButton* btnOk = nullptr;

  // "2.2.2 (Build 55)": the version the program was built as.
  static QString GetVersionString();
  // Readme.txt in the program's own folder.
  static QString DefaultReadmePath();
  // The notice shown when there is no read-me file: nine lines.
  static QStringList BuiltInNotice();

protected:
  // OK is also the cancel button: Esc and the close box close with OK too.
  void reject() override { accept(); }
  // Centred on the screen (its parent's, else the primary one), not on the parent.
  void showEvent(QShowEvent* event) override;

private:
  void FormCreate(const QString& readmePath);
};
