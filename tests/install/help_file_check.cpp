// Reads the help file the way the help window does (UTF-8 into Qt's rich
// text) and checks what the window and its readers rely on:
//   - the bytes are UTF-8 and the text is taken for HTML, not shown as tags;
//   - the document has a title (the help window's caption);
//   - headings nest without skipping a level (the contents tree);
//   - every heading has text and exactly one anchor, and no anchor is
//     defined twice;
//   - every link points at an anchor inside the file;
//   - with source folders given, every message heading (an <h3> whose anchor
//     begins with "msg-") is still a text of the program: each fixed part of
//     it is found in the sources, so a reworded message can't leave the help
//     describing a text that no longer appears.
// Prints one line per fault, naming the heading or link, and fails.
//   tavrin_help_check HELP_FILE [SOURCE_FOLDER...]

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <cstdio>

namespace {

int faults = 0;

void Fault(const QString& text) {
  std::fprintf(stderr, "FAIL: %s\n", text.toUtf8().constData());
  ++faults;
}

struct TLink {
  QString Href;
  QString Where;  // the text of the block that holds it
};

// The C++ sources of the given folders as one text, with adjacent string
// literals joined and the line-break escapes inside them dropped, so that a
// message written over several literals reads as one.
QString ProgramText(const QStringList& folders) {
  QString all;
  for (const QString& folder : folders) {
    QDirIterator files(folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile source(files.next());
      if (!source.open(QIODevice::ReadOnly)) {
        Fault(QStringLiteral("can't read %1").arg(source.fileName()));
        continue;
      }
      all += QString::fromUtf8(source.readAll()) + QLatin1Char('\n');
    }
  }
  static const QRegularExpression adjacentLiterals(QStringLiteral("\"\\s*\"|\\\\r|\\\\n"));
  return all.replace(adjacentLiterals, QString());
}

// The fixed parts of a message heading: the text between the placeholders
// (ファイル名), (パス), (名前), (数), 「...」 and （理由）, split after each full stop.
QStringList FixedParts(const QString& heading) {
  static const QRegularExpression placeholders(
      QStringLiteral("\\(ファイル名\\)|\\(パス\\)|\\(名前\\)|\\(数\\)|「\\.\\.\\.」|（理由）| / "));
  static const QRegularExpression sentenceEnd(QStringLiteral("(?<=。)"));
  QStringList parts;
  for (const QString& piece : heading.split(placeholders)) {
    for (const QString& sentence : piece.split(sentenceEnd)) {
      if (!sentence.trimmed().isEmpty()) parts << sentence.trimmed();
    }
  }
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s HELP_FILE [SOURCE_FOLDER...]\n", argv[0]);
    return 2;
  }
  QStringList sourceFolders;
  for (int i = 2; i < argc; ++i) sourceFolders << QString::fromLocal8Bit(argv[i]);
  const QString program = ProgramText(sourceFolders);
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "FAIL: can't open %s: %s\n", argv[1], file.errorString().toUtf8().constData());
    return 1;
  }
  const QByteArray bytes = file.readAll();

  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString html = utf8(bytes);
  if (utf8.hasError()) Fault("the file is not valid UTF-8");
  if (!Qt::mightBeRichText(html)) Fault("the text would be shown as plain text, not as HTML");

  QTextDocument doc;
  doc.setHtml(html);
  if (doc.metaInformation(QTextDocument::DocumentTitle).trimmed().isEmpty()) Fault("no <title>");
  const QString plain = doc.toPlainText();
  for (const char* tag : {"<h", "<a ", "</", "<p>"}) {
    if (plain.contains(QLatin1String(tag))) Fault(QStringLiteral("markup shown as text: %1").arg(tag));
  }

  QHash<QString, int> anchors;  // name -> times defined
  QList<TLink> links;
  int headings = 0;
  int messages = 0;
  int lastLevel = 0;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    QStringList names;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      for (const QString& name : format.anchorNames()) {
        if (!names.contains(name)) names << name;
      }
      if (format.isAnchor() && !format.anchorHref().isEmpty()) {
        const TLink link{format.anchorHref(), block.text().left(40)};
        if (links.isEmpty() || links.last().Href != link.Href || links.last().Where != link.Where) links << link;
      }
    }
    for (const QString& name : names) ++anchors[name];

    const int level = block.blockFormat().headingLevel();
    if (level <= 0) continue;
    ++headings;
    const QString text = block.text().trimmed();
    if (text.isEmpty()) Fault(QStringLiteral("an empty heading (level %1)").arg(level));
    if (level > lastLevel + 1) Fault(QStringLiteral("heading \"%1\" skips from level %2 to %3").arg(text).arg(lastLevel).arg(level));
    lastLevel = level;
    if (names.size() != 1) {
      Fault(QStringLiteral("heading \"%1\" has %2 anchors, not one").arg(text).arg(names.size()));
    } else if (level == 3 && names.first().startsWith(QLatin1String("msg-")) && !sourceFolders.isEmpty()) {
      ++messages;
      for (const QString& part : FixedParts(text)) {
        if (!program.contains(part)) {
          Fault(QStringLiteral("message \"%1\": \"%2\" is no text of the program").arg(text, part));
        }
      }
    }
  }
  if (headings == 0) Fault("no headings: the contents would be empty");

  for (auto it = anchors.cbegin(); it != anchors.cend(); ++it) {
    if (it.value() > 1) Fault(QStringLiteral("anchor \"%1\" is defined %2 times").arg(it.key()).arg(it.value()));
  }
  for (const TLink& link : links) {
    if (!link.Href.startsWith(QLatin1Char('#'))) {
      Fault(QStringLiteral("link \"%1\" (in \"%2\") leaves the help file").arg(link.Href, link.Where));
    } else if (!anchors.contains(link.Href.mid(1))) {
      Fault(QStringLiteral("link \"%1\" (in \"%2\") has no anchor").arg(link.Href, link.Where));
    }
  }

  std::printf("%d headings, %lld anchors, %lld links, %d messages checked\n", headings,
              static_cast<long long>(anchors.size()), static_cast<long long>(links.size()), messages);
  return faults == 0 ? 0 : 1;
}
