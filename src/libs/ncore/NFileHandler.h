#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "NCoreGlobal.h"

// Whole-file reading and writing, replaceable by a substitute in tests.
class NCORE_EXPORT NFileHandler {
public:
    NFileHandler() = default;
    NFileHandler(const NFileHandler&) = default;
    virtual ~NFileHandler();

    virtual bool writeFile(QString path, QByteArray data) = 0;
    virtual std::optional<QByteArray> readFile(QString path) const = 0;
    virtual bool fileExists(QString path) const = 0;
};

// The disk handler. Failures are logged critically with the path.
class NCORE_EXPORT NDiskFileHandler : public NFileHandler {
public:
    NDiskFileHandler() = default;
    NDiskFileHandler(const NDiskFileHandler&) = default;
    NDiskFileHandler(NDiskFileHandler&&) = default;
    ~NDiskFileHandler() override;

    // Creates the missing folder chain, then saves atomically: on any failure the old file stays
    // and false is returned.
    bool writeFile(QString path, QByteArray data) override;
    std::optional<QByteArray> readFile(QString path) const override;
    bool fileExists(QString path) const override;
};
