#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <map>
#include <memory>

class QCoreApplication;

// One typed value of the per-user configuration; only the member of the type code is meaningful.
struct config_value {
    enum type {
        undefined = 0,
        string = 1,
        integer = 2,
        long_integer = 3,
        real = 4,
        boolean = 5,
    };

    int type_code = undefined;
    QString string_value;
    int int_value = 0;  // int and long
    double double_value = 0.0;
    bool bool_value = false;

    // The value as it is written into the file.
    QString to_text() const;
    // "undefined", "string", "int", "long", "double", "bool".
    static QString type_name(int type_code);
};

// The main program's per-user settings: typed values under string keys, kept in
// ".vuo_skorbel.cnf" in the home folder and written back after every change.
class config : public QObject {
    Q_OBJECT

public:
    // A store over the given file; nothing is read until load().
    explicit config(const QString& file_path = default_file_path(), QObject* parent = nullptr);
    ~config() override;

    // The process-wide store, created and loaded on the first call.
    static config* instance();
    // Deletes the process-wide store when the application is about to quit.
    static void delete_on_quit(QCoreApplication* app);
    static QString default_file_path();

    QString get_string(const QString& key, const QString& default_value) const;
    int get_int(const QString& key, int default_value) const;
    bool get_bool(const QString& key, bool default_value) const;

    bool try_get_string(const QString& key, QString& out) const;
    bool try_get_int(const QString& key, int& out) const;
    bool try_get_bool(const QString& key, bool& out) const;

    void set_string(const QString& key, const QString& value);
    void set_int(const QString& key, int value);
    void set_bool(const QString& key, bool value);

    bool load();
    bool save();

    QString file_path() const { return m_file_path; }
    bool contains(const QString& key) const { return m_values.count(key) != 0; }

    // Changes since the last save; every setter saves, so it is 0 between calls.
    int pending_changes = 0;

private:
    const config_value* find(const QString& key, int type_code) const;
    void store(const QString& key, const config_value& value);

    QString m_file_path;
    // The bytes of a file that did not read to its end, and why; kept aside by the next save.
    QByteArray m_unread_file;
    QString m_unread_reason;
    std::map<QString, std::unique_ptr<config_value>> m_values;
};
