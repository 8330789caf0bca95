#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "main_frame.h"
#include "startup_values.h"
#include "vuo_application.h"

// The process-wide holders as main found them, before the application object existed.
bool holders_were_empty_before_main = false;

namespace {

// A local client that opens connection after connection to the import server, each asking for an
// import of the same file, as fast as it can: run as a child process by the flood test.
// Arguments: port, connection count, path. Prints the number of connections it could make.
int flood_import_server(int argc, char** argv) {
    if (argc < 5) return 2;
    const int port = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    const std::string path = argv[4];
    std::string message(8, '\0');
    const std::int32_t id = 1;
    const auto size = static_cast<std::uint32_t>(path.size());
    std::memcpy(message.data(), &id, 4);
    std::memcpy(message.data() + 4, &size, 4);
    message += path;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int made = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) continue;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            ++made;
            (void)!write(fd, message.data(), message.size());
        }
        close(fd);
    }
    std::printf("%d\n", made);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--flood-import-server") == 0)
        return flood_import_server(argc, argv);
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
