#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The application object the tests run under (offscreen), made on first use.
void ensureApp();

// Collects the Qt messages logged while it lives.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    QStringList messages() const;
    // The conditions of the soft assertions logged so far, in order.
    QStringList softAssertions() const;
    void clear();
};

// Processes events until the condition holds or about ten seconds have passed.
bool waitUntil(const std::function<bool()>& condition);
