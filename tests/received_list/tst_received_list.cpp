// The received message list on the real widgets: the cells of a row, the
// numbering, Clear, the 500-row cap and the one-row scroll step.

#include <QAccessible>
#include <QPaintEvent>
#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <vector>

#include "app/received_list/received_list.h"
#include "platform/gui/list/cached_scroll_bar_style.h"
#include "tests/app/test_window.h"
#include "tests/receive/received_rows.h"
#include "tests/uart_recorder/uart_recorder.h"

namespace {

CanMessage Message(std::uint16_t mode, std::uint32_t id, std::uint16_t rtr, std::uint16_t dlc,
                   std::array<std::uint8_t, 8> data = {}) {
  return CanMessage{mode, id, rtr, dlc, data};
}

const CanMessage kAnyMessage = Message(0, 0x123, 0, 2, {0x11, 0x22});

QStringList Numbers() {
  QStringList numbers;
  for (int row = 0; row < RowCount(); ++row) numbers << CellText(row, 0);
  return numbers;
}

int RowComplete() { return Form1->ListView1->property("RowComplete").toInt(); }

void AddRows(int count) {
  for (int i = 0; i < count; ++i) AddReceivedRow(kAnyMessage);
}

// Rows that fit whole into the list's viewport.
int FullyVisibleRows(const QTableView* list) { return list->viewport()->height() / list->rowHeight(0); }

bool LastRowFullyVisible(const QTableView* list) {
  const QRect last = list->visualRect(list->model()->index(RowCount() - 1, 0));
  return list->viewport()->rect().contains(last);
}

// The area of each paint a widget gets.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<QRect> painted;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.push_back(static_cast<QPaintEvent*>(event)->region().boundingRect());
    return false;
  }
};

// How many events of one type a widget gets.
class EventCounter : public QObject {
 public:
  EventCounter(QWidget* widget, QEvent::Type type) : type_(type) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == type_) ++count;
    return false;
  }

 private:
  QEvent::Type type_;
};

// What the window shows of a widget: its area of the window's backing store.
QImage OnScreen(const QWidget* widget) {
  const QPoint at = widget->mapTo(Form1, QPoint(0, 0));
  return Form1->screen()
      ->grabWindow(Form1->winId(), at.x(), at.y(), widget->width(), widget->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// Columns of dark pixels (the text) inside a cell of the shown list, grid lines left out.
std::pair<int, int> InkColumns(const QImage& image, const QRect& cell) {
  int left = -1;
  int right = -1;
  for (int x = cell.left() + 1; x < cell.right() - 1; ++x) {
    for (int y = cell.top() + 1; y < cell.bottom() - 1; ++y) {
      if (qGray(image.pixel(x, y)) < 128) {
        if (left < 0) left = x;
        right = x;
        break;
      }
    }
  }
  return {left, right};
}

// The viewport as the list draws it afresh now: every row the model holds, at its place.
QImage DrawnAfresh(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The viewport drawn by Qt's own item delegate instead of the list's.
QImage DrawnByQtsDelegate(QAbstractItemView* list) {
  QAbstractItemDelegate* ours = list->itemDelegate();
  QStyledItemDelegate qts;
  list->setItemDelegate(&qts);
  const QImage drawn = DrawnAfresh(list->viewport());
  list->setItemDelegate(ours);
  return drawn;
}

// Whether the list's viewport draws as Qt's own delegate draws it. Where not,
// both pictures are kept in the working directory (ours-<what>.png and
// qts-<what>.png) to show where they differ.
bool DrawsAsQtsDelegate(QAbstractItemView* list, const QString& what) {
  const QImage ours = DrawnAfresh(list->viewport());
  const QImage qts = DrawnByQtsDelegate(list);
  if (ours == qts) return true;
  QString name = what;
  name.replace(' ', '-');
  ours.save("ours-" + name + ".png");
  qts.save("qts-" + name + ".png");
  return false;
}

// Whether the list's bars are drawn from their last rendering in the
// application's style. (Windows' native styles animate their bars: there a
// bar on screen need not equal a rendering of it, Qt's own drawing or not.)
bool BarsDrawnFromLastRendering() {
  return CachedScrollBarStyle::DrawsBarsFromOptionAlone(QApplication::style()->name());
}

// A scroll bar as the application's style draws it, over the background it stands on.
QImage DrawnByTheStyle(QScrollBar* bar) {
  QStyle* ours = bar->style();
  bar->setStyle(QApplication::style());
  QImage image(bar->size(), QImage::Format_RGB32);
  image.fill(bar->palette().color(bar->backgroundRole()));
  bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  bar->setStyle(ours);
  return image;
}

CanMessage NumberedMessage(std::uint32_t n) {
  return Message(n % 2, n * 0x10001u, 0, static_cast<std::uint16_t>(n % 9),
                 {std::uint8_t(n), std::uint8_t(n >> 8), 0xA5, 0x5A, 1, 2, 3, 4});
}

void ShowWindow() {
  Form1->show();
  QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

}  // namespace

Q_DECLARE_METATYPE(CanMessage)

class TestReceivedList : public QObject {
  Q_OBJECT

 private slots:
  // The pixel comparisons are made in the style each system's users get.
  void initTestCase() {
#ifdef _WIN32
    QCOMPARE(QApplication::style()->name(), QString("windowsvista"));
#else
    QCOMPARE(QApplication::style()->name(), QString("fusion"));
#endif
  }

  void init() {
    uart_recorder::Reset();
    RecvCount = 0;  // as at program start
    QVERIFY(CreateTestWindow(dialogs));
  }

  void cleanup() { DestroyTestWindow(); }

  void rowShowsTheMessage_data() {
    QTest::addColumn<CanMessage>("message");
    QTest::addColumn<QStringList>("cells");
    const QString _ = " ";
    QTest::newRow("extended data frame, three bytes")
        << Message(1, 0x1ABCDEF, 0, 3, {0x01, 0xA0, 0xFF, 0x55})
        << QStringList{"0", "29-Bit", "1ABCDEF", "N", "3", "01", "A0", "FF", _, _, _, _, _};
    QTest::newRow("standard remote frame shows no data")
        << Message(0, 0x123, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8})
        << QStringList{"0", "11-Bit", "123", "Y", "8", _, _, _, _, _, _, _, _};
    QTest::newRow("identifier without zeros, DLC 0")
        << Message(0, 0x005, 0, 0, {0x0A})
        << QStringList{"0", "11-Bit", "5", "N", "0", _, _, _, _, _, _, _, _};
    QTest::newRow("DLC 9 as decoded, eight data cells")
        << Message(1, 0xFFFFFFFF, 0, 9, {0x0A, 0xFF, 0, 1, 2, 3, 4, 5})
        << QStringList{"0", "29-Bit", "FFFFFFFF", "N", "9", "0A", "FF", "00", "01", "02", "03", "04", "05"};
  }
  void rowShowsTheMessage() {
    QFETCH(CanMessage, message);
    QFETCH(QStringList, cells);
    AddReceivedRow(message);
    QCOMPARE(RowCount(), 1);
    QCOMPARE(RowTexts(0), cells);
    const QAbstractItemModel* rows = Form1->ListView1->model();
    for (int column = 0; column < cells.size(); ++column) {  // cells line up with their headers
      const QVariant header = rows->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
      QCOMPARE(rows->index(0, column).data(Qt::TextAlignmentRole), header);
    }
  }

  void rowsAreNumberedFromZero() {
    QCOMPARE(RowComplete(), 0);
    AddRows(3);
    QCOMPARE(Numbers(), (QStringList{"0", "1", "2"}));
    QCOMPARE(RecvCount, 3);
    QCOMPARE(RowComplete(), 1);
  }

  // While the row is appended the flag is 0 and the number not yet counted.
  void rowIsFlaggedCompleteOnlyOnceFilled() {
    AddRows(2);
    int flagWhileAppending = -1;
    int countWhileAppending = -1;
    connect(Form1->ListView1->model(), &QAbstractItemModel::rowsInserted, this, [&] {
      flagWhileAppending = RowComplete();
      countWhileAppending = RecvCount;
    });
    AddReceivedRow(kAnyMessage);
    QCOMPARE(flagWhileAppending, 0);
    QCOMPARE(countWhileAppending, 2);
    QCOMPARE(RowComplete(), 1);
    QCOMPARE(RecvCount, 3);
  }

  void clearBeforeAnyRowChangesNothing() {
    Click(Form1->Button_Clear);
    QCOMPARE(RowCount(), 0);
    QCOMPARE(RecvCount, 0);
    QCOMPARE(RowComplete(), 0);
    AddReceivedRow(kAnyMessage);
    QCOMPARE(Numbers(), QStringList{"0"});
  }

  void clearEmptiesTheListWithPortOpenOrClosed_data() {
    QTest::addColumn<bool>("portOpen");
    QTest::newRow("port closed") << false;
    QTest::newRow("port open") << true;
  }
  void clearEmptiesTheListWithPortOpenOrClosed() {
    QFETCH(bool, portOpen);
    if (portOpen) Click(Form1->Button_OpenCOM);
    QCOMPARE(COMOpen.load(), portOpen ? 1 : 0);
    AddRows(4);
    Click(Form1->Button_Clear);
    QCOMPARE(RowCount(), 0);
    QCOMPARE(RecvCount, 0);
    QCOMPARE(RowComplete(), 1);
    Click(Form1->Button_Clear);  // again, harmlessly
    QCOMPARE(RowCount(), 0);
    AddRows(2);
    QCOMPARE(Numbers(), (QStringList{"0", "1"}));
  }

  // Clear acts only on a complete row (the flag the list carries).
  void clearWaitsForACompleteRow() {
    AddRows(2);
    Form1->ListView1->setProperty("RowComplete", 0);
    Click(Form1->Button_Clear);
    QCOMPARE(RowCount(), 2);
    QCOMPARE(RecvCount, 2);
  }

  void the501stRowEmptiesTheList() {
    AddRows(kReceivedRowCap);
    QCOMPARE(RowCount(), 500);
    QCOMPARE(CellText(0, 0), QString("0"));
    QCOMPARE(CellText(499, 0), QString("499"));
    QCOMPARE(RecvCount, 500);

    AddReceivedRow(kAnyMessage);
    QCOMPARE(RowCount(), 0);
    QCOMPARE(RecvCount, 0);
    QCOMPARE(RowComplete(), 1);

    AddReceivedRow(Message(0, 0x7FF, 0, 0));
    QCOMPARE(RowTexts(0),
             (QStringList{"0", "11-Bit", "7FF", "N", "0", " ", " ", " ", " ", " ", " ", " ", " "}));
  }

  void rowsCarryOverCloseAndOpenCom() {
    Click(Form1->Button_OpenCOM);
    AddRows(3);
    Click(Form1->Button_CloseCOM);
    QCOMPARE(COMOpen.load(), 0);
    Click(Form1->Button_OpenCOM);
    QCOMPARE(COMOpen.load(), 1);
    QCOMPARE(Numbers(), (QStringList{"0", "1", "2"}));
    AddReceivedRow(kAnyMessage);
    QCOMPARE(Numbers(), (QStringList{"0", "1", "2", "3"}));
    QCOMPARE(RowComplete(), 1);
  }

  // Once the rows overflow the view, every row moves it down by one row, also
  // when rows arrive faster than the event loop lays the view out.
  void eachRowScrollsTheViewOneRow_data() {
    QTest::addColumn<bool>("eventsBetweenRows");
    QTest::newRow("rows in a burst") << false;
    QTest::newRow("events between rows") << true;
  }
  void eachRowScrollsTheViewOneRow() {
    QFETCH(bool, eventsBetweenRows);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    TReceivedListView* list = Form1->ListView1;
    QCOMPARE(list->verticalScrollMode(), QAbstractItemView::ScrollPerItem);
    QScrollBar* bar = list->verticalScrollBar();
    AddReceivedRow(kAnyMessage);
    const int visible = FullyVisibleRows(list);
    QVERIFY2(visible >= 3, qPrintable(QString::number(visible)));

    for (int rows = 2; rows <= visible + 20; ++rows) {
      AddReceivedRow(kAnyMessage);
      if (eventsBetweenRows) QCoreApplication::processEvents();
      QCOMPARE(bar->value(), std::max(0, rows - visible));
      QVERIFY2(LastRowFullyVisible(list), qPrintable(QString("%1 rows").arg(rows)));
    }
    // The view's own layout keeps the position.
    const int position = bar->value();
    QCoreApplication::processEvents();
    QCOMPARE(bar->maximum(), position);
    QCOMPARE(bar->value(), position);
    QVERIFY(LastRowFullyVisible(list));

    // The operator scrolled back to the top: the next row moves the view one row, not to the end.
    bar->setValue(0);
    AddReceivedRow(kAnyMessage);
    QCOMPARE(bar->value(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(list->rowAt(0), 1);
  }

  // Rows of other heights than the first (taller ones above the last, or rows
  // of no height): the last row still shows after every append.
  void lastRowShowsWhateverTheRowsHeights_data() {
    QTest::addColumn<int>("earlierRowsHeight");
    QTest::addColumn<int>("newRowsHeight");
    QTest::newRow("rows above the last twice as tall") << 34 << 17;
    QTest::newRow("rows of no height") << 0 << 0;
  }
  void lastRowShowsWhateverTheRowsHeights() {
    QFETCH(int, earlierRowsHeight);
    QFETCH(int, newRowsHeight);
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    QHeaderView* rowsHeader = list->verticalHeader();
    rowsHeader->setMinimumSectionSize(0);
    rowsHeader->setDefaultSectionSize(newRowsHeight);
    for (int rows = 1; rows <= 30; ++rows) {
      if (rows > 1) rowsHeader->resizeSection(rows - 2, earlierRowsHeight);
      AddReceivedRow(kAnyMessage);
      QScrollBar* bar = list->verticalScrollBar();
      QVERIFY2(bar->value() <= bar->maximum(), qPrintable(QString("%1 rows").arg(rows)));
      if (newRowsHeight > 0) QVERIFY2(LastRowFullyVisible(list), qPrintable(QString("%1 rows").arg(rows)));
    }
  }

  // Once the rows overflow the view, a new row repaints its own strip of the
  // view (the rows above are moved, not drawn again), and nothing repaints
  // the whole view a moment later.
  void eachRowRepaintsOnlyItsOwnStrip() {
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    AddReceivedRow(kAnyMessage);
    AddRows(FullyVisibleRows(list) + 5);
    QTest::qWait(50);
    PaintRecorder paints(list->viewport());
    const int rowHeight = list->rowHeight(0);
    for (int i = 0; i < 10; ++i) {
      paints.painted.clear();
      AddReceivedRow(kAnyMessage);
      QTest::qWait(30);
      QVERIFY2(paints.painted.size() <= 1, qPrintable(QString("%1 paints").arg(paints.painted.size())));
      for (const QRect& area : paints.painted) {
        QVERIFY2(area.height() <= 2 * rowHeight + 2, qPrintable(QString("painted %1 px high").arg(area.height())));
      }
    }
  }

  // Once the vertical bar shows, a row widens its range and nothing else:
  // neither bar is raised again (each raise repaints a bar) and the
  // horizontal bar is not repainted. The bar still comes and goes with the
  // rows: it appears with the first row that overflows, and Clear hides it.
  void widerScrollRangeLaysOutNoScrollBar() {
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    QScrollBar* vertical = list->verticalScrollBar();
    QScrollBar* horizontal = list->horizontalScrollBar();
    for (int round = 0; round < 2; ++round) {
      AddReceivedRow(kAnyMessage);
      const int visible = FullyVisibleRows(list);
      AddRows(visible - 1);
      QTest::qWait(200);
      QVERIFY(!vertical->isVisible());
      AddReceivedRow(kAnyMessage);
      QTest::qWait(200);  // Qt's own re-layout for the bar that appeared is over
      QVERIFY(vertical->isVisible());
      QVERIFY(horizontal->isVisible());  // both shown: Qt's re-layout would raise each over the other

      EventCounter verticalRaises(vertical->parentWidget(), QEvent::ZOrderChange);
      EventCounter horizontalRaises(horizontal->parentWidget(), QEvent::ZOrderChange);
      EventCounter horizontalPaints(horizontal, QEvent::Paint);
      for (int i = 0; i < 10; ++i) {
        AddReceivedRow(kAnyMessage);
        QTest::qWait(10);
      }
      QCOMPARE(verticalRaises.count, 0);
      QCOMPARE(horizontalRaises.count, 0);
      QCOMPARE(horizontalPaints.count, 0);
      QCOMPARE(vertical->maximum(), RowCount() - visible);
      QCOMPARE(vertical->value(), vertical->maximum());

      Form1->Button_ClearClick(Form1->Button_Clear);
      QTest::qWait(30);
      QVERIFY(!vertical->isVisible());
    }
  }

  // Each cell's text is drawn where its column's header aligns it: "No." at
  // the left, the others centred; a blank data cell draws nothing.
  void cellTextIsDrawnAlignedLikeItsHeader() {
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    AddReceivedRow(Message(1, 0x1ABCDEF, 0, 3, {0x01, 0xA0, 0xFF}));
    QTest::qWait(20);
    const QImage image = list->viewport()->grab().toImage();
    for (int column = 0; column < list->model()->columnCount(); ++column) {
      const QRect cell = list->visualRect(list->model()->index(0, column));
      const auto [left, right] = InkColumns(image, cell);
      const QString at = QString("column %1").arg(column);
      if (CellText(0, column) == " ") {
        QVERIFY2(left < 0, qPrintable(at));
        continue;
      }
      QVERIFY2(left >= 0, qPrintable(at));
      if (column == 0) {
        QVERIFY2(left - cell.left() <= 6, qPrintable(at));
      } else {
        QVERIFY2(std::abs((left + right) / 2 - cell.center().x()) <= 2, qPrintable(at));
      }
    }
  }

  // A selected row shows the selection colour across its cells, also once
  // the list has lost the focus.
  void selectedRowShowsTheSelectionColour() {
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    AddRows(2);
    list->selectRow(1);
    Form1->Button_Clear->setFocus();
    QTest::qWait(20);
    const QImage image = list->viewport()->grab().toImage();
    const QColor highlight = list->palette().color(QPalette::Inactive, QPalette::Highlight);
    const QRect blankCell = list->visualRect(list->model()->index(1, 12));  // " ": no text drawn
    QCOMPARE(image.pixelColor(blankCell.center()), highlight);
    const QRect unselected = list->visualRect(list->model()->index(0, 12));
    QVERIFY(image.pixelColor(unselected.center()) != highlight);
  }

  // Scrolling row by row under a pointer that stays over the list asks
  // nothing about the item under the pointer (on X11 that is a round trip to
  // the server per row): with mouse tracking on, Qt's own view would report
  // each newly entered item.
  void scrollingUnderAStillPointerQueriesNoItem() {
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    AddReceivedRow(kAnyMessage);
    AddRows(FullyVisibleRows(list) + 2);
    list->setMouseTracking(true);
    QCursor::setPos(list->viewport()->mapToGlobal(list->viewport()->rect().center()));
    QTest::qWait(100);  // a window system may report the pointer's arrival a moment later
    QVERIFY(list->viewport()->rect().contains(list->viewport()->mapFromGlobal(QCursor::pos())));
    QSignalSpy entered(list, &QAbstractItemView::entered);
    const int position = list->verticalScrollBar()->value();
    AddRows(20);
    QCoreApplication::processEvents();
    QCOMPARE(list->verticalScrollBar()->value(), position + 20);
    QCOMPARE(entered.count(), 0);
  }

  // The cells look exactly as Qt's own delegate draws them, over more
  // distinct texts than the shaped-text cache holds (8192: identifiers 0 to
  // 9999, numbers, bytes): a cache that painted a wrong text would differ.
  void cellsLookAsQtsOwnDelegateDrawsThem() {
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    int compared = 0;
    for (std::uint32_t id = 0; id < 10000; ++id) {
      AddReceivedRow(NumberedMessage(id));
      if (id % 97 != 0) continue;
      list->selectRow(RowCount() - 1);
      const QString at = QString("identifier %1").arg(id);
      QVERIFY2(DrawsAsQtsDelegate(list, at), qPrintable(at));
      ++compared;
    }
    QVERIFY(compared > 100);
  }

  // Every column dragged to one width after another (the header lets the
  // operator give any): the cells, a selected row's and the focused cell's
  // among them, look as Qt's own delegate draws them, elided within the cell
  // where their text does not fit.
  void cellsLookAsQtsDelegateDrawsThemAtEveryColumnWidth_data() {
    QTest::addColumn<int>("narrowest");
    QTest::addColumn<int>("widest");
    QTest::addColumn<int>("step");
    QTest::newRow("narrow, every width up to the widest text") << 0 << 60 << 1;
    QTest::newRow("the description's widths and around them") << 36 << 90 << 2;
    QTest::newRow("wide") << 100 << 400 << 60;
  }
  void cellsLookAsQtsDelegateDrawsThemAtEveryColumnWidth() {
    QFETCH(int, narrowest);
    QFETCH(int, widest);
    QFETCH(int, step);
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    QCOMPARE(list->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    for (std::uint32_t n : {0x1ABCDEFu, 7u, 0x12345u, 0xFFFFFFFFu}) {
      AddReceivedRow(Message(1, n, 0, 8, {0xAB, 0xCD, 0xEF, 1, 2, 3, 4, 5}));
    }
    list->selectRow(1);
    list->setCurrentIndex(list->model()->index(2, 2));
    for (int width = narrowest; width <= widest; width += step) {
      for (int column = 0; column < list->model()->columnCount(); ++column) list->setColumnWidth(column, width);
      QCoreApplication::processEvents();
      const QString at = QString("columns %1 px wide").arg(width);
      QVERIFY2(DrawsAsQtsDelegate(list, at), qPrintable(at));
    }
  }

  // After the list's font changes, its cells are drawn in the new font, as Qt's
  // own delegate draws them, also the texts drawn before in the old one.
  void cellsFollowAFontChange_data() {
    QTest::addColumn<int>("sizeChange");
    QTest::newRow("larger") << 3;
    QTest::newRow("smaller") << -2;
    QTest::newRow("letters taller than the rows") << 30;
  }
  void cellsFollowAFontChange() {
    QFETCH(int, sizeChange);
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    for (std::uint32_t n = 0; n < 4; ++n) AddReceivedRow(NumberedMessage(n));
    QCoreApplication::processEvents();
    QVERIFY(DrawsAsQtsDelegate(list, "before the font change"));
    QFont font = list->font();
    if (font.pixelSize() > 0) {
      font.setPixelSize(font.pixelSize() + sizeChange);
    } else {
      font.setPointSizeF(font.pointSizeF() + sizeChange);
    }
    list->setFont(font);
    AddReceivedRow(NumberedMessage(0));  // a text already shaped in the old font
    QCoreApplication::processEvents();
    QVERIFY(DrawsAsQtsDelegate(list, "after the font change"));
    QCOMPARE(OnScreen(list->viewport()), DrawnAfresh(list->viewport()));
  }

  // A disabled list shows its rows and bars as Qt draws a disabled list, while
  // rows arrive and once it is enabled again.
  void disabledListLooksAsQtDrawsIt() {
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    AddReceivedRow(kAnyMessage);
    AddRows(FullyVisibleRows(list) + 3);
    QCoreApplication::processEvents();
    for (const bool enabled : {false, true}) {
      list->setEnabled(enabled);
      AddReceivedRow(NumberedMessage(7));
      QCoreApplication::processEvents();
      const QString at = enabled ? "enabled again" : "disabled";
      QVERIFY2(DrawsAsQtsDelegate(list, at), qPrintable(at));
      QVERIFY2(OnScreen(list->viewport()) == DrawnAfresh(list->viewport()), qPrintable(at));
      for (QScrollBar* bar : {list->verticalScrollBar(), list->horizontalScrollBar()}) {
        QVERIFY2(bar->isVisible(), qPrintable(at));
        if (!BarsDrawnFromLastRendering()) continue;  // Qt's own drawing as it comes
        QVERIFY2(OnScreen(bar) == DrawnByTheStyle(bar), qPrintable(QString("%1, %2").arg(at).arg(bar->orientation())));
      }
    }
  }

  // What the window shows of the rows is, after every row from the first,
  // through the overflow, the cap and Clear, what the list draws afresh of
  // the rows it holds.
  void rowsOnScreenFollowEveryAppend() {
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    std::uint32_t n = 0;
    const auto appendAndCompare = [&](int rows, const char* phase) {
      for (int row = 1; row <= rows; ++row) {
        AddReceivedRow(NumberedMessage(n++));
        QCoreApplication::processEvents();
        if (OnScreen(list->viewport()) != DrawnAfresh(list->viewport())) {
          return QString("%1, row %2 of %3 (%4 held)").arg(phase).arg(row).arg(rows).arg(RowCount());
        }
      }
      return QString();
    };
    QCOMPARE(appendAndCompare(1, "the first row"), QString());
    QCOMPARE(appendAndCompare(FullyVisibleRows(list) + 5, "up to the overflow and past"), QString());
    Click(Form1->Button_Clear);
    QCoreApplication::processEvents();
    QCOMPARE(OnScreen(list->viewport()), DrawnAfresh(list->viewport()));
    QCOMPARE(appendAndCompare(kReceivedRowCap + 40, "after Clear, through the cap"), QString());
  }

  // The bars the window shows, drawn from their last rendering while their
  // look stays the same, are after every row from the first to past the cap
  // what the application's style draws.
  void scrollBarsLookAsTheStyleDrawsThem() {
    if (!BarsDrawnFromLastRendering()) QSKIP("the style's bars are drawn as they come, not from a rendering kept");
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    for (int row = 1; row <= kReceivedRowCap + 40; ++row) {
      AddReceivedRow(kAnyMessage);
      QCoreApplication::processEvents();
      for (QScrollBar* bar : {list->verticalScrollBar(), list->horizontalScrollBar()}) {
        if (!bar->isVisible()) continue;
        QVERIFY2(OnScreen(bar) == DrawnByTheStyle(bar), qPrintable(QString("row %1, %2").arg(row).arg(bar->orientation())));
      }
    }
  }

  // The application's style changed while the window shows: the bars follow,
  // drawn as the new style draws them.
  void barsFollowAStyleChangeAtRunTime_data() {
    QTest::addColumn<QString>("style");
    QTest::newRow("to the plain Windows style") << "windows";
    QTest::newRow("to Fusion") << "fusion";
  }
  void barsFollowAStyleChangeAtRunTime() {
    QFETCH(QString, style);
    const QString before = QApplication::style()->name();
    if (before.compare(style, Qt::CaseInsensitive) == 0) QSKIP("the window already has this style");
    ShowWindow();
    TReceivedListView* list = Form1->ListView1;
    AddRows(20);  // more than the list shows: the bar appears
    QApplication::setStyle(style);
    QCoreApplication::processEvents();
    AddReceivedRow(kAnyMessage);
    QCoreApplication::processEvents();
    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar->isVisible());
    const bool same = OnScreen(bar) == DrawnByTheStyle(bar);
    QApplication::setStyle(before);
    QVERIFY(same);
  }

  // ListView1 is named for a screen reader, and after a client has read every
  // cell, Clear and the 501st row leave no stale cell behind (Qt reports each
  // one with "QAccessibleTable::child: Invalid index").
  void screenReaderReadsEveryCellThenClearAndCapLeaveNoStaleCell() {
    ShowWindow();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Form1->ListView1);
    QVERIFY(table != nullptr);
    QCOMPARE(table->text(QAccessible::Name), QString("Received CAN messages"));
    QCOMPARE(table->role(), QAccessible::Table);
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
      warnings << text;
    });
    const auto readEveryCell = [&] {
      QAccessibleTableInterface* cells = table->tableInterface();
      for (int row = 0; row < cells->rowCount(); ++row)
        for (int column = 0; column < cells->columnCount(); ++column)
          if (QAccessibleInterface* cell = cells->cellAt(row, column)) cell->text(QAccessible::Name);
      for (int child = 0; child < table->childCount(); ++child) table->child(child);
    };
    AddRows(40);
    readEveryCell();
    Click(Form1->Button_Clear);
    QCoreApplication::processEvents();
    readEveryCell();
    AddRows(kReceivedRowCap);
    readEveryCell();
    AddReceivedRow(kAnyMessage);  // the 501st row empties the list
    QCoreApplication::processEvents();
    readEveryCell();
    AddRows(3);
    readEveryCell();
    qInstallMessageHandler(previous);
    QCOMPARE(table->tableInterface()->rowCount(), 3);
    QVERIFY2(warnings.filter("Invalid index").isEmpty(), qPrintable(warnings.join('\n')));
  }

  // Ctrl+C copies the selected rows (else the current row) to the clipboard as
  // shown: the headers' line, then one line per row in row order, cells
  // tab-separated, blank cells empty, and last the frame's line as read.
  void copyPutsTheRowsOnTheClipboard_data() {
    QTest::addColumn<QList<int>>("selected");  // in the order selected
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("copied");
    const QString headers = "No.\tMode\tID\tRTR\tDLen\tD0\tD1\tD2\tD3\tD4\tD5\tD6\tD7\tLine\n";
    const QString row0 = "0\t29-Bit\t1ABCDEF\tN\t3\t01\tA0\tFF\t\t\t\t\t\te01ABCDEF301A0FF\n";
    const QString row1 = "1\t11-Bit\t123\tY\t8\t\t\t\t\t\t\t\t\tT1238\n";
    const QString row2 =
        "2\t29-Bit\tFFFFFFFF\tN\t9\t0A\tFF\t00\t01\t02\t03\t04\t05\teFFFFFFFF90AFF000102030405\n";
    QTest::newRow("the current row, none selected") << QList<int>{} << 1 << headers + row1;
    QTest::newRow("two rows selected, last first") << QList<int>{2, 0} << 1 << headers + row0 + row2;
    QTest::newRow("every row") << QList<int>{1, 2, 0} << 0 << headers + row0 + row1 + row2;
  }
  void copyPutsTheRowsOnTheClipboard() {
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(QString, copied);
    ShowWindow();
    AddReceivedRow(Message(1, 0x1ABCDEF, 0, 3, {0x01, 0xA0, 0xFF}));
    AddReceivedRow(Message(0, 0x123, 1, 8));
    AddReceivedRow(Message(1, 0xFFFFFFFF, 0, 9, {0x0A, 0xFF, 0, 1, 2, 3, 4, 5}));
    TReceivedListView* list = Form1->ListView1;
    list->selectionModel()->setCurrentIndex(list->model()->index(current, 2), QItemSelectionModel::NoUpdate);
    for (const int row : selected) {
      list->selectionModel()->select(list->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QGuiApplication::clipboard()->setText("before");
    list->setFocus();
    QTest::keySequence(list, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
  }

  // A screen reader finds the rows and the cells' texts; a blank cell's name
  // is empty (read as nothing, or "blank"), not its one space.
  void accessibilityShowsRowsAndCells() {
    AddReceivedRow(Message(1, 0x1ABCDEF, 0, 3, {0x01, 0xA0, 0xFF}));
    AddReceivedRow(Message(0, 0x123, 1, 8));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Form1->ListView1);
    QVERIFY(table != nullptr);
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells != nullptr);
    QCOMPARE(cells->rowCount(), 2);
    QCOMPARE(cells->columnCount(), 13);
    for (int row = 0; row < 2; ++row) {
      const QStringList texts = RowTexts(row);
      for (int column = 0; column < 13; ++column) {
        QAccessibleInterface* cell = cells->cellAt(row, column);
        QVERIFY(cell != nullptr);
        QCOMPARE(cell->text(QAccessible::Name), texts[column] == " " ? QString() : texts[column]);
      }
    }
    QCOMPARE(cells->columnDescription(2), QString("ID"));
  }

 private:
  DialogRecorder dialogs;
};

CONSOLE_TEST_MAIN(TestReceivedList)
#include "tst_received_list.moc"
