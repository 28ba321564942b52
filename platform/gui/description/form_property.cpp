#include "platform/gui/description/form_property.h"

#include <QFont>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPoint>
#include <QRect>
#include <QSet>

#include "platform/gui/description/form_reader.h"

namespace {

// The value kinds the reader knows, and the parts of the composite ones.
const QMap<QString, QSet<QString>>& ValueKinds() {
  static const QMap<QString, QSet<QString>> kinds{
      {"string", {}}, {"cstring", {}}, {"number", {}}, {"bool", {}}, {"enum", {}}, {"set", {}},
      {"rect", {"x", "y", "width", "height"}}, {"point", {"x", "y"}}, {"font", {"family"}},
  };
  return kinds;
}

[[noreturn]] void Refuse(const QString& message) { throw FormReadError(message.toStdString()); }

int NumberText(const QString& text, const QString& what) {
  bool ok = false;
  const int number = text.trimmed().toInt(&ok);
  if (!ok) Refuse(what + " is not a number: \"" + text + "\"");
  return number;
}

int Part(const FormPropertyValue& value, const QString& part) {
  if (!value.parts.contains(part)) Refuse("<" + value.kind + "> has no <" + part + ">");
  return NumberText(value.parts[part], "<" + part + ">");
}

bool BoolValue(const FormPropertyValue& value, const QString& what) {
  if (value.text == "true") return true;
  if (value.text == "false") return false;
  Refuse(what + " is not true or false: \"" + value.text + "\"");
}

// The value of one enumerator name, with or without its scope ("Qt::AlignLeft").
int EnumKeyValue(const QMetaEnum& enumeration, const QString& key, const QString& what) {
  const QString bare = key.trimmed().section("::", -1);
  bool ok = false;
  const int value = enumeration.keyToValue(bare.toLatin1().constData(), &ok);
  if (!ok) Refuse(what + " has no value \"" + key.trimmed() + "\"");
  return value;
}

// An <enum> (one name) or a <set> (names joined by '|').
int EnumerationValue(const QMetaEnum& enumeration, const FormPropertyValue& value, const QString& what) {
  if (value.kind == "enum") return EnumKeyValue(enumeration, value.text, what);
  if (value.kind != "set" || !enumeration.isFlag()) Refuse(what + " takes no <" + value.kind + ">");
  int flags = 0;
  for (const QString& key : value.text.split('|')) flags |= EnumKeyValue(enumeration, key, what);
  return flags;
}

QVariant PlainValue(const FormPropertyValue& value, const QString& what) {
  if (value.kind == "string" || value.kind == "cstring") return value.text;
  if (value.kind == "number") return NumberText(value.text, what);
  if (value.kind == "bool") return BoolValue(value, what);
  if (value.kind == "point") return QPoint(Part(value, "x"), Part(value, "y"));
  if (value.kind == "rect") {
    return QRect(Part(value, "x"), Part(value, "y"), Part(value, "width"), Part(value, "height"));
  }
  Refuse(what + " takes no <" + value.kind + ">");
}

}  // namespace

FormPropertyValue ReadFormPropertyValue(QXmlStreamReader& xml) {
  if (!xml.readNextStartElement()) Refuse("a property without a value");
  FormPropertyValue value{xml.name().toString(), {}, {}};
  const auto kind = ValueKinds().constFind(value.kind);
  if (kind == ValueKinds().constEnd()) Refuse("unsupported value <" + value.kind + ">");
  if (kind->isEmpty()) {
    value.text = xml.readElementText();
  } else {
    while (xml.readNextStartElement()) {
      const QString part = xml.name().toString();
      if (!kind->contains(part)) Refuse("unsupported <" + part + "> in <" + value.kind + ">");
      value.parts[part] = xml.readElementText();
    }
  }
  if (xml.readNextStartElement()) Refuse("a second value <" + xml.name().toString() + ">");
  return value;
}

void SetStandardProperty(QObject* object, const QString& name, const FormPropertyValue& value) {
  const QMetaObject* meta = object->metaObject();
  const int index = meta->indexOfProperty(name.toLatin1().constData());
  const QString what = "property \"" + name + "\" of " + meta->className();
  if (index < 0) Refuse(QString(meta->className()) + " has no property \"" + name + "\"");
  const QMetaProperty property = meta->property(index);
  QVariant variant;
  if (property.isEnumType()) {
    variant = EnumerationValue(property.enumerator(), value, what);
  } else if (value.kind == "font") {
    QFont font = object->property("font").value<QFont>();
    if (value.parts.contains("family")) font.setFamily(value.parts["family"]);
    variant = font;
  } else {
    variant = PlainValue(value, what);
  }
  if (!property.write(object, variant)) Refuse(what + " does not take the value \"" + variant.toString() + "\"");
}

void SetDynamicProperty(QObject* object, const QString& name, const FormPropertyValue& value) {
  object->setProperty(name.toLatin1().constData(), PlainValue(value, "dynamic property \"" + name + "\""));
}

QString TextValue(const FormPropertyValue& value, const QString& what) {
  if (value.kind != "string" && value.kind != "cstring") Refuse(what + " takes no <" + value.kind + ">");
  return value.text;
}
