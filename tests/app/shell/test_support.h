#pragma once
// Shared fixtures of the shell tests: a private home folder and prompts that answer from a script.

#include <gtest/gtest.h>

#include <QDialog>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>

#include "config.h"
#include "user_prompts.h"

// Answers every prompt from queues and records what was asked; an empty queue answers Cancel or
// nothing.
class scripted_prompts : public user_prompts {
public:
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> file_names;
    std::deque<bool> grid_answers;
    std::function<int(QDialog*)> on_run;
    QList<message_box> asked;
    QStringList file_captions;
    int runs = 0;

    QMessageBox::StandardButton ask(QWidget*, const message_box& box) override {
        asked.append(box);
        if (answers.empty())
            return box.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString open_file_name(QWidget*, const QString& caption, const QString&, const QString&) override {
        return next_name(caption);
    }
    QString save_file_name(QWidget*, const QString& caption, const QString&, const QString&) override {
        return next_name(caption);
    }
    bool grid_spacing(QWidget*, float& spacing) override {
        if (grid_answers.empty()) return false;
        const bool ok = grid_answers.front();
        grid_answers.pop_front();
        if (ok) spacing = 0.5f;
        return ok;
    }
    int run(QDialog* dialog) override {
        ++runs;
        return on_run ? on_run(dialog) : QDialog::Rejected;
    }

    QStringList texts() const {
        QStringList result;
        for (const message_box& box : asked) result.append(box.text);
        return result;
    }

private:
    QString next_name(const QString& caption) {
        file_captions.append(caption);
        if (file_names.empty()) return QString();
        const QString name = file_names.front();
        file_names.pop_front();
        return name;
    }
};

// HOME, the configuration file and the platform settings in a fresh folder, and scripted
// prompts, for the test's lifetime.
class private_home : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        old_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(".config"));
        delete config::instance();  // the next one reads the fresh home
        auto owned = std::make_unique<scripted_prompts>();
        prompts = owned.get();
        user_prompts::install(std::move(owned));
    }
    void TearDown() override {
        user_prompts::install(nullptr);
        delete config::instance();
        qputenv("HOME", old_home);
    }

    QTemporaryDir home;
    QByteArray old_home;
    scripted_prompts* prompts = nullptr;
};
