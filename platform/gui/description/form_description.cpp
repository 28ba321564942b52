#include "platform/gui/description/form_description.h"

#include <QFile>

#include "platform/exception.h"

namespace {

FormDescriptionReader& Reader() {
  static FormDescriptionReader reader;
  return reader;
}

}  // namespace

QByteArray ReadFormDescriptionResource(const QString& resourceName) {
  QFile file(":/" + resourceName);
  if (!file.open(QIODevice::ReadOnly)) {
    throw Exception("The window description \"" + resourceName.toStdString() + "\" is missing");
  }
  return file.readAll();
}

QByteArray ReadFormDescription(const QString& resourceName) {
  if (const FormDescriptionReader& reader = Reader()) return reader(resourceName);
  return ReadFormDescriptionResource(resourceName);
}

void SetFormDescriptionReader(FormDescriptionReader reader) { Reader() = std::move(reader); }
