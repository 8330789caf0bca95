#include "camera_edit.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include "camera_toolbox.h"
#include "geometry_utils.h"
#include "mode_test_support.h"
#include "small_widgets.h"

namespace {

constexpr int arrow = Qt::ArrowCursor, size_hor = Qt::SizeHorCursor, size_ver = Qt::SizeVerCursor;

class CameraMode : public mode_fixture<camera_edit> {
protected:
    camera_toolbox* open() {
        mode = activate(7);
        return mode->controller();
    }
    camera_toolbox* tools() { return mode->controller(); }
    camera& cam() { return doc->current_camera; }

    // A 10 m x 8 m house drawn with the floor-plan mode, corner (0, 0).
    void draw_house() {
        doc->set_edit_mode(1);
        const float corners[][2] = {{0, 0}, {10, 0}, {10, 8}, {0, 8}};
        for (const auto& c : corners) {
            doc->mouse_move(c[0], c[1], 0);
            press(c[0], c[1]);
            release(c[0], c[1]);
        }
        doc->mouse_move(0.02f, 0.01f, 0);
        release(0.0f, 0.0f);
        ASSERT_TRUE(doc->step_flags() & design_step::outline_closed);
    }
    QString write_file(const QString& name, const QByteArray& text) {
        const QString path = temp.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    void saved(const QString& name, int type) {
        if (!doc->saved_views) doc->saved_views = std::make_shared<QMap<QString, camera>>();
        camera c;
        c.type = type;
        doc->saved_views->insert(name, c);
    }
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < mode->controller()->view_list()->count(); ++i)
            out.append(mode->controller()->view_list()->item(i)->text());
        return out;
    }

    camera_edit* mode = nullptr;
};

TEST_F(CameraMode, ActivationShowsTheGroupsOfTheViewType) {
    for (int type : {0, 1, 2}) {
        cam().type = type;
        doc->imported_flag = 1;
        modified = 0;
        open();
        EXPECT_EQ(container.title(), "Select view");
        EXPECT_TRUE(doc->step_flags() & design_step::camera_set);
        EXPECT_EQ(doc->section_lines_shown, type != 2 ? 1 : 0);
        EXPECT_EQ(help.text(), camera_edit::help_text(type));
        EXPECT_EQ(cam().type, type);
        EXPECT_EQ(modified, 0);
        EXPECT_EQ(tools()->view_height_group()->isHidden(), type != 0);
        EXPECT_EQ(tools()->output_area_group()->isHidden(), type == 2);
        for (QWidget* w : {tools()->rotation_group(), tools()->tilt_group(), tools()->height_group(),
                           tools()->focal_length_group()})
            EXPECT_EQ(w->isHidden(), type != 2);
        EXPECT_FALSE(tools()->views_group()->isHidden());
        EXPECT_EQ(tools()->sensor_group()->isHidden(), type == 2);
    }
    // A drawn model's tool box has no sensor-point buttons, and its help names none.
    for (int type : {0, 1}) {
        cam().type = type;
        doc->imported_flag = 0;
        open();
        EXPECT_TRUE(tools()->sensor_group()->isHidden());
        EXPECT_FALSE(help.text().contains("Select sensor\"")) << type;
        EXPECT_FALSE(help.text().contains("Clear sensor\"")) << type;
        EXPECT_TRUE(help.text().contains("Select sensor points file")) << type;
    }
}

TEST_F(CameraMode, SensorGroupHiddenForADrawnBuilding) {
    open();
    EXPECT_TRUE(tools()->sensor_group()->isHidden());
}

TEST_F(CameraMode, PerspectiveStartsInTheMiddleOfTheModel) {
    draw_house();
    open();
    cam().rotation = 33.0f;
    tools()->perspective_button()->click();
    float c[3], s[3];
    doc->bounding_box(c, s);
    EXPECT_GT(s[0], 9.9f);
    EXPECT_EQ(cam().type, 2);
    EXPECT_FLOAT_EQ(cam().position_x(), c[0]);
    EXPECT_FLOAT_EQ(cam().position_y(), c[1]);
    EXPECT_NEAR(cam().height(), c[2], 0.0005f);
    EXPECT_FLOAT_EQ(cam().focal_length(), 0.028f);
    EXPECT_FLOAT_EQ(cam().rotation, 0.0f);
    EXPECT_FLOAT_EQ(cam().tilt, 0.0f);
    EXPECT_EQ(tools()->focal_length_box()->value(), 28);
    EXPECT_EQ(tools()->rotation_box()->value(), 0);
    EXPECT_EQ(tools()->tilt_box()->value(), 0);
    EXPECT_EQ(tools()->height_box()->value(), round_to_int(c[2] * 1000.0f));
    EXPECT_EQ(doc->section_lines_shown, 0);

    cam().set_position_x(1.0f);
    tools()->perspective_button()->click();
    EXPECT_FLOAT_EQ(cam().position_x(), 1.0f);  // kept
}

TEST_F(CameraMode, PressOnTheCameraDragsItElsewhereAims) {
    cam().type = 2;
    cam().set_position_x(5.0f);
    cam().set_position_y(4.0f);
    open();
    modified = 0;
    // Ten canvas pixels are 0.2 m here.
    press(5.15f, 3.9f);
    EXPECT_TRUE(mode->moving_camera());
    drag(6.0f, 6.0f);
    EXPECT_FLOAT_EQ(cam().position_x(), 6.0f);
    EXPECT_FLOAT_EQ(cam().position_y(), 6.0f);
    release(6.0f, 6.0f);
    EXPECT_FALSE(mode->moving_camera());
    EXPECT_GT(modified, 0);

    press(6.0f, 9.0f);  // straight above in +y
    EXPECT_TRUE(mode->aiming_camera());
    EXPECT_FLOAT_EQ(cam().rotation, 0.0f);
    drag(8.0f, 6.0f);  // in +x
    EXPECT_FLOAT_EQ(cam().rotation, 90.0f);
    EXPECT_EQ(tools()->rotation_box()->value(), 90);
    drag(6.0f, 5.0f);
    EXPECT_FLOAT_EQ(cam().rotation, 180.0f);
    release(6.0f, 5.0f);
    EXPECT_FALSE(mode->aiming_camera());
    EXPECT_FLOAT_EQ(cam().position_x(), 6.0f);  // aiming never moves it
    EXPECT_EQ(doc->cursor_shape, arrow);
}

TEST_F(CameraMode, RotationWrapsAndTiltClamps) {
    cam().type = 2;
    open();
    for (const auto& [typed, stored] : {std::pair{-1, 359}, std::pair{360, 0}, std::pair{45, 45}}) {
        tools()->rotationDegreesChanged(typed);
        EXPECT_EQ(tools()->rotation_box()->value(), stored);
        EXPECT_FLOAT_EQ(cam().rotation, float(stored));
    }
    for (const auto& [typed, stored] : {std::pair{120, 91}, std::pair{-100, -91}, std::pair{-30, -30}}) {
        tools()->tiltDegreesChanged(typed);
        EXPECT_EQ(tools()->tilt_box()->value(), stored);
        EXPECT_FLOAT_EQ(cam().tilt, float(stored));
    }
    modified = 0;
    tools()->focal_length_box()->setValue(50);
    EXPECT_FLOAT_EQ(cam().focal_length(), 0.05f);
    tools()->height_box()->setValue(2200);
    EXPECT_FLOAT_EQ(cam().height(), 2.2f);
    EXPECT_GE(modified, 2);
}

TEST_F(CameraMode, PlanOutputAreaFromTheHouseWithHandles) {
    draw_house();
    open();
    float c[3], s[3];
    doc->bounding_box(c, s);
    modified = 0;
    tools()->view_height_box()->setValue(1200);
    EXPECT_FLOAT_EQ(cam().plan_view_height, 1.2f);
    QPushButton* set_area = nullptr;
    QPushButton* clear_area = nullptr;
    for (QPushButton* b : tools()->output_area_group()->findChildren<QPushButton*>()) {
        if (b->text() == "Set area") set_area = b;
        if (b->text() == "Clear area") clear_area = b;
    }
    ASSERT_TRUE(set_area && clear_area);
    set_area->click();
    const output_area& a = cam().plan_area;
    EXPECT_TRUE(a.set);
    EXPECT_FLOAT_EQ(a.x1, c[0] - s[0] / 2);
    EXPECT_FLOAT_EQ(a.y1, c[1] - s[1] / 2);
    EXPECT_FLOAT_EQ(a.x2, c[0] + s[0] / 2);
    EXPECT_FLOAT_EQ(a.y2, c[1] + s[1] / 2);
    EXPECT_GE(modified, 2);

    const float ym = (a.y1 + a.y2) / 2, xm = (a.x1 + a.x2) / 2, x0 = a.x1, x1 = a.x2;
    hover(x1 + 0.05f, ym);
    EXPECT_EQ(doc->cursor_shape, size_hor);
    hover(xm, a.y2 - 0.05f);
    EXPECT_EQ(doc->cursor_shape, size_ver);
    hover(xm, ym);
    EXPECT_EQ(doc->cursor_shape, arrow);

    press(x1, ym);
    EXPECT_TRUE(mode->resizing_area());
    drag(x1 + 2.0f, ym);
    EXPECT_FLOAT_EQ(a.x2, x1 + 2.0f);
    EXPECT_FLOAT_EQ(a.x1, x0);
    EXPECT_EQ(doc->cursor_shape, size_hor);
    release(x1 + 2.0f, ym);
    EXPECT_FALSE(mode->resizing_area());

    const float xm2 = (a.x1 + a.x2) / 2, top = a.y2;
    press(xm2, top);  // top handle
    EXPECT_TRUE(mode->resizing_area());
    drag(xm2, top + 1.0f);
    EXPECT_FLOAT_EQ(a.y2, top + 1.0f);
    EXPECT_EQ(doc->cursor_shape, size_ver);
    release(xm2, top + 1.0f);

    press(xm2, ym);  // inside, no handle
    EXPECT_FALSE(mode->resizing_area());
    release(xm2, ym);

    const output_area kept = a;
    clear_area->click();
    EXPECT_FALSE(cam().plan_area.set);
    EXPECT_FALSE(cam().section_area.set);
    EXPECT_FLOAT_EQ(cam().plan_area.x2, kept.x2);  // switched off, rectangle kept
    hover(cam().plan_area.x2, ym);
    EXPECT_EQ(doc->cursor_shape, arrow);
}

TEST_F(CameraMode, SectionAreaRunsAlongTheSectionPlane) {
    draw_house();
    cam().type = 1;
    open();
    float c[3], s[3];
    doc->bounding_box(c, s);
    for (int direction : {0, 2}) {
        cam().section_direction = direction;
        tools()->customOutputAreaClicked();
        const output_area& a = cam().section_area;
        const int axis = direction == 2 ? 0 : 1;
        EXPECT_TRUE(a.set);
        EXPECT_FLOAT_EQ(a.x1, c[axis] - s[axis] / 2);
        EXPECT_FLOAT_EQ(a.x2, c[axis] + s[axis] / 2);
        EXPECT_FLOAT_EQ(a.y1, c[2] + s[2] / 2);
        EXPECT_FLOAT_EQ(a.y2, c[2] - s[2] / 2);
        EXPECT_FALSE(cam().plan_area.set);
    }
}

TEST_F(CameraMode, AddAsksUntilTheNameIsUsable) {
    saved("Other", 2);
    open();
    tools()->view_height_box()->setValue(900);
    prompts->texts = {QString(), QString("Other"), QString("Plan A")};
    modified = 0;
    tools()->onCamAddClicked();
    EXPECT_EQ(prompts->text_titles, QStringList({"Add Camera", "Add Camera", "Add Camera"}));
    EXPECT_EQ(prompts->warnings(),
              QStringList({"Camera name cannot be empty!", "Camera name already exists!"}));
    ASSERT_TRUE(doc->saved_views->contains("Plan A"));
    EXPECT_EQ(doc->saved_views->value("Plan A").type, 0);
    EXPECT_FLOAT_EQ(doc->saved_views->value("Plan A").plan_view_height, 0.9f);
    EXPECT_EQ(listed(), QStringList({"Plan A"}));  // the perspective view is not listed
    EXPECT_GT(modified, 0);

    // Cancel ends at once.
    prompts->texts.clear();
    prompts->text_titles.clear();
    tools()->onCamAddClicked();
    EXPECT_EQ(prompts->text_titles.size(), 1);
    EXPECT_EQ(doc->saved_views->size(), 2);
}

TEST_F(CameraMode, RemoveAndRenameNeedASelectionAndAFreeName) {
    saved("A", 0);
    saved("B", 0);
    open();
    EXPECT_EQ(listed(), QStringList({"A", "B"}));
    tools()->view_list()->setCurrentRow(-1);
    tools()->onCamRemClicked();
    tools()->onCamRenameClicked();
    EXPECT_EQ(prompts->warnings(), QStringList({"No camera item selected!", "No camera item selected!"}));
    EXPECT_TRUE(prompts->text_titles.isEmpty());

    prompts->asked.clear();
    tools()->view_list()->setCurrentRow(0);
    prompts->texts = {QString("A"), QString("B"), std::nullopt};
    tools()->onCamRenameClicked();
    EXPECT_EQ(prompts->warnings(),
              QStringList({"Camera name already exists!", "Camera name already exists!"}));
    EXPECT_EQ(listed(), QStringList({"A", "B"}));

    prompts->texts = {QString("C")};
    tools()->onCamRenameClicked();
    EXPECT_EQ(listed(), QStringList({"C", "B"}));
    EXPECT_FALSE(doc->saved_views->contains("A"));
    EXPECT_TRUE(doc->saved_views->contains("C"));

    prompts->asked.clear();
    tools()->view_list()->setCurrentRow(1);
    prompts->answers = {QMessageBox::No};
    tools()->onCamRemClicked();
    EXPECT_EQ(prompts->asked.value(0).text, "Are you sure you want to remove camera \"B\"");
    EXPECT_EQ(listed(), QStringList({"C", "B"}));
    prompts->answers = {QMessageBox::Yes};
    tools()->onCamRemClicked();
    EXPECT_EQ(listed(), QStringList({"C"}));
    EXPECT_FALSE(doc->saved_views->contains("B"));
}

TEST_F(CameraMode, ClickedViewReplacesTheCameraOnlyWhenOfTheSameType) {
    saved("Plan", 0);
    (*doc->saved_views)["Plan"].plan_view_height = 2.5f;
    saved("Eye", 2);
    open();
    QListWidgetItem other("Eye");
    tools()->onCamItemClicked(&other);
    EXPECT_EQ(cam().type, 0);
    EXPECT_FLOAT_EQ(cam().plan_view_height, 0.85f);
    tools()->onCamItemClicked(tools()->view_list()->item(0));
    EXPECT_FLOAT_EQ(cam().plan_view_height, 2.5f);
    EXPECT_EQ(tools()->view_height_box()->value(), 2500);
}

TEST_F(CameraMode, SensorPointFilesAreLabelledAndGiveTheArea) {
    doc->imported_flag = 1;
    open();
    const QString one = write_file("one.csv", "1;2;0.8;0;0;1\n");
    const QString none = write_file("none.csv", "");
    const QString two = write_file("two.csv", "1 2 0.8 0 0 1\n-3;7;0.8;0;0;1\n");
    const QString bad = write_file("bad.csv", "1;2;3\n");
    for (const auto& [path, label] :
         {std::pair{one, one + " (contains 1 point)"}, std::pair{none, none + " (contains 0 point)"},
          std::pair{two, two + " (contains 2 points)"}}) {
        prompts->files.push_back(path);
        tools()->sensorPointSelectClicked();
        EXPECT_EQ(tools()->sensor_label()->text(), label);
        EXPECT_EQ(doc->sensor_point_file_path, path);
    }
    EXPECT_FALSE(tools()->sensor_area_button()->isHidden());
    EXPECT_EQ(prompts->file_captions.value(0), "Open Sensor Points file");

    prompts->files.push_back(bad);
    tools()->sensorPointSelectClicked();
    ASSERT_EQ(prompts->warnings().size(), 1);
    // The reader's reason comes with the line.
    EXPECT_TRUE(prompts->warnings()[0].endsWith("\n\nSensor-point file \"" + bad +
                                                "\", line 1: 3 numbers instead of six"))
        << prompts->warnings()[0].toStdString();
    EXPECT_EQ(doc->sensor_point_file_path, two);  // kept

    tools()->sensor_area_button()->click();
    const output_area& a = cam().plan_area;
    EXPECT_TRUE(a.set);
    EXPECT_FLOAT_EQ(a.x1, -3.0f);
    EXPECT_FLOAT_EQ(a.x2, 1.0f);
    EXPECT_FLOAT_EQ(a.y1, 2.0f);
    EXPECT_FLOAT_EQ(a.y2, 7.0f);

    modified = 0;
    tools()->sensorPointClearClicked();
    EXPECT_TRUE(doc->sensor_point_file_path.isEmpty());
    EXPECT_TRUE(tools()->sensor_label()->text().isEmpty());
    EXPECT_TRUE(tools()->sensor_area_button()->isHidden());
    EXPECT_GT(modified, 0);
}

}  // namespace
