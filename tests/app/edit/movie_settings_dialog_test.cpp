// The movie settings dialog: the proposed file name, saving an untitled project first, the
// value limits and the exposure slider and box following each other.

#include "movie_settings_dialog.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "edit_test_support.h"
#include "international_double_spin_box.h"
#include "p_widgets.h"
#include "scene.h"
#include "small_widgets.h"

namespace {

// Stands in for the save-file dialog. Answers are handed out in the order they were queued, and an
// empty queue gives back an empty name, which is how a test plays a cancelled dialog. Each call
// also records the folder it was offered.
class file_prompts : public answering_prompts {
public:
    QStringList answers_to_save;
    QStringList folders;
    QString save_file_name(QWidget*, const QString&, const QString& folder, const QString&) override {
        folders.append(folder);
        if (answers_to_save.isEmpty()) return {};
        return answers_to_save.takeFirst();
    }
};

}  // namespace

class movie_settings_dialog_test : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<file_prompts>();
        // The raw pointer is taken before the move, because ownership passes to user_prompts on
        // the next line and the tests still need to queue answers.
        prompts = owned.get();
        user_prompts::install(std::move(owned));
        // With no stored name the dialog has to make a proposal. Tests about a stored name set one
        // before they construct the dialog.
        doc.render.movie_file.clear();
        doc.render.duration = 10;
        doc.render.frame_rate = 25;
        doc.render.exposure = 0.5f;
    }
    void TearDown() override { user_prompts::install(nullptr); }

    // Access to a main window whose saving names the project (or not, when `name` is empty).
    movie_settings_dialog::project_access window(const QString& name) {
        movie_settings_dialog::project_access access;
        // A project that still carries the default file name counts as unnamed, just like one with
        // an empty path.
        access.has_project_name = [this] {
            return !doc.project_path.isEmpty() && doc.project_path != scene::default_file_name();
        };
        // The counter goes up even when no name is given, so a test can tell that saving was asked
        // for although the project stayed untitled.
        access.save_project = [this, name] {
            ++saves;
            if (!name.isEmpty()) doc.project_path = name;
        };
        return access;
    }

    file_prompts* prompts = nullptr;
    scene doc;
    int saves = 0;
    QTemporaryDir dir;
};

TEST_F(movie_settings_dialog_test, a_saved_project_proposes_its_own_name_even_when_cancelled) {
    doc.project_path = dir.filePath(QStringLiteral("house.vuo"));
    {
        // The inner scope destroys the dialog before the scene is checked, so the name found there
        // has outlived a rejected dialog.
        movie_settings_dialog d(&doc, window({}));
        d.reject();
        EXPECT_EQ(d.file_edit()->text(), QStringLiteral("house.mp4"));
        EXPECT_EQ(d.file_edit()->toolTip(),
                  QDir::toNativeSeparators(dir.filePath(QStringLiteral("house.mp4"))));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Movie settings"));
        EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(d.windowFlags() & Qt::CustomizeWindowHint);
    }
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(doc.render.movie_file, dir.filePath(QStringLiteral("house.mp4")));
}

TEST_F(movie_settings_dialog_test, an_untitled_project_is_saved_first) {
    doc.project_path = scene::default_file_name();
    movie_settings_dialog d(&doc, window(dir.filePath(QStringLiteral("villa.vuo"))));
    // Nothing but the constructor has run yet, so the save happens during construction and the
    // proposal is built from the new path: villa.vuo gives villa.mp4.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(d.movie_file_name(), dir.filePath(QStringLiteral("villa.mp4")));
}

TEST_F(movie_settings_dialog_test, a_project_left_untitled_proposes_untitled_in_the_home_folder) {
    doc.project_path = scene::default_file_name();
    movie_settings_dialog d(&doc, window({}));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(d.movie_file_name(), QDir::home().filePath(QStringLiteral("untitled.mp4")));
    // The proposal is in the scene already, without the dialog being accepted.
    EXPECT_EQ(doc.render.movie_file, d.movie_file_name());
}

TEST_F(movie_settings_dialog_test, a_stored_name_is_kept_and_the_file_dialog_may_change_it) {
    const QString stored = dir.filePath(QStringLiteral("walk.mp4"));
    doc.render.movie_file = stored;
    movie_settings_dialog d(&doc, window({}));
    EXPECT_EQ(saves, 0);
    d.file_button()->click();  // cancelled
    // The file dialog starts in the folder of the stored movie, and the cancelled answer leaves
    // name, text and tool tip alone.
    EXPECT_EQ(prompts->folders.value(0), dir.path());
    EXPECT_EQ(d.movie_file_name(), stored);
    EXPECT_EQ(d.file_edit()->text(), QStringLiteral("walk.mp4"));
    EXPECT_EQ(d.file_edit()->toolTip(), QDir::toNativeSeparators(stored));
    prompts->answers_to_save.append(dir.filePath(QStringLiteral("run.mp4")));
    d.file_button()->click();
    EXPECT_EQ(d.movie_file_name(), dir.filePath(QStringLiteral("run.mp4")));
    EXPECT_EQ(d.file_edit()->text(), QStringLiteral("run.mp4"));
}

TEST_F(movie_settings_dialog_test, duration_and_frame_rate_stay_within_their_limits) {
    doc.render.movie_file = dir.filePath(QStringLiteral("a.mp4"));
    movie_settings_dialog d(&doc, window({}));
    EXPECT_EQ(d.duration(), 10);
    EXPECT_EQ(d.frame_rate(), 25);
    // Each pair is a typed value and the value that must remain, for both boxes: 0 is raised to 1
    // and 5000 is cut to 1024.
    const int cases[][2] = {{0, 1}, {1, 1}, {600, 600}, {1024, 1024}, {5000, 1024}};
    for (const auto& c : cases) {
        d.duration_box()->setValue(c[0]);
        d.frame_rate_box()->setValue(c[0]);
        EXPECT_EQ(d.duration(), c[1]) << c[0];
        EXPECT_EQ(d.frame_rate(), c[1]) << c[0];
    }
}

TEST_F(movie_settings_dialog_test, the_exposure_slider_and_box_follow_each_other) {
    doc.render.movie_file = dir.filePath(QStringLiteral("a.mp4"));
    movie_settings_dialog d(&doc, window({}));
    // The slider counts thousandths, so an exposure of 0.5 stands at 500.
    EXPECT_EQ(d.exposure_slider()->value(), 500);
    d.exposure_slider()->setValue(345);
    EXPECT_DOUBLE_EQ(d.exposure_box()->value(), 0.345);
    EXPECT_FLOAT_EQ(d.exposure(), 0.345f);
    // The box keeps three decimals: 0.3456 becomes 0.346, and the slider and the exposure must
    // take that rounded value, not the typed one.
    d.exposure_box()->setValue(0.3456);
    EXPECT_DOUBLE_EQ(d.exposure_box()->value(), 0.346);
    EXPECT_EQ(d.exposure_slider()->value(), 346);
    EXPECT_FLOAT_EQ(d.exposure(), 0.346f);
}
