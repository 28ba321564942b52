#pragma once

#include <QByteArray>

#include "platform/gui/description/form_description.h"

// The main window's description with one control renamed, so that no control
// of that name is left; its tab stop and the buddies naming it follow.
inline QByteArray DescriptionWithout(const QByteArray& name) {
  return ReadFormDescriptionResource("TFORM1")
      .replace("name=\"" + name + "\"", "name=\"" + name + "_gone\"")
      .replace(">" + name + "<", ">" + name + "_gone<");
}
