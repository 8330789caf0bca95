#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;

// The update check. It asks update_info_url for the newest version, a JSON object
// {"version": "3.2", "url": "https://..."}, and tells the user when a newer one exists. The
// user-requested form also reports "no update" and failures; the automatic form stays silent
// then. Without an update address the check is off.
class update_dialog : public QDialog {
    Q_OBJECT

public:
    // `flag` is kept for the caller; the check does not use it.
    update_dialog(QWidget* parent, bool user_requested, bool flag);
    ~update_dialog() override;

    void run();

    struct answer {
        bool valid = false;
        bool newer = false;
        QString version;
        QUrl download;  // only https addresses are kept
    };
    static answer parse_answer(const QByteArray& json, const QString& current_version);

    QString message() const;
    bool flag() const { return m_flag; }

signals:
    void finished_check();

private:
    void on_reply(QNetworkReply* reply);
    void show_message(const QString& html);

    bool m_user_requested;
    bool m_flag;
    QLabel* m_label;
    QNetworkAccessManager* m_network = nullptr;
};
