// The platform's own reader of window descriptions, against Qt's QUiLoader as
// the oracle: both build the same widget tree from the console's description
// and from a fixture with what the description may use; and what the reader
// does not know is refused by name, leaving nothing behind.

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QMetaProperty>
#include <QTableView>
#include <QTest>
#include <QUiLoader>
#include <memory>

#include "platform/gui/description/form_description.h"
#include "platform/gui/description/form_reader.h"

namespace {

// Everything a description may use, beyond the console's own window.
const char* const kFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
  <class>Fixture</class>
  <widget class="QWidget" name="Fixture">
    <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>200</height></rect></property>
    <property name="windowTitle"><string>Fixture</string></property>
    <property name="font"><font><family>DejaVu Sans</family></font></property>
    <property name="mark" stdset="0"><string>a b</string></property>
    <widget class="QLabel" name="NameLabel">
      <property name="geometry"><rect><x>4</x><y>4</y><width>40</width><height>13</height></rect></property>
      <property name="text"><string>&amp;Name</string></property>
      <property name="buddy"><cstring>NameEdit</cstring></property>
    </widget>
    <widget class="QLineEdit" name="NameEdit">
      <property name="geometry"><rect><x>50</x><y>4</y><width>90</width><height>21</height></rect></property>
      <property name="maxLength"><number>4</number></property>
      <property name="text"><string>abcd</string></property>
      <property name="accessibleName"><string>Name field</string></property>
      <property name="accessibleDescription"><string>Up to four letters</string></property>
    </widget>
    <widget class="QCheckBox" name="Tick">
      <property name="geometry"><rect><x>150</x><y>4</y><width>60</width><height>17</height></rect></property>
      <property name="text"><string>Tick</string></property>
      <property name="checked"><bool>true</bool></property>
      <property name="enabled"><bool>false</bool></property>
    </widget>
    <widget class="QTableView" name="View">
      <property name="geometry"><rect><x>4</x><y>120</y><width>200</width><height>60</height></rect></property>
      <property name="selectionBehavior"><enum>QAbstractItemView::SelectRows</enum></property>
      <property name="editTriggers"><set>QAbstractItemView::DoubleClicked|QAbstractItemView::EditKeyPressed</set></property>
      <attribute name="verticalHeaderVisible"><bool>false</bool></attribute>
      <attribute name="horizontalHeaderDefaultSectionSize"><number>33</number></attribute>
    </widget>
  </widget>
  <tabstops>
    <tabstop>Tick</tabstop>
    <tabstop>NameEdit</tabstop>
  </tabstops>
  <resources/>
  <connections/>
</ui>
)";

// The console window's own classes as Designer's loader makes them: as the
// class each extends.
const FormClasses kWindowClasses{{"TReceivedListView", [](QWidget* parent) { return new QTableView(parent); }}};

// Takes the bytes by value because QBuffer wants an array it may write to, and that array has to
// outlive the reading. The result has no parent, so the smart pointer is its sole owner; it is
// null when the loader cannot make sense of the description, which the caller checks.
std::unique_ptr<QWidget> LoadWithDesigner(QByteArray description) {
  QBuffer device(&description);
  device.open(QIODevice::ReadOnly);
  QUiLoader loader;
  return std::unique_ptr<QWidget>(loader.load(&device));
}

// Tells widgets named in the description from those Qt makes for its own use inside a view or a
// combo box, which have no name or one starting with "qt_". A description therefore must not use
// such names, or its widget would drop out of the comparison.
bool IsDescribed(const QObject* object) {
  return !object->objectName().isEmpty() && !object->objectName().startsWith("qt_");
}

// The readable properties of `object` where the two differ, as "name: a / b".
// Icons and pixmaps compare by identity (two empty ones differ): skipped.
QStringList PropertyDifferences(const QObject* ours, const QObject* oracle) {
  QStringList differences;
  // The list includes inherited properties, so geometry, font and enabled state are compared too.
  // The same index is read from both objects, which is sound only when they are of one class;
  // CompareTrees checks that first.
  const QMetaObject* meta = ours->metaObject();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (property.metaType() == QMetaType::fromType<QIcon>() || property.metaType() == QMetaType::fromType<QPixmap>()) {
      continue;
    }
    const QVariant a = property.read(ours);
    const QVariant b = property.read(oracle);
    // Values are compared as variants and turned into text just for the message, so a type without
    // a text form can be reported with both sides blank.
    if (a != b) differences << QString("%1: %2 / %3").arg(property.name(), a.toString(), b.toString());
  }
  // Dynamic properties are not in the meta object and need a pass of their own, such as "mark" in
  // the fixture. One that our widget lacks reads as an invalid variant and so differs from the
  // oracle's value.
  for (const QByteArray& name : oracle->dynamicPropertyNames()) {
    if (ours->property(name) != oracle->property(name)) differences << "dynamic " + QString(name);
  }
  return differences;
}

// The parts of a widget that are not properties: items, header settings, buddy.
QStringList Contents(const QWidget* widget) {
  // Each fact becomes one line of text, so that a single list comparison covers them all and a
  // failure shows the first line that differs. A widget of another class gives an empty list.
  QStringList contents;
  if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
    for (int i = 0; i < box->count(); ++i) contents << "item " + box->itemText(i);
  }
  if (const auto* view = qobject_cast<const QTableView*>(widget)) {
    for (const QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
      // Asks whether the header would show if its view did. Neither window is ever shown here, so
      // isVisible() would be false for every header and hide a difference, such as the fixture's
      // hidden vertical header.
      contents << QString("header %1 %2 %3 %4")
                      .arg(header->isVisibleTo(view))
                      .arg(header->highlightSections())
                      .arg(header->stretchLastSection())
                      .arg(header->defaultSectionSize());
    }
  }
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    // Compared by name, because the two trees hold different objects. A label without a buddy
    // gives "-", so a missing buddy differs from a named one.
    contents << "buddy " + (label->buddy() ? label->buddy()->objectName() : QString("-"));
  }
  return contents;
}

// Walks both trees in step, one level per call. A failed check leaves just the call it is in, so
// the loop above goes on with the next sibling and one run can report several differences.
void CompareTrees(const QWidget* ours, const QWidget* oracle) {
  const QString where = oracle->objectName();
  // Must come before the properties are compared, since those are read from both widgets by the
  // index of one class.
  QCOMPARE(QString(ours->metaObject()->className()), QString(oracle->metaObject()->className()));
  QCOMPARE(ours->objectName(), oracle->objectName());
  const QStringList differences = PropertyDifferences(ours, oracle);
  QVERIFY2(differences.isEmpty(), qPrintable(where + ": " + differences.join("; ")));
  QCOMPARE(Contents(ours), Contents(oracle));
  // Described children are collected on both sides and paired by position, so siblings created in
  // another order count as a difference.
  QList<const QWidget*> ourChildren, oracleChildren;
  for (const QWidget* child : ours->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (IsDescribed(child)) ourChildren << child;
  }
  for (const QWidget* child : oracle->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (IsDescribed(child)) oracleChildren << child;
  }
  // Also guards the loop below: when the sizes differ the function returns here, and no index runs
  // past the shorter list.
  QCOMPARE(ourChildren.size(), oracleChildren.size());
  for (qsizetype i = 0; i < ourChildren.size(); ++i) CompareTrees(ourChildren[i], oracleChildren[i]);
}

// The described widgets in the order the focus chain visits them.
QStringList FocusChain(QWidget* top) {
  QStringList chain;
  // The focus chain is a ring, so the walk ends when it comes back to the top widget, which is
  // itself left out. In the fixture the tab stops put Tick before NameEdit, against their order in
  // the description.
  for (QWidget* widget = top->nextInFocusChain(); widget != top; widget = widget->nextInFocusChain()) {
    if (IsDescribed(widget)) chain << widget->objectName();
  }
  return chain;
}

// The console's description with `from` replaced by `to` (which must occur).
QByteArray Changed(const QByteArray& from, const QByteArray& to) {
  // Reads the description anew for each row, so one row's change never reaches another.
  QByteArray description = ReadFormDescriptionResource("TFORM1");
  // Stops the whole run rather than hand back an unchanged description, which would make a row
  // test something other than its name says.
  if (!description.contains(from)) qFatal("the description holds no %s", from.constData());
  // Replaces every place where the text occurs, not just the first, so a short text like
  // "<bool>false</bool>" may alter several properties at once.
  return description.replace(from, to);
}

}  // namespace

// Two tests, each run once per row of the _data function that bears its name: one for descriptions
// that must load, one for those that must be refused.
class TestFormReader : public QObject {
  Q_OBJECT

 private slots:
  void buildsTheTreeDesignerBuilds_data() {
    QTest::addColumn<QByteArray>("description");
    QTest::newRow("console window") << ReadFormDescriptionResource("TFORM1");
    QTest::newRow("fixture") << QByteArray(kFixture);
  }
  // The top widget is handed over once on the way, with its own properties
  // set and no child built yet (a font set on it then is every child's).
  void buildsTheTreeDesignerBuilds() {
    QFETCH(QByteArray, description);
    const std::unique_ptr<QWidget> oracle = LoadWithDesigner(description);
    // Ends the test here if the oracle itself could not be built; the steps below use it without
    // looking.
    QVERIFY(oracle);
    QStringList handedOver;
    // No parent is given, so the returned tree belongs to the smart pointer. The callback notes
    // the title and number of children at the moment it is called, for the check that follows.
    const std::unique_ptr<QWidget> ours(ReadForm(description, nullptr, kWindowClasses, [&](QWidget* top) {
      handedOver << QString("%1, %2 children").arg(top->windowTitle()).arg(top->findChildren<QWidget*>().size());
    }));
    // One entry proves a single call, the title proves that the properties were already set, and
    // "0 children" proves that it came before any child. For the fixture the list must be exactly
    // "Fixture, 0 children".
    QCOMPARE(handedOver, QStringList{oracle->windowTitle() + ", 0 children"});
    CompareTrees(ours.get(), oracle.get());
    QCOMPARE(FocusChain(ours.get()), FocusChain(oracle.get()));
    // Two empty chains would be equal as well, so this makes sure there was an order to compare.
    QVERIFY(FocusChain(ours.get()).size() >= 2);
  }

  void refusesWhatItDoesNotKnow_data() {
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("message");
    // A part of the expected message, searched for anywhere in it, so the rows need not know the
    // line number in front.
    QTest::newRow("widget class")
        << Changed("class=\"QCheckBox\"", "class=\"QRadioButton\"") << "unsupported widget class QRadioButton";
    // QCheckBox does have a tristate property; the reader is expected to refuse it all the same,
    // because it is not among those it supports. The next row is the reverse: maxLength is
    // supported, but a check box has none.
    QTest::newRow("property")
        << Changed("<property name=\"checked\">", "<property name=\"tristate\">")
        << "unsupported property \"tristate\" of QCheckBox \"CANCheckBox\"";
    QTest::newRow("property the class lacks")
        << Changed("<property name=\"checked\">", "<property name=\"maxLength\">")
        << "QCheckBox has no property \"maxLength\"";
    QTest::newRow("element in a widget")
        << Changed("<tabstops>", "<layout class=\"QVBoxLayout\"/><tabstops>") << "unsupported element <layout>";
    QTest::newRow("element in a widget's body")
        << Changed("<property name=\"checked\">", "<zorder>x</zorder><property name=\"checked\">")
        << "unsupported element <zorder> in QCheckBox \"CANCheckBox\"";
    // The replaced text stops before the closing property tag, so the result is still well-formed
    // XML and it is the value that gets refused, not the syntax.
    QTest::newRow("value kind")
        << Changed("<property name=\"checked\"><bool>true</bool>", "<property name=\"checked\"><color><red>1</red></color>")
        << "unsupported value <color>";
    QTest::newRow("enumeration value")
        << Changed("QComboBox::NoInsert", "QComboBox::InsertSomewhere") << "has no value \"QComboBox::InsertSomewhere\"";
    QTest::newRow("number") << Changed("<number>3</number>", "<number>three</number>") << "is not a number: \"three\"";
    QTest::newRow("bool") << Changed("<bool>false</bool>", "<bool>no</bool>") << "is not true or false: \"no\"";
    QTest::newRow("header attribute")
        << Changed("horizontalHeaderHighlightSections", "horizontalHeaderCascadingSectionResizes")
        << "unsupported attribute \"horizontalHeaderCascadingSectionResizes\"";
    QTest::newRow("column of a table")
        << Changed("<attribute name=\"verticalHeaderVisible\">",
                   "<column><property name=\"text\"><string>No.</string></property></column>"
                   "<attribute name=\"verticalHeaderVisible\">")
        << "unsupported element <column> in QTableView \"ListView1\"";
    QTest::newRow("item on a button")
        << Changed("<property name=\"text\"><string>Exit</string></property>",
                   "<item><property name=\"text\"><string>x</string></property></item>")
        << "unsupported <item> in QPushButton \"Button_Exit\"";
    // A buddy may be described after its label, as in the fixture, so a wrong name shows only once
    // the widgets are known. By then there is a tree to clean up, which makes the check for
    // leftovers count in this row.
    QTest::newRow("buddy of nothing")
        << Changed("<property name=\"text\"><string>COM Port</string></property>",
                   "<property name=\"buddy\"><cstring>Combo_Gone</cstring></property>")
        << "the buddy of QLabel \"Label1\" names no widget: \"Combo_Gone\"";
    QTest::newRow("tab stop of nothing")
        << Changed("<tabstop>SendEdit</tabstop>", "<tabstop>SendEdit2</tabstop>")
        << "a tab stop names no widget: \"SendEdit2\"";
    QTest::newRow("not well-formed") << Changed("</tabstops>", "</tabstop>") << "not a well-formed description";
    QTest::newRow("not a description") << QByteArray("<html><body/></html>") << "starts with <html>, not <ui>";
    // The end of this message is the wording of Qt's XML reader, so this row also depends on Qt
    // and its language.
    QTest::newRow("empty") << QByteArray() << "not a well-formed description: Premature end of document";
    QTest::newRow("no widget") << QByteArray("<ui version=\"4.0\"><class>X</class></ui>") << "no <widget>";
  }
  void refusesWhatItDoesNotKnow() {
    QFETCH(QByteArray, description);
    QFETCH(QString, message);
    // Given to the reader as parent so that anything it leaves behind after a failure can be seen
    // as a child.
    QWidget parent;
    // Stays empty if nothing is thrown, and then the first check below fails, as no row expects an
    // empty message.
    QString thrown;
    try {
      ReadForm(description, &parent, kWindowClasses);
    } catch (const FormReadError& error) {
      thrown = QString::fromUtf8(error.what());
    }
    QVERIFY2(thrown.contains(message), qPrintable(thrown));
    // Whatever was wrong, the message must open with the line of the description; this holds even
    // for the empty one.
    QVERIFY2(thrown.startsWith("line "), qPrintable(thrown));
    // Searches all levels, so a half-built tree would be found at any depth.
    QVERIFY(parent.findChildren<QWidget*>().isEmpty());
  }
};

// Creates the QApplication before the tests run; without one no widget can be made.
QTEST_MAIN(TestFormReader)
#include "tst_form_reader.moc"
