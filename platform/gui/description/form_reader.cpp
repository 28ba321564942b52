#include "platform/gui/description/form_reader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QXmlStreamReader>
#include <functional>
#include <memory>

#include "platform/gui/description/form_property.h"

namespace {

template <class Widget>
FormWidgetFactory Make() {
  return [](QWidget* parent) { return new Widget(parent); };
}

const FormClasses& WidgetClasses() {
  static const FormClasses classes{
      {"QWidget", Make<QWidget>()},         {"QPushButton", Make<QPushButton>()},
      {"QGroupBox", Make<QGroupBox>()},     {"QLabel", Make<QLabel>()},
      {"QComboBox", Make<QComboBox>()},     {"QLineEdit", Make<QLineEdit>()},
      {"QCheckBox", Make<QCheckBox>()},     {"QTableView", Make<QTableView>()},
  };
  return classes;
}

// The standard properties the reader sets; the widget must have the property.
const QSet<QString>& StandardProperties() {
  static const QSet<QString> names{
      "geometry", "windowTitle", "font", "text", "title", "enabled", "checked", "editable", "insertPolicy",
      "maxLength", "focusPolicy", "accessibleName", "accessibleDescription", "frameShape", "lineWidth",
      "editTriggers", "tabKeyNavigation", "selectionMode", "selectionBehavior", "verticalScrollMode",
      "showGrid", "sortingEnabled", "wordWrap", "cornerButtonEnabled",
  };
  return names;
}

// Designer's header attributes of a table view: horizontalHeader<Property> and
// verticalHeader<Property> set <property> on that header.
const QSet<QString>& HeaderProperties() {
  static const QSet<QString> names{"visible", "highlightSections", "stretchLastSection", "defaultSectionSize"};
  return names;
}

[[noreturn]] void Refuse(const QString& message) { throw FormReadError(message.toStdString()); }

QString Described(const QWidget* widget) {
  return QString(widget->metaObject()->className()) + " \"" + widget->objectName() + "\"";
}

class FormBuilder {
 public:
  FormBuilder(const QByteArray& description, const FormClasses& classes, const TopWidgetRead& topRead)
      : xml_(description), classes_(classes), topRead_(topRead) {}

  QWidget* Build(QWidget* parent) {
    try {
      ReadDocument(parent);
      if (xml_.hasError()) Refuse("not a well-formed description: " + xml_.errorString());
      if (!top_) Refuse("no <widget> in the description");
      ConnectBuddies();
      SetTabOrder();
    } catch (const FormReadError& error) {
      // A reader error (the XML's own) takes precedence: it is why what was read is not what was expected.
      const QString message = xml_.hasError() && xml_.error() != QXmlStreamReader::CustomError
                                  ? "not a well-formed description: " + xml_.errorString()
                                  : QString::fromUtf8(error.what());
      Refuse("line " + QString::number(xml_.lineNumber()) + ": " + message);
    }
    return top_.release();
  }

 private:
  void ReadDocument(QWidget* parent) {
    if (!xml_.readNextStartElement()) return;
    if (xml_.name() != QLatin1String("ui")) Refuse("the description starts with <" + xml_.name().toString() + ">, not <ui>");
    while (xml_.readNextStartElement()) {
      const QStringView element = xml_.name();
      if (element == QLatin1String("class")) {
        xml_.readElementText();
      } else if (element == QLatin1String("widget") && !top_) {
        top_.reset(ReadWidget(parent, true));
      } else if (element == QLatin1String("tabstops")) {
        ReadTabStops();
      } else if (element == QLatin1String("customwidgets")) {
        ReadCustomWidgets();
      } else if (element == QLatin1String("resources") || element == QLatin1String("connections")) {
        if (xml_.readNextStartElement()) Refuse("unsupported <" + xml_.name().toString() + "> in <" + element.toString() + ">");
      } else {
        Refuse("unsupported element <" + element.toString() + ">");
      }
    }
  }

  // The widget's own description and its children. Until the top widget is
  // complete, an error deletes what was built.
  QWidget* ReadWidget(QWidget* parent, bool isTop) {
    const QString className = xml_.attributes().value("class").toString();
    const FormWidgetFactory factory = classes_.value(className, WidgetClasses().value(className));
    if (!factory) Refuse("unsupported widget class " + className);
    QWidget* widget = factory(parent);
    std::unique_ptr<QWidget> owner(isTop ? widget : nullptr);
    widget->setObjectName(xml_.attributes().value("name").toString());
    while (xml_.readNextStartElement()) {
      const QStringView element = xml_.name();
      if (element == QLatin1String("property")) {
        ReadProperty(widget);
      } else if (element == QLatin1String("attribute")) {
        ReadHeaderAttribute(widget);
      } else if (element == QLatin1String("widget")) {
        if (isTop) TellTopRead(widget);
        ReadWidget(widget, false);
      } else if (element == QLatin1String("item")) {
        ReadItem(widget);
      } else {
        Refuse("unsupported element <" + element.toString() + "> in " + Described(widget));
      }
    }
    if (isTop) TellTopRead(widget);
    owner.release();
    return widget;
  }

  void TellTopRead(QWidget* top) {
    if (topRead_ && !topReadTold_) topRead_(top);
    topReadTold_ = true;
  }

  void ReadProperty(QWidget* widget) {
    const QString name = xml_.attributes().value("name").toString();
    const bool dynamic = xml_.attributes().value("stdset") == QLatin1String("0");
    const FormPropertyValue value = ReadFormPropertyValue(xml_);
    const QString what = "property \"" + name + "\" of " + Described(widget);
    if (dynamic) {
      SetDynamicProperty(widget, name, value);
    } else if (name == "buddy") {
      auto* label = qobject_cast<QLabel*>(widget);
      if (!label) Refuse("unsupported " + what);
      buddies_.append({label, TextValue(value, what)});
    } else if (!StandardProperties().contains(name)) {
      Refuse("unsupported " + what);
    } else {
      SetStandardProperty(widget, name, value);
    }
  }

  void ReadHeaderAttribute(QWidget* widget) {
    const QString name = xml_.attributes().value("name").toString();
    const FormPropertyValue value = ReadFormPropertyValue(xml_);
    auto* view = qobject_cast<QTableView*>(widget);
    QHeaderView* header = nullptr;
    QString property;
    for (const auto& [prefix, orientation] : {std::pair{QStringLiteral("horizontalHeader"), Qt::Horizontal},
                                             std::pair{QStringLiteral("verticalHeader"), Qt::Vertical}}) {
      if (!view || !name.startsWith(prefix) || name.size() == prefix.size()) continue;
      header = orientation == Qt::Horizontal ? view->horizontalHeader() : view->verticalHeader();
      property = name.mid(prefix.size());
      property[0] = property[0].toLower();
    }
    if (!header || !HeaderProperties().contains(property)) {
      Refuse("unsupported attribute \"" + name + "\" of " + Described(widget));
    }
    SetStandardProperty(header, property, value);
  }

  // <item>: one combo box item, given by its text.
  void ReadItem(QWidget* widget) {
    auto* box = qobject_cast<QComboBox*>(widget);
    if (!box) Refuse("unsupported <item> in " + Described(widget));
    QString text;
    while (xml_.readNextStartElement()) {
      const QString name = xml_.attributes().value("name").toString();
      if (xml_.name() != QLatin1String("property") || name != "text") {
        Refuse("unsupported " + Described(widget) + " item: <" + xml_.name().toString() + " " + name + ">");
      }
      text = TextValue(ReadFormPropertyValue(xml_), "item text");
    }
    box->addItem(text);
  }

  // <customwidgets>: what Designer keeps of the caller's classes (the class
  // each extends, its header). The reader makes them by the caller's factories.
  void ReadCustomWidgets() {
    while (xml_.readNextStartElement()) {
      if (xml_.name() != QLatin1String("customwidget")) {
        Refuse("unsupported <" + xml_.name().toString() + "> in <customwidgets>");
      }
      while (xml_.readNextStartElement()) {
        const QStringView part = xml_.name();
        if (part != QLatin1String("class") && part != QLatin1String("extends") && part != QLatin1String("header")) {
          Refuse("unsupported <" + part.toString() + "> in <customwidget>");
        }
        xml_.readElementText();
      }
    }
  }

  void ReadTabStops() {
    while (xml_.readNextStartElement()) {
      if (xml_.name() != QLatin1String("tabstop")) Refuse("unsupported <" + xml_.name().toString() + "> in <tabstops>");
      tabStops_.append(xml_.readElementText());
    }
  }

  QWidget* Named(const QString& name, const QString& what) const {
    QWidget* widget = top_->objectName() == name ? top_.get() : top_->findChild<QWidget*>(name);
    if (!widget) Refuse(what + " names no widget: \"" + name + "\"");
    return widget;
  }

  void ConnectBuddies() const {
    for (const auto& [label, name] : buddies_) label->setBuddy(Named(name, "the buddy of " + Described(label)));
  }

  void SetTabOrder() const {
    QWidget* previous = nullptr;
    for (const QString& name : tabStops_) {
      QWidget* next = Named(name, "a tab stop");
      if (previous) QWidget::setTabOrder(previous, next);
      previous = next;
    }
  }

  QXmlStreamReader xml_;
  const FormClasses& classes_;
  const TopWidgetRead& topRead_;
  bool topReadTold_ = false;
  std::unique_ptr<QWidget> top_;
  QList<std::pair<QLabel*, QString>> buddies_;
  QStringList tabStops_;
};

}  // namespace

QWidget* ReadForm(const QByteArray& description, QWidget* parent, const FormClasses& classes,
                  const TopWidgetRead& topRead) {
  return FormBuilder(description, classes, topRead).Build(parent);
}
