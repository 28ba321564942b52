// Every character of the window's texts is drawn, in the window's font as it
// stands on this platform and screen scale: each character's share of a text's
// width holds ink. Run under wine at several scales (QT_SCALE_FACTOR).

#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include "platform/gui/description/form_font.h"
#include "tests/app/test_window.h"

namespace {

bool ColumnsHoldInk(const QImage& image, int left, int right) {
  for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (qGray(image.pixel(x, y)) < 128) return true;
    }
  }
  return false;
}

// The characters of the label's text that leave no ink where the label draws them
// (it draws its text from its left edge).
QString InklessCharacters(QLabel& label) {
  const QImage image = label.grab().toImage();
  const qreal scale = image.devicePixelRatio();
  const QFontMetricsF metrics(label.font());
  const QString text = label.text();
  QString inkless;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isSpace()) continue;
    const qreal left = metrics.horizontalAdvance(text.left(i));
    const qreal right = metrics.horizontalAdvance(text.left(i + 1));
    if (!ColumnsHoldInk(image, qFloor(left * scale), qCeil(right * scale))) inkless += text[i];
  }
  return inkless;
}

// `text` drawn by a label in `font`, as `widget` would draw it.
QString InklessCharacters(const QString& text, const QFont& font) {
  QLabel label(text);
  label.setFont(font);
  label.adjustSize();
  return InklessCharacters(label);
}

}  // namespace

class TestFormGlyphs : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(CreateTestWindow(dialogs_)); }
  void cleanup() { DestroyTestWindow(); }

  void everyLabelDrawsEveryCharacter() {
    for (QLabel* label : Form1->findChildren<QLabel*>()) {
      QVERIFY2(!label->text().isEmpty(), qPrintable(label->objectName()));
      QCOMPARE(InklessCharacters(*label), QString());
    }
  }

  void textsDrawEveryCharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widget");
    QTest::newRow("the ID column's header") << "ID" << "ListView1";
    QTest::newRow("typed into the raw-text field") << "IIII" << "SendEdit";
    QTest::newRow("every capital in the ID field") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ" << "Edit_MsgID";
    QTest::newRow("digits and signs on a button") << "0123456789()[]{}.,;:!?/|\\-_+=*&%$#@'\"<>~^`"
                                                  << "Button_Send";
  }
  void textsDrawEveryCharacter() {
    QFETCH(QString, text);
    QFETCH(QString, widget);
    QWidget* shown = Form1->findChild<QWidget*>(widget);
    QVERIFY(shown);
    QCOMPARE(InklessCharacters(text, shown->font()), QString());
  }

  void headerCaptionsDrawEveryCharacter() {
    QHeaderView* header = Form1->ListView1->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
      const QString caption = Form1->ListView1->model()->headerData(column, Qt::Horizontal).toString();
      QCOMPARE(InklessCharacters(caption, header->font()), QString());
    }
  }

  // The window keeps the described pixel size, whichever face draws it, so that its
  // layout at 96 dpi stays as described; a stand-in face is one of the comparable ones.
  void fontKeepsItsSizeInADescribedOrComparableFace() {
    const QFontInfo shown(Form1->Label3->font());
    QCOMPARE(shown.pixelSize(), 11);
    const QString family = Form1->font().family();
    QVERIFY2(family == "MS Sans Serif" || kStandInFaces.contains(family), qPrintable(family));
  }

 private:
  DialogRecorder dialogs_;
};

CONSOLE_TEST_MAIN(TestFormGlyphs)
#include "tst_form_glyphs_wine.moc"
