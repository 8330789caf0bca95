#pragma once

#include <QResource>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the Qt log lines written while it lives.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();

    QStringList all() const { return m_lines; }
    int count(QtMsgType type) const;
    bool contains(const QString& text) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
    QList<QtMsgType> m_types;
};

// Registers one of the test bundles of style sheets and icon themes while it lives.
class TestResources {
public:
    explicit TestResources(const char* name = "styles.rcc");
    ~TestResources();

private:
    QString m_path;
};
