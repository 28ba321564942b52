#pragma once

// The values of a Designer description's properties, and setting them on the
// widgets it builds (form_reader.h).

#include <QObject>
#include <QString>
#include <QVariant>
#include <QXmlStreamReader>

// One property as the description states it: the name, whether it is a
// dynamic property (stdset="0"), and its value element (<string>, <rect>, ...)
// with the value's text, or its parts for <rect>, <point> and <font>.
struct FormPropertyValue {
  QString kind;
  QString text;
  QMap<QString, QString> parts;
};

// Reads the value element inside the current <property> or <attribute> and
// the end of that element. Throws FormReadError for an unknown value kind.
FormPropertyValue ReadFormPropertyValue(QXmlStreamReader& xml);

// Sets the standard property `name` of `object` from `value` (enumerations and
// flags by their names). Throws FormReadError when the property is not one the
// reader supports, `object` has no such property, or the value does not fit.
void SetStandardProperty(QObject* object, const QString& name, const FormPropertyValue& value);

// Sets the dynamic property `name` to a plain value: string, number, bool,
// point or rect. Throws FormReadError for any other kind of value.
void SetDynamicProperty(QObject* object, const QString& name, const FormPropertyValue& value);

// A text value (<string>, or <cstring> for names). Throws FormReadError otherwise.
QString TextValue(const FormPropertyValue& value, const QString& what);
