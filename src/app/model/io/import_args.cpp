#include "io/import_args.h"

ImportArgs::ImportArgs() {
    values_[0] = "3";
    values_[1] = "1";
}

void ImportArgs::setString(int key, const QByteArray& value) {
    values_[key] = value;
}

QList<QByteArray> ImportArgs::encode() const {
    QList<QByteArray> out;
    out.reserve(static_cast<qsizetype>(values_.size()));
    for (const auto& [key, value] : values_) out << (QByteArray::number(key) + ' ' + value).toBase64();
    return out;
}
