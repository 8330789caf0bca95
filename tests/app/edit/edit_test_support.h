/*
 * Installs scripted prompts before it builds a scene, then offers short calls that feed mouse
 * events to that scene. The scene is given the fixture's own container, help label and two
 * callbacks, so a test reads results from those, from the modified counter and from new_project.
 * SetUp ends with edit mode 1 active and cast to floor_plan_edit.
 */
#pragma once
// A scene with the edit modes, a tool box container and an information view, and prompts that
// answer from a queue, for driving the modes by their handlers with plan coordinates.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <deque>
#include <functional>
#include <memory>

#include "floor_plan_edit.h"
#include "floor_plan_toolbox.h"
#include "scene.h"
#include "toolbox_widget.h"
#include "user_prompts.h"
#include "wall.h"

class answering_prompts : public user_prompts {
public:
    std::deque<QMessageBox::StandardButton> answers;
    QList<message_box> asked;
    std::function<int(QDialog*)> on_run;

    // Keeps the box even when no answer is queued, so a test can count the messages. An empty
    // queue means No.
    QMessageBox::StandardButton ask(QWidget*, const message_box& box) override {
        asked.append(box);
        if (answers.empty()) return QMessageBox::No;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool grid_spacing(QWidget*, float&) override { return false; }
    int run(QDialog* dialog) override { return on_run ? on_run(dialog) : QDialog::Rejected; }
};

class edit_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<answering_prompts>();
        // The raw pointer is taken before the move, because owned is empty afterwards.
        prompts = owned.get();
        user_prompts::install(std::move(owned));
        doc = std::make_unique<scene>();
        doc->set_mode_widgets(&container);
        doc->set_information_widget(&help);
        doc->set_window_requests([this] { ++modified; },
                                 [this](bool prompt) { new_project.push_back(prompt); });
        doc->visible_width = 20.0f;
        doc->visible_height = 15.0f;
        doc->update_marker_size();  // 0.1 m
        doc->set_edit_mode(1);
        mode = dynamic_cast<floor_plan_edit*>(doc->edit_mode(1));
        ASSERT_NE(mode, nullptr);
    }
    void TearDown() override {
        // The scene goes first, while the prompts it may call are still installed.
        doc.reset();
        user_prompts::install(nullptr);
    }

    void press(float x, float y, unsigned m = 0) { doc->mouse_left_down(x, y, m | edit_input::left_button); }
    void release(float x, float y, unsigned m = 0) { doc->mouse_left_up(x, y, m | edit_input::left_button); }
    void move(float x, float y, unsigned m = 0) { doc->mouse_move(x, y, m); }
    // The button flag is what tells a drag from the plain move above.
    void drag(float x, float y) { doc->mouse_move(x, y, edit_input::left_button); }
    void click(float x, float y) {
        press(x, y);
        release(x, y);
    }

    // Four clicks and a move onto the start: a 6 m x 4 m outline from (2, 2).
    void draw_rectangle() {
        // Points snap to the 1 m grid: (2.2, 1.9) becomes (2, 2) and (8.1, 2.3) becomes (8, 2).
        click(2.2f, 1.9f);
        move(8.1f, 2.3f);
        click(8.1f, 2.3f);
        move(7.8f, 6.2f);
        click(7.8f, 6.2f);
        move(2.3f, 5.9f);
        click(2.3f, 5.9f);
        move(2.05f, 1.96f);  // within the marker size of the first corner
    }

    // Ends at a null next, so it also works on a closed outline, which is closed by coordinates
    // and not by a link back.
    int count(const wall* head) const {
        int n = 0;
        for (; head; head = head->next) ++n;
        return n;
    }
    house& building() { return doc->building; }
    floor_plan_toolbox* tools() { return mode->controller(); }

    toolbox_widget container;
    QLabel help;
    answering_prompts* prompts = nullptr;
    std::unique_ptr<scene> doc;
    floor_plan_edit* mode = nullptr;
    int modified = 0;
    std::vector<bool> new_project;
};
