#pragma once

#include <gtest/gtest.h>

#include <QString>

#include "nshortcuthandler.h"

class QWidget;

// The settings file of the test run (a temporary folder).
QString testSettingsPath();

// Reaches the registry's private key change, as the editor and the restore do.
struct NShortcutHandlerTestAccess {
    static bool changeShortcut(const QString& id, const QString& text, bool applyNow) {
        return NShortcutHandler::instance()->changeShortcut(id, text, applyNow);
    }
};

// Every case starts from an empty registry and an empty settings group.
class ShortcutTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    NShortcutHandler* registry = nullptr;
};

// Registers the mouse action table's actions again after the registry was emptied.
void registerMouseTable();

// Shows the window and waits until it is the active one.
bool showActive(QWidget* window);
