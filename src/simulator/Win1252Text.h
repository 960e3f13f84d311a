#pragma once

#include <QByteArray>
#include <QString>

// Texts on the terminal link are Windows-1252 bytes.
namespace win1252 {

QString ToText(const QByteArray& bytes);
// Characters that Windows-1252 cannot hold become '?'.
QByteArray ToBytes(const QString& text);

} // namespace win1252
