#pragma once

#include <QString>

// Observer of a long operation, given by its caller. progress() returning false, or
// cancelled() returning true, asks the operation to stop.
class IProgressObserver {
public:
    virtual ~IProgressObserver() = default;
    virtual void open(const QString& title) = 0;
    virtual void close() = 0;
    virtual void setText(const QString& text) = 0;
    virtual bool progress(int value) = 0;
    virtual bool cancelled() = 0;
};
