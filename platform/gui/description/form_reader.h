#pragma once

// Builds a widget tree from a Qt Designer description (.ui), read with Qt
// Core's QXmlStreamReader. It knows the part of the format the console's
// windows use, and refuses everything else by name rather than dropping it:
//   - widget classes: QWidget, QPushButton, QGroupBox, QLabel, QComboBox,
//     QLineEdit, QCheckBox, QTableView, and the caller's own (declared in
//     <customwidgets>, each with the class it extends and its header);
//   - properties (form_property.h): the standard ones listed there, and
//     dynamic ones (stdset="0") of a plain value;
//   - combo box items (their text), the header attributes of table views;
//   - label buddies, the tab order, and empty <resources/> and <connections/>.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>
#include <stdexcept>

// A description that is not well-formed or uses what the reader does not know.
class FormReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Called with the top widget once its own properties are read, before any of
// its children is built: what it sets there (a font) the children take from
// their first moment.
using TopWidgetRead = std::function<void(QWidget* top)>;

// Makes a widget of a class of the caller's (Designer's promoted widgets, which
// the description names in its <customwidgets>) as a child of `parent`.
using FormWidgetFactory = std::function<QWidget*(QWidget* parent)>;
using FormClasses = QMap<QString, FormWidgetFactory>;

// The description's top widget, a child of `parent` (may be null), with all
// its children; a widget of a class in `classes` is made by its factory.
// Throws FormReadError, naming what it could not build; nothing built is left
// behind then.
QWidget* ReadForm(const QByteArray& description, QWidget* parent, const FormClasses& classes = {},
                  const TopWidgetRead& topRead = {});
