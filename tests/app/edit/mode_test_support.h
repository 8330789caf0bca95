#pragma once
// A scene with one edit mode active, a tool box container and an information view, and prompts
// that answer file dialogs and text inputs from queues, for driving the location and views modes
// by their handlers with plan coordinates.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <optional>

#include "edit_test_support.h"
#include "location_struct.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "toolbox_widget.h"

class queued_prompts : public answering_prompts {
public:
    std::deque<QString> files;                 // answers of open-file dialogs; empty: cancelled
    std::deque<std::optional<QString>> texts;  // answers of text inputs; nullopt: cancelled
    QStringList text_titles;
    QStringList file_captions;

    QString open_file_name(QWidget*, const QString& caption, const QString&, const QString&) override {
        file_captions.append(caption);
        if (files.empty()) return {};
        const QString f = files.front();
        files.pop_front();
        return f;
    }
    bool text_input(QWidget*, const QString& title, const QString&, QString& text) override {
        text_titles.append(title);
        if (texts.empty()) return false;
        const auto answer = texts.front();
        texts.pop_front();
        if (!answer) return false;
        text = *answer;
        return true;
    }
    // The texts of the warnings asked so far.
    QStringList warnings() const {
        QStringList out;
        for (const message_box& box : asked)
            if (box.icon == QMessageBox::Warning) out.append(box.text);
        return out;
    }
};

template <class Mode>
class mode_fixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (city_list.isEmpty()) location_struct::init_city_table();
    }
    void SetUp() override {
        auto owned = std::make_unique<queued_prompts>();
        prompts = owned.get();
        user_prompts::install(std::move(owned));
        doc = std::make_unique<scene>();
        doc->set_mode_widgets(&container);
        doc->set_information_widget(&help);
        doc->set_window_requests([this] { ++modified; }, [](bool) {});
        doc->visible_width = 20.0f;
        doc->visible_height = 16.0f;
        doc->canvas_width = 1000.0f;
        doc->canvas_height = 800.0f;
        doc->update_marker_size();
    }
    void TearDown() override {
        doc.reset();
        user_prompts::install(nullptr);
    }
    Mode* activate(int number) {
        doc->set_edit_mode(number);
        auto* m = dynamic_cast<Mode*>(doc->edit_mode(number));
        EXPECT_NE(m, nullptr);
        return m;
    }
    QString data_file(const QString& name) const { return QStringLiteral(SOLMERE_TEST_DATA_DIR "/") + name; }

    void press(float x, float y) { doc->mouse_left_down(x, y, edit_input::left_button); }
    void release(float x, float y) { doc->mouse_left_up(x, y, edit_input::left_button); }
    void drag(float x, float y) { doc->mouse_move(x, y, edit_input::left_button); }
    void hover(float x, float y) { doc->mouse_move(x, y, 0); }

    toolbox_widget container;
    QLabel help;
    queued_prompts* prompts = nullptr;
    std::unique_ptr<scene> doc;
    int modified = 0;
    QTemporaryDir temp;
};
