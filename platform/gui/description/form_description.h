#pragma once

// Where window descriptions (Qt Designer files) come from: the executable's
// resources, each under its resource name (":/TFORM1" for "TFORM1").

#include <QByteArray>
#include <QString>
#include <functional>

// The description stored under `resourceName`. Throws Exception when there is none.
QByteArray ReadFormDescription(const QString& resourceName);

// Tests: replaces where descriptions are read from. An empty function restores
// the resources.
using FormDescriptionReader = std::function<QByteArray(const QString& resourceName)>;
void SetFormDescriptionReader(FormDescriptionReader reader);

// The description in the resources, whatever reader is installed.
QByteArray ReadFormDescriptionResource(const QString& resourceName);
