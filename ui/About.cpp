/*
 * Builds the fixed-size About dialog: a bold name label, a right-aligned version label, a
 * read-only text field and an OK button. FormCreate first fills the field with the built-in
 * notice. It replaces that notice with a read-me file only when the file exists, can be read and
 * decodes, trying UTF-8 first and then Shift_JIS. Line endings are normalised to LF.
 */
#include "About.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>

#include "Dialogs.h"
#include "Fonts.h"
#include "TavrinVersion.h"
#include "workers/WorkerPorts.h"

// The title bar is customised to keep the title and the close button.
TfrmAbout::TfrmAbout(QWidget* parent, const QString& readmePath)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("frmAbout");
  setWindowTitle(QStringLiteral("バージョン情報"));
  setFont(tavrin::WindowFont());
  setFixedSize(451, 242);

  lblName = new QLabel(QStringLiteral("Tavrin"), this);
  lblName->setObjectName("lblName");
  QFont bold = tavrin::WindowFont();
  bold.setBold(true);
  lblName->setFont(bold);
  lblName->move(12, 12);
  lblName->adjustSize();

  lblFileVersion = new QLabel(this);
  lblFileVersion->setObjectName("lblFileVersion");
  lblFileVersion->setAlignment(Qt::AlignRight | Qt::AlignTop);
  lblFileVersion->setAttribute(Qt::WA_TranslucentBackground);

  memReadme = new QPlainTextEdit(this);
  memReadme->setObjectName("memReadme");
  memReadme->setAccessibleName(QStringLiteral("説明"));
  memReadme->setGeometry(12, 28, 426, 175);
  memReadme->setReadOnly(true);
  // Read-only, but the text can still be selected and copied from the keyboard.
  memReadme->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memReadme->setLineWrapMode(QPlainTextEdit::NoWrap);
  memReadme->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memReadme->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memReadme->setFont(tavrin::FixedFont());
  // Setting Base to the Button colour makes the text field look like part of the dialog rather
  // than an input.
  memReadme->setBackgroundRole(QPalette::Button);
  QPalette palette = memReadme->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  memReadme->setPalette(palette);
  // Read-only, so Return is not taken by the field and reaches the OK button.
  memReadme->setTabChangesFocus(true);

  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName("btnOk");
  btnOk->setGeometry(369, 209, 75, 25);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

  // Focus starts on OK, and Tab moves from OK to the text field.
  setTabOrder(btnOk, memReadme);
  btnOk->setFocus();

  // An empty path means the Readme.txt next to the executable.
  FormCreate(readmePath.isEmpty() ? DefaultReadmePath() : readmePath);
}

void TfrmAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres the dialog relative to the parent's top-level window, or relative to the screen when
  // there is no parent.
  tavrin::CentreOnScreen(*this, parentWidget() ? parentWidget()->window() : nullptr);
}

QString TfrmAbout::GetVersionString() {
  return QString("%1.%2.%3 (Build %4)")
      .arg(TAVRIN_VERSION_MAJOR)
      .arg(TAVRIN_VERSION_MINOR)
      .arg(TAVRIN_VERSION_PATCH)
      .arg(TAVRIN_VERSION_BUILD);
}

QString TfrmAbout::DefaultReadmePath() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/Readme.txt");
}

QStringList TfrmAbout::BuiltInNotice() {
  return {
      QStringLiteral("このソフトウェアはフリーソフトウェアです。"),
      QStringLiteral("複製・再配布は自由に行ってかまいません。"),
      QStringLiteral("ただし、雑誌の付録やCD-ROMなど、ネットワーク以外の商用媒体で"),
      QStringLiteral("配布される場合は、事前または事後に作者までご連絡ください。"),
      QStringLiteral("ネットワークでの配布も、できればご一報いただけると幸いです。"),
      QString(),
      QStringLiteral("作者 : Tavrin 開発チーム"),
      QStringLiteral("連絡先 : プロジェクトの課題管理ページ"),
      QStringLiteral("（ご意見・不具合の報告をお待ちしています）"),
  };
}

void TfrmAbout::FormCreate(const QString& readmePath) {
  lblFileVersion->setText(GetVersionString());
  lblFileVersion->adjustSize();
  // Right edge fixed at x = 438, whatever the text's width.
  lblFileVersion->move(438 - lblFileVersion->width(), 12);

  // The notice is set first, so it stays visible when the read-me is missing or fails to load.
  memReadme->setPlainText(BuiltInNotice().join('\n'));
  // A missing path, or a folder, silently keeps the notice.
  if (!QFileInfo(readmePath).isFile()) return;

  QFile file(readmePath);
  if (!file.open(QIODevice::ReadOnly)) {
    tavrin::ShowMessageBox(QStringLiteral("ファイル %1 は開けません.").arg(QDir::toNativeSeparators(readmePath)),
                           QStringLiteral("Tavrin"), tavrin::MB_ICONERROR | tavrin::MB_OK);
    return;
  }
  const QByteArray bytes = file.readAll();
  // A read error gets the same message as an open failure.
  if (file.error() != QFileDevice::NoError) {
    tavrin::ShowMessageBox(QStringLiteral("ファイル %1 は開けません.").arg(QDir::toNativeSeparators(readmePath)),
                           QStringLiteral("Tavrin"), tavrin::MB_ICONERROR | tavrin::MB_OK);
    return;
  }
  // The system's text encoding (UTF-8 here); a read-me written on Windows in
  // Shift_JIS still reads when it is not valid UTF-8.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  // If Shift_JIS is unavailable or also reports errors, the UTF-8 text with its replacement
  // characters is kept.
  if (utf8.hasError()) {
    QStringDecoder sjis("Shift_JIS");
    if (sjis.isValid()) {
      const QString decoded = sjis.decode(bytes);
      if (!sjis.hasError()) text = decoded;
    }
  }
  // Lines end at CR LF, a lone CR or a lone LF.
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = text.split(lineEnd);
  // A final line ending leaves an empty last piece: "a\nb\n" splits to a, b and an empty piece,
  // and the empty piece is dropped. An empty file stays one empty line.
  if (!lines.isEmpty() && lines.back().isEmpty() && lines.size() > 1) lines.removeLast();
  memReadme->setPlainText(lines.join('\n'));
}
