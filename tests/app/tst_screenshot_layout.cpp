// docs/screenshot.png against the window as it is now: every framed control
// (buttons, boxes, fields, the list, the groups) must have its border in the
// picture where the window places it. The places come from the window's
// description, not from the font, so the check holds whatever face or Qt
// version drew the picture; a control moved, resized or added since the
// picture was taken fails it. Remake the picture with
//   bash scripts/console.sh --screenshot docs/screenshot.png --stop-after 1

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>

#include "tests/app/test_window.h"

namespace {

// A border: the grey step between a pixel on the control's edge and its neighbour outside,
// found on most of the edge's length, give or take a pixel for the style's own inset.
constexpr int kStep = 10;
constexpr double kFoundShare = 0.8;
constexpr int kCornerSkip = 4;
constexpr int kSlack = 1;

struct Edge {
  QPoint start;    // the edge's first pixel inside the control
  QPoint along;    // unit step along the edge
  QPoint outward;  // unit step out of the control
  int length;
};

int Grey(const QImage& image, QPoint p) {
  return image.rect().contains(p) ? qGray(image.pixel(p)) : -1000;
}

bool BorderAt(const QImage& image, QPoint inside, QPoint outward) {
  for (int shift = -kSlack; shift <= kSlack; ++shift) {
    const QPoint p = inside + outward * shift;
    if (std::abs(Grey(image, p) - Grey(image, p + outward)) >= kStep) return true;
  }
  return false;
}

double FoundShare(const QImage& image, const Edge& edge) {
  int found = 0;
  int looked = 0;
  for (int i = kCornerSkip; i < edge.length - kCornerSkip; ++i, ++looked) {
    found += BorderAt(image, edge.start + edge.along * i, edge.outward) ? 1 : 0;
  }
  return looked > 0 ? double(found) / looked : 0;
}

// A group's top edge runs through its title, whose height is the font's: left out.
bool HasFrame(const QWidget* w) {
  return (qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QCheckBox*>(w)) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QGroupBox*>(w);
}

// The framed controls' edges not found in `image`, as "Name side".
QStringList MissingBorders(const QImage& image, QWidget* window) {
  QStringList missing;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || !HasFrame(w) || !w->parentWidget() ||
        w->parentWidget()->objectName().isEmpty()) {
      continue;  // a control's own parts (a list's viewport, a box's arrow) have no name of the description
    }
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    std::vector<std::pair<QString, Edge>> edges{
        {"left", {r.topLeft(), {0, 1}, {-1, 0}, r.height()}},
        {"right", {r.topRight(), {0, 1}, {1, 0}, r.height()}},
        {"bottom", {r.bottomLeft(), {1, 0}, {0, 1}, r.width()}}};
    if (!qobject_cast<QGroupBox*>(w)) edges.push_back({"top", {r.topLeft(), {1, 0}, {0, -1}, r.width()}});
    for (const auto& [side, edge] : edges) {
      const double share = FoundShare(image, edge);
      if (share < kFoundShare) missing << QString("%1 %2 (%3 %)").arg(w->objectName(), side).arg(int(share * 100));
    }
  }
  return missing;
}

bool Mentions(const QStringList& missing, const QString& pattern) {
  return !missing.filter(QRegularExpression(pattern)).isEmpty();
}

}  // namespace

class TestScreenshotLayout : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(CreateTestWindow(dialogs));
    QVERIFY(screenshot.load(CONSOLE_SCREENSHOT));
  }
  void cleanup() { DestroyTestWindow(); }

  void screenshotShowsTheWindowsLayout() {
    QCOMPARE(screenshot.size(), Form1->size());
    const QStringList missing = MissingBorders(screenshot, Form1);
    QVERIFY2(missing.isEmpty(), qPrintable("not where the window has them now: " + missing.join(", ") +
                                           "; remake docs/screenshot.png with scripts/console.sh --screenshot"));
  }

  // The check itself: a control moved by a few pixels, or grown, is found out.
  void aMovedOrResizedControlFailsTheCheck() {
    Form1->Button_Send->move(Form1->Button_Send->pos() + QPoint(0, 6));
    Form1->Edit_D3->resize(Form1->Edit_D3->width() + 4, Form1->Edit_D3->height());
    Form1->GroupBox3->move(Form1->GroupBox3->pos() + QPoint(3, 0));
    const QStringList missing = MissingBorders(screenshot, Form1);
    QVERIFY2(Mentions(missing, "^Button_Send (top|bottom) "), qPrintable(missing.join(", ")));
    QVERIFY2(Mentions(missing, "^Edit_D3 right "), qPrintable(missing.join(", ")));
    QVERIFY2(Mentions(missing, "^GroupBox3 (left|right) "), qPrintable(missing.join(", ")));
    QVERIFY2(!Mentions(missing, "^Button_Exit "), qPrintable(missing.join(", ")));
  }

 private:
  DialogRecorder dialogs;
  QImage screenshot;
};

CONSOLE_TEST_MAIN(TestScreenshotLayout)
#include "tst_screenshot_layout.moc"
