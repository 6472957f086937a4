// File names are byte strings (they need not be valid UTF-8); Qt shows them through the
// system's file-name decoding, and a name typed into Qt becomes bytes the same way back.
#pragma once

#include <QFile>
#include <QString>
#include <string>

inline QString displayName(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

inline std::string fileNameBytes(const QString& name) {
    return QFile::encodeName(name).toStdString();
}
