#pragma once
// Collects the Qt log messages of a test while it lives.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <utility>
#include <vector>

class message_capture {
public:
    message_capture() { previous_ = qInstallMessageHandler(&message_capture::handle); }
    ~message_capture() {
        qInstallMessageHandler(previous_);
        messages().clear();
        obj_notes().clear();
    }
    message_capture(const message_capture&) = delete;
    message_capture& operator=(const message_capture&) = delete;

    static std::vector<std::pair<QtMsgType, QString>>& messages() {
        static std::vector<std::pair<QtMsgType, QString>> list;
        return list;
    }
    // The OBJ reader's notes on a file's content (its developer trace), in order; without the
    // reader's own progress line.
    static QStringList& obj_notes() {
        static QStringList list;
        return list;
    }
    QStringList notes() const { return obj_notes(); }
    // The texts of one kind of message, in order.
    QStringList of(QtMsgType type) const {
        QStringList out;
        for (const auto& [t, text] : messages())
            if (t == type) out << text;
        return out;
    }
    QStringList warnings() const { return of(QtWarningMsg); }
    QStringList criticals() const { return of(QtCriticalMsg); }
    int count_starting_with(const QString& prefix) const {
        int n = 0;
        for (const auto& entry : messages())
            if (entry.second.startsWith(prefix)) ++n;
        return n;
    }
    void clear() {
        messages().clear();
        obj_notes().clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        messages().emplace_back(type, text);
        if (type == QtDebugMsg && context.category && QByteArray(context.category) == "solmere.model.obj" &&
            text != QLatin1String("Sorting input materials"))
            obj_notes() << text;
    }
    QtMessageHandler previous_ = nullptr;
};
