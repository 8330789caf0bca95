/*
 * Runs the shell's dialogs without a user and checks what they show, what they signal and how they
 * end. Most dialogs are never executed: a test builds one, presses its buttons or emits its
 * signals directly, and reads the outcome through an accessor, a signal spy or the dialog's
 * result. Message boxes do block, so a timer closes them from inside their own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "location_struct.h"
#include "project_properties_dialog.h"
#include "scene.h"
#include "shortcuts_dialog.h"
#include "splash_screen_dialog.h"
#include "startup_values.h"
#include "update_dialog.h"
#include "user_prompts.h"

namespace {

TEST(SplashScreenDialog, HidesThenReportsThenEndsAccepted) {
    QStringList recent = {"/projects/a.vuo", "/projects/b.vuo"};
    splash_screen_dialog dialog(&recent);
    EXPECT_EQ(dialog.recent_list()->count(), 2);
    EXPECT_EQ(dialog.recent_list()->item(0)->text(), "a.vuo");
    dialog.show();
    // Starts as true so that a signal that never arrives fails the check below. The lambda runs
    // inside the emit, so it sees the dialog exactly as it is when the project is reported.
    bool visible_when_reported = true;
    QString opened;
    QObject::connect(&dialog, &splash_screen_dialog::openProject, [&](const QString& f) {
        visible_when_reported = dialog.isVisible();
        opened = f;
    });
    emit dialog.recent_list()->itemActivated(dialog.recent_list()->item(1));
    EXPECT_EQ(opened, "/projects/b.vuo");
    EXPECT_FALSE(visible_when_reported);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    splash_screen_dialog second(&recent);
    QSignalSpy created(&second, &splash_screen_dialog::newProject);
    QSignalSpy imported(&second, &splash_screen_dialog::importProject);
    second.findChild<QPushButton*>("NewProjectButton")->click();
    // Stops the test here if no signal came, since the next line reads the first recorded one.
    ASSERT_EQ(created.count(), 1);
    EXPECT_TRUE(created[0].at(0).toBool());
    second.findChild<QPushButton*>("ImportProjectButton")->click();
    EXPECT_EQ(imported.count(), 1);

    splash_screen_dialog third(nullptr);
    third.show();
    third.reject();  // closed without a choice
    EXPECT_EQ(third.result(), QDialog::Rejected);
}

TEST(ShortcutsDialog, ListsTheShortcuts) {
    shortcuts_dialog dialog;
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.table()->rowCount(), shortcuts_dialog::shortcuts().size());
    EXPECT_EQ(dialog.table()->item(2, 0)->text(), "Ctrl+I");
}

TEST(ProjectPropertiesDialog, ReportsTheProjectAndNamesTheSite) {
    // The city table is shared by the whole process, so it is filled only if nothing has done so
    // before.
    if (city_list.isEmpty()) location_struct::init_city_table();
    scene project;
    project.project_path = "/work/<b>house</b>.vuo";
    const QString report =
        project_properties_dialog::report(project, project_properties_dialog::site{48.4805, -2.2});
    EXPECT_TRUE(report.contains("Paris"));
    EXPECT_TRUE(report.contains("&lt;b&gt;house&lt;/b&gt;"));  // escaped
    EXPECT_FALSE(report.contains("<b>house"));
    EXPECT_TRUE(project_properties_dialog::report(project, std::nullopt).contains("Not set"));

    project_properties_dialog dialog(&project);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_TRUE(dialog.browser()->toPlainText().contains("Floor/Walls"));

    // The dialog shows the project's own site.
    project.location.latitude = 48.4805f;
    project.location.longitude = -2.2f;
    project_properties_dialog located(&project);
    const QString text = located.browser()->toPlainText();
    EXPECT_TRUE(text.contains("Paris")) << text.toStdString();
    // The coordinate is set as a float but has to appear as 48.4805, without the stray digits a
    // float shows when printed at full precision.
    EXPECT_TRUE(text.contains("48.4805")) << text.toStdString();
    EXPECT_FALSE(text.contains("Not set"));
}

// A box without a title of its own carries the program's name; a dialog is wide enough for its
// title not to be cut short.
TEST(Titles, BoxesCarryTheProgramNameAndDialogsFitTheirTitles) {
    QString shown;
    QTimer poll;
    // The prompt calls below do not return until their box is closed. The timer keeps firing in
    // the box's event loop, notes the title of the active modal window and closes it, which lets
    // the call return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shown = box->windowTitle();
            box->close();
        }
    });
    poll.start(10);
    qt_user_prompts().critical(nullptr, QString(), QStringLiteral("Something failed."));
    EXPECT_EQ(shown, "Obrant");
    qt_user_prompts().warning(nullptr, QStringLiteral("Unlock model"), QStringLiteral("Sure?"));
    EXPECT_EQ(shown, "Unlock model");
    poll.stop();

    update_dialog dialog(nullptr, true, false);
    EXPECT_GE(dialog.minimumWidth(),
              QFontMetrics(dialog.font()).horizontalAdvance(dialog.windowTitle()) + 100);
}

TEST(UpdateDialog, ReadsTheAnswer) {
    struct Case {
        const char* json;
        bool valid, newer;
        const char* download;
    };
    // The running version is 3.1, so 3.2 and 4 are newer, while 3.1 itself and 3.0.9 are not. An
    // answer without a version is invalid even if it has an address. A file: address is dropped,
    // but the answer stays valid and newer.
    const Case cases[] = {
        {R"({"version": "3.2", "url": "https://example.org/get"})", true, true, "https://example.org/get"},
        {R"({"version": "3.1"})", true, false, ""},
        {R"({"version": "3.0.9", "url": "https://example.org/get"})", true, false, "https://example.org/get"},
        {R"({"version": "4", "url": "file:///etc/passwd"})", true, true, ""},
        {R"({"url": "https://example.org/get"})", false, false, ""},
        {"not json", false, false, ""},
    };
    for (const Case& c : cases) {
        const auto answer = update_dialog::parse_answer(c.json, "3.1");
        EXPECT_EQ(answer.valid, c.valid) << c.json;
        EXPECT_EQ(answer.newer, c.newer) << c.json;
        EXPECT_EQ(answer.download.toString(), c.download) << c.json;
    }
}

TEST(UpdateDialog, OffWithoutAnAddress) {
    update_info_url = QUrl();
    update_dialog dialog(nullptr, true, false);
    QSignalSpy done(&dialog, &update_dialog::finished_check);
    // The count is read with no event loop in between, so without an address the check has to
    // finish inside run.
    dialog.run();
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(dialog.message().contains("switched off"));

    // With false as the second argument the same switched-off check puts no window on the screen.
    update_dialog automatic(nullptr, false, false);
    automatic.run();
    EXPECT_FALSE(automatic.isVisible());
}

}  // namespace
