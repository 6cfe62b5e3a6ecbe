#pragma once

#include <QtCore/QString>

#include <string>

namespace Pelloran {

// Texts that carry names from devices (drive models, volume labels) pass
// through Qt places that would otherwise read them as something else. These
// keep them the plain text they are.

// A tooltip: Qt shows a tooltip that looks like markup as rich text, so the
// text is escaped and wrapped as one unbroken paragraph.
QString plainToolTip(const QString& text);
// A menu item's title: "&" marks a keyboard mnemonic in menus, so it is doubled.
QString plainMenuText(const QString& text);

QString qText(const std::string& text);

} // namespace Pelloran
