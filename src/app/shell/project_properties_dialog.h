#pragma once

#include <QDialog>
#include <optional>

class QTextBrowser;
class scene;

// The read-only report of the open project.
class project_properties_dialog : public QDialog {
    Q_OBJECT

public:
    project_properties_dialog(scene* project, QWidget* parent = nullptr);

    struct site {
        double latitude = 0.0;
        double longitude = 0.0;  // west positive
    };
    // The report as HTML; the site line names the built-in city at the site, if one is given.
    static QString report(const scene& project, std::optional<site> location);

    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};
