#include <gtest/gtest.h>

#include "main_frame.h"
#include "startup_values.h"
#include "vuo_application.h"

// The process-wide holders as main found them, before the application object existed.
bool holders_were_empty_before_main = false;

int main(int argc, char** argv) {
    holders_were_empty_before_main =
        program_folder_path.isEmpty() && language_map.isEmpty() && current_style_sheet.isEmpty();
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    vuo_application app(argc, argv);
    app.setOrganizationName(QStringLiteral("Skorbel"));
    app.setApplicationName(QStringLiteral("Obrant3"));
    main_frame::import_server_port = 0;  // parallel test windows must not share one port
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
