#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <map>
#include <vector>

namespace plain_text_views_test {
namespace {

// Qt's text items read markup unless told otherwise, and so do the labels the
// controls' style draws for a button, a menu entry, a list row, a tooltip, a
// placeholder or a dialog title. A name from outside read as markup restyles
// the screen or makes every viewer fetch a picture from the sender's address.
// The views therefore use the plain controls (PlainText, PlainLabel,
// PlainMenuItem, PlainItemDelegate) or state the text format; the style's own
// labels carry only the views' own words.

// Text items that draw `text` themselves.
const QStringList kTextItems{QStringLiteral("Text"), QStringLiteral("Label"),
                             QStringLiteral("TextEdit"), QStringLiteral("TextArea")};
// Controls whose style draws `text` with a label of its own.
const QStringList kStyledLabels{QStringLiteral("Button"),        QStringLiteral("ToolButton"),
                                QStringLiteral("RoundButton"),   QStringLiteral("DelayButton"),
                                QStringLiteral("ItemDelegate"),  QStringLiteral("MenuItem"),
                                QStringLiteral("CheckBox"),      QStringLiteral("Switch"),
                                QStringLiteral("RadioButton"),   QStringLiteral("TabButton"),
                                QStringLiteral("CheckDelegate"), QStringLiteral("SwitchDelegate"),
                                QStringLiteral("RadioDelegate"), QStringLiteral("MenuBarItem"),
                                QStringLiteral("Action")};
// Controls whose style draws `title`.
const QStringList kStyledTitles{QStringLiteral("Dialog"), QStringLiteral("Menu"),
                                QStringLiteral("GroupBox")};
// Properties that any item's style draws.
const QStringList kStyledAnywhere{QStringLiteral("ToolTip.text"),
                                  QStringLiteral("placeholderText")};

struct Binding {
  QString value;  // the first line of the value
  int line = 0;
};

struct Block {
  QString type;
  int line = 0;
  std::map<QString, Binding> bindings;  // the block's own, by name
};

struct QmlFile {
  QString name;  // the component it defines
  QString text;  // comments blanked
  std::vector<Block> blocks;
};

// Blanks comments; with `strings`, also the insides of string literals. Line
// breaks stay, so offsets and lines match the source.
QString blanked(const QString& source, bool strings) {
  QString out = source;
  for (qsizetype i = 0; i < out.size();) {
    const auto blank = [&out](qsizetype from, qsizetype to) {
      for (qsizetype k = from; k < to; ++k)
        if (out[k] != u'\n') out[k] = u' ';
    };
    if (out.mid(i, 2) == QStringLiteral("//")) {
      qsizetype end = out.indexOf(u'\n', i);
      if (end < 0) end = out.size();
      blank(i, end);
      i = end;
    } else if (out.mid(i, 2) == QStringLiteral("/*")) {
      qsizetype end = out.indexOf(QStringLiteral("*/"), i + 2);
      end = end < 0 ? out.size() : end + 2;
      blank(i, end);
      i = end;
    } else if (out[i] == u'"' || out[i] == u'\'' || out[i] == u'`') {
      const QChar quote = out[i];
      qsizetype end = i + 1;
      while (end < out.size() && out[end] != quote) end += out[end] == u'\\' ? 2 : 1;
      if (strings) blank(i + 1, std::min(end, out.size()));
      i = end + 1;
    } else {
      ++i;
    }
  }
  return out;
}

QmlFile parsed(const QString& name, const QString& source) {
  QmlFile file{name, blanked(source, false), {}};
  const QString shape = blanked(source, true);
  static const QRegularExpression opening(QStringLiteral("(?<![\\w.])([A-Z]\\w*)\\s*\\{"));
  static const QRegularExpression binding(QStringLiteral("^\\s*([\\w.]+)\\s*:\\s*(.*?)\\s*$"));
  int line = 1;
  qsizetype counted = 0;
  for (auto it = opening.globalMatch(shape); it.hasNext();) {
    const auto match = it.next();
    for (; counted < match.capturedStart(); ++counted)
      if (shape[counted] == u'\n') ++line;
    Block block{match.captured(1), line, {}};
    // The block's own level: nested blocks' insides left out.
    QString own;
    int depth = 0;
    for (qsizetype i = match.capturedEnd() - 1; i < shape.size(); ++i) {
      if (shape[i] == u'{') ++depth;
      if (shape[i] == u'}' && --depth == 0) break;
      if (depth == 1 && shape[i] != u'{') own += file.text[i];
      if (depth > 1 && shape[i] == u'\n') own += u'\n';
    }
    const QStringList lines = own.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
      const auto found = binding.match(lines[n]);
      if (found.hasMatch())
        block.bindings.emplace(found.captured(1), Binding{found.captured(2), block.line + n});
    }
    file.blocks.push_back(std::move(block));
  }
  return file;
}

// A string literal, or a choice between two (`busy ? "Anhalten" : "Abspielen"`).
bool isLiteral(const QString& value) {
  static const QString literal = QStringLiteral("(\"([^\"\\\\]|\\\\.)*\"|'([^'\\\\]|\\\\.)*')");
  static const QRegularExpression words(
      QStringLiteral("^(") + literal + QStringLiteral("|[^\"'?]+\\?\\s*") + literal +
      QStringLiteral("\\s*:\\s*") + literal + QStringLiteral(")\\s*;?$"));
  return words.match(value).hasMatch();
}

// The name of the file's own property that `value` only passes on
// (`prop` or `someId.prop`), or empty.
QString forwardedProperty(const QmlFile& file, const QString& value) {
  static const QRegularExpression passOn(QStringLiteral("^(?:\\w+\\.)?(\\w+)$"));
  const auto match = passOn.match(value);
  if (!match.hasMatch()) return {};
  const QString property = match.captured(1);
  const QRegularExpression declared(
      QStringLiteral("\\bproperty\\s+\\w+\\s+") + property + QStringLiteral("\\b\\s*(:\\s*(.*))?$"),
      QRegularExpression::MultilineOption);
  const auto declaration = declared.match(file.text);
  if (!declaration.hasMatch()) return {};
  // A default of its own must be the view's own words too.
  if (!declaration.captured(2).isEmpty() && !isLiteral(declaration.captured(2).trimmed()))
    return {};
  return property;
}

// Where outside text could reach a label that reads markup, one line each.
QStringList findings(const std::vector<QmlFile>& files) {
  QStringList found;
  const auto where = [](const QmlFile& file, int line) {
    return file.name + QStringLiteral(".qml:") + QString::number(line) + QStringLiteral(": ");
  };
  // A styled label fed from a property of the file: every use must give words.
  const auto checkUses = [&](const QmlFile& owner, const QString& property) {
    for (const auto& file : files)
      for (const auto& block : file.blocks) {
        if (block.type != owner.name) continue;
        const auto use = block.bindings.find(property);
        if (use != block.bindings.end() && !isLiteral(use->second.value))
          found << where(file, use->second.line) + property + QStringLiteral(" of ") + owner.name +
                       QStringLiteral(" is drawn by the style and must be the view's own words");
      }
  };
  const auto checkStyled = [&](const QmlFile& file, const Block& block, const QString& property) {
    const auto bound = block.bindings.find(property);
    if (bound == block.bindings.end() || isLiteral(bound->second.value)) return;
    const QString forwarded = forwardedProperty(file, bound->second.value);
    if (!forwarded.isEmpty()) {
      checkUses(file, forwarded);
      return;
    }
    found << where(file, bound->second.line) + block.type + QStringLiteral(" draws ") + property +
                 QStringLiteral(" with the style's label: use a plain control");
  };
  for (const auto& file : files)
    for (const auto& block : file.blocks) {
      if (kTextItems.contains(block.type) && !block.bindings.contains(QStringLiteral("textFormat")))
        found << where(file, block.line) + block.type +
                     QStringLiteral(" without textFormat: use PlainText or PlainLabel");
      if (kStyledLabels.contains(block.type) &&
          !block.bindings.contains(QStringLiteral("contentItem")))
        checkStyled(file, block, QStringLiteral("text"));
      if (kStyledTitles.contains(block.type)) checkStyled(file, block, QStringLiteral("title"));
      for (const auto& property : kStyledAnywhere) checkStyled(file, block, property);
    }
  found.removeDuplicates();
  return found;
}

std::vector<QmlFile> files(std::initializer_list<std::pair<const char*, const char*>> sources) {
  std::vector<QmlFile> out;
  for (const auto& [name, source] : sources)
    out.push_back(parsed(QString::fromUtf8(name), QString::fromUtf8(source)));
  return out;
}

struct ScanCase {
  const char* what;
  std::vector<QmlFile> views;
  int findings;
};

TEST(PlainTextViews, TheScanTellsPlainFromMarkup) {
  const std::vector<ScanCase> cases{
      {"a bare Text", files({{"A", "Item { Text { text: model.name } }"}}), 1},
      {"a bare Label inside a delegate",
       files({{"A", "ListView { delegate: Label {\n text: modelData\n } }"}}), 1},
      {"a TextEdit without format", files({{"A", "TextEdit { text: x }"}}), 1},
      {"a stated format", files({{"A", "Text {\n textFormat: Text.PlainText\n text: x\n}"}}), 0},
      {"the plain controls",
       files({{"A", "Column { PlainText { text: a }\n PlainLabel { text: b } }"}}), 0},
      {"Text in a string or a comment",
       files({{"A", "Item { // Text {\n property string s: \"Label {\"\n }"}}), 0},
      {"braces in a string", files({{"A", "Item { Label { text: \"\\u{1F464}\" } }"}}), 1},
      {"a name on a menu entry", files({{"A", "Menu { MenuItem { text: user.name } }"}}), 1},
      {"own words on a button", files({{"A", "Button { text: \"Senden\" }"}}), 0},
      {"a choice between own words",
       files({{"A", "Button { text: busy ? \"Anhalten\" : 'Abspielen' }"}}), 0},
      {"a conditional title", files({{"A", "Dialog { title: a ? \"x\" : b }"}}), 1},
      {"a row with its own label",
       files({{"A",
               "ItemDelegate {\n text: model.name\n contentItem: PlainText { text: parent.text "
               "}\n}"}}),
       0},
      {"a tooltip with a name", files({{"A", "Item { ToolTip.text: model.name }"}}), 1},
      {"a forwarded property given words",
       files({{"Knopf", "AbstractButton { id: b\n property string help\n ToolTip.text: b.help\n}"},
              {"B", "Row { Knopf { help: \"Senden\" } }"}}),
       0},
      {"a forwarded property given a name",
       files({{"Knopf", "AbstractButton { id: b\n property string help\n ToolTip.text: b.help\n}"},
              {"B", "Row { Knopf { help: \"Senden\" }\n Knopf { help: model.name } }"}}),
       1},
      {"a forwarded property whose default is a name",
       files(
           {{"Feld",
             "TextField { id: f\n property string hint: model.name\n placeholderText: f.hint\n}"}}),
       1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<int>(findings(c.views).size()), c.findings)
        << c.what << "\n"
        << findings(c.views).join(u'\n').toStdString();
}

TEST(PlainTextViews, EveryViewDrawsOutsideTextPlainly) {
  std::vector<QmlFile> views;
  QDirIterator it(QStringLiteral(TAVRIN_APP_SOURCE_DIR), {QStringLiteral("*.qml")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    views.push_back(parsed(QFileInfo(file).baseName(), QString::fromUtf8(file.readAll())));
  }
  ASSERT_GT(views.size(), 50u);
  const QStringList found = findings(views);
  EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

}  // namespace
}  // namespace plain_text_views_test
