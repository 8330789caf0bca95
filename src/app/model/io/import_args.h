#pragma once
// The argument set the IFC converter reads: numbered values, each handed over as one Base64
// argument "<key> <value>" so that paths with blanks or odd characters survive any command line.

#include <QByteArray>
#include <QList>
#include <map>

class ImportArgs {
public:
    // Key 0 is the protocol version, key 1 the request kind (a conversion to OBJ).
    ImportArgs();

    void setString(int key, const QByteArray& value);

    // One argument per key in ascending key order: Base64 (with padding) of "<key> <value>".
    QList<QByteArray> encode() const;

private:
    std::map<int, QByteArray> values_;
};
