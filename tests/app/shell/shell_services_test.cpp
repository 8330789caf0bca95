// The window's services beside editing: the model import server, sensor-point files, the
// preferences, the about box and the translations.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "about_dialog.h"
#include "config.h"
#include "languages.h"
#include "livelink_server.h"
#include "main_frame.h"
#include "preferences_dialog.h"
#include "solmere_test_paths.h"
#include "test_support.h"

namespace {

using namespace plugin::livelink::server;

const QString title = QStringLiteral("Skorbel Solmere 3.1");
// The import tests that expect success send this model; the tests that expect a refusal make their
// own bad input.
const QString building_obj = QStringLiteral(SOLMERE_SOURCE_DIR "/tests/data/obj/building.obj");

// Builds one message as the server reads it: a 4-byte id, a 4-byte payload length, then the
// payload. message(1, "/tmp/a.obj") gives 8 + 10 = 18 bytes with 10 in the length field;
// message(7, "") is the bare 8-byte header with length 0.
QByteArray message(std::int32_t id, const QByteArray& payload) {
    QByteArray bytes(8, '\0');
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::memcpy(bytes.data(), &id, 4);  // little-endian on every machine the program runs on
    std::memcpy(bytes.data() + 4, &size, 4);
    return bytes + payload;
}

// Keeps what the server hands over in the order of arrival, so a test can check count and content.
// The test holds its own shared_ptr beside the server's and reads the list through it.
struct recording_receiver : DataReceiver {
    QList<QPair<std::int32_t, QByteArray>> messages;
    void receive(std::int32_t id, const QByteArray& payload) override { messages.append({id, payload}); }
};

// Blocks for up to 5 s without running the event loop. The system completes the handshake for a
// listening port, so true does not yet mean that the server has taken the connection.
bool connect_to(QTcpSocket& socket, quint16 port) {
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(5000);
}

// TCP keeps no message borders, so the server has to gather bytes until a message is whole and
// then go on with what is left over. Here 3 bytes arrive first, then the other 15 of the first
// message joined to two more, and three separate messages must come out.
TEST(ImportServer, TakesMessagesInPiecesAndSeveralPerConnection) {
    Server server;
    // Port 0 lets the system choose a free port, so the test cannot collide with another program;
    // port() tells which one it became.
    ASSERT_TRUE(server.listen(0));
    ASSERT_NE(server.port(), 0);
    auto receiver = std::make_shared<recording_receiver>();
    server.add_receiver(receiver);

    QTcpSocket client;
    ASSERT_TRUE(connect_to(client, server.port()));
    const QByteArray first = message(1, "/tmp/a.obj");
    client.write(first.left(3));  // the header itself split
    client.flush();
    // Gives the 3 bytes time to reach the server on their own; without the pause both writes could
    // arrive as one piece and the split header would go untested.
    QTest::qWait(50);
    // The ü takes two bytes in UTF-8, so the length field has to count bytes (11 for this path)
    // and not characters (10). The last message has no payload and must be delivered without
    // waiting for more data.
    client.write(first.mid(3) + message(2, QStringLiteral("/tmp/ü.obj").toUtf8()) + message(7, ""));
    client.flush();
    // The server lives in this thread and is served while the QTRY_ macro runs the event loop; a
    // plain comparison here would still see an empty list.
    QTRY_COMPARE_WITH_TIMEOUT(receiver->messages.size(), 3, 5000);
    EXPECT_EQ(receiver->messages[0].first, 1);
    EXPECT_EQ(receiver->messages[0].second, "/tmp/a.obj");
    EXPECT_EQ(QString::fromUtf8(receiver->messages[1].second), QStringLiteral("/tmp/ü.obj"));
    EXPECT_EQ(receiver->messages[2].first, 7);  // the receivers decide what an id means
}

// The size has to be judged from the header alone: the client sends 8 bytes and no payload, and
// the server must close the connection instead of waiting for the rest.
TEST(ImportServer, DropsAConnectionAnnouncingAnOversizedPayload) {
    Server server;
    ASSERT_TRUE(server.listen(0));
    auto receiver = std::make_shared<recording_receiver>();
    server.add_receiver(receiver);
    QTcpSocket client;
    ASSERT_TRUE(connect_to(client, server.port()));
    // Written by hand, because message() takes the length from a real payload and would need one
    // of more than max_payload bytes.
    QByteArray header(8, '\0');
    const std::int32_t id = 1;
    // One byte above the limit, the smallest size that has to be refused.
    const std::uint32_t size = Server::max_payload + 1;
    std::memcpy(header.data(), &id, 4);
    std::memcpy(header.data() + 4, &size, 4);
    client.write(header);
    client.flush();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 5000);
    EXPECT_TRUE(receiver->messages.isEmpty());
}

// The first server must stay alive while the second tries its port. The number is read from the
// first, since listen(0) took whichever port was free.
TEST(ImportServer, ATakenPortIsReportedAndRefused) {
    Server first;
    ASSERT_TRUE(first.listen(0));
    Server second;
    // The capture holds standard error until GetCapturedStderr ends it, so the two calls have to
    // come as a pair around the refused listen.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(second.listen(first.port()));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Failed to start server on port " + std::to_string(first.port())), std::string::npos)
        << log;
}

// Idle connections, more than the server holds, never keep a client out: the one quiet the
// longest makes room, and the import is served.
TEST(ImportServer, IdleConnectionsNeverKeepAnImportOut) {
    Server server;
    ASSERT_TRUE(server.listen(0));
    auto receiver = std::make_shared<recording_receiver>();
    server.add_receiver(receiver);
    // Held by pointer, because a QTcpSocket can be neither copied nor moved and the vector moves
    // its elements as it grows.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // The number has to stay above Server::max_connections, or the count of closed sockets
    // expected below would be zero or negative.
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, server.port());
    }
    // Counts the states as the client side sees them. count_if returns a ptrdiff_t, hence the
    // casts on the expected values.
    const auto count = [&](QAbstractSocket::SocketState state) {
        return std::count_if(idle.begin(), idle.end(),
                             [state](const auto& c) { return c->state() == state; });
    };
    // Every one was accepted (the system's queue holds them all); the server keeps at most its
    // limit open and has closed the others.
    QTRY_COMPARE_WITH_TIMEOUT(
        count(QAbstractSocket::UnconnectedState) + count(QAbstractSocket::ConnectedState),
        std::ptrdiff_t(idle.size()), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(server.open_connections(), Server::max_connections, 20000);
    // What does not fit under the limit must be closed: were the limit 64, this would wait for 200
    // - 64 = 136 unconnected sockets.
    QTRY_COMPARE_WITH_TIMEOUT(count(QAbstractSocket::UnconnectedState),
                              std::ptrdiff_t(idle.size()) - Server::max_connections, 20000);

    // The server is full at this point, so taking this client means giving up an idle connection.
    QTcpSocket client;
    ASSERT_TRUE(connect_to(client, server.port()));
    client.write(message(1, "/tmp/a.obj"));
    client.flush();
    QTRY_COMPARE_WITH_TIMEOUT(receiver->messages.size(), 1, 11000);
    EXPECT_EQ(receiver->messages[0].second, "/tmp/a.obj");
    // The newcomer has to replace a connection, not come on top of the limit.
    EXPECT_LE(server.open_connections(), Server::max_connections);
}

// A connection silent for the idle time-out is closed, one that has sent a message too; data
// keeps a connection open.
TEST(ImportServer, ASilentConnectionIsClosedAfterTheIdleTimeOut) {
    Server server;
    // Shortened to one second to keep the test quick, and set before listen so that it applies
    // from the first connection on.
    server.set_idle_timeout(std::chrono::milliseconds(1000));
    ASSERT_TRUE(server.listen(0));
    auto receiver = std::make_shared<recording_receiver>();
    server.add_receiver(receiver);
    QTcpSocket silent, served;
    ASSERT_TRUE(connect_to(silent, server.port()));
    ASSERT_TRUE(connect_to(served, server.port()));
    served.write(message(1, "/tmp/a.obj"));
    served.flush();
    QTRY_COMPARE_WITH_TIMEOUT(receiver->messages.size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(served.state(), QAbstractSocket::UnconnectedState, 10000);
    // The server's own count has to follow as well: a connection the client sees closed must no
    // longer take up a place.
    QTRY_COMPARE_WITH_TIMEOUT(server.open_connections(), 0, 5000);

    // A message sent a byte at a time, each within the time-out, arrives whole.
    QTcpSocket slow;
    ASSERT_TRUE(connect_to(slow, server.port()));
    // These are 8 + 10 = 18 bytes, so at 100 ms each the sending takes about 1.8 s against a
    // time-out of 1 s. The message arrives whole only if incoming bytes start the time-out anew.
    const QByteArray bytes = message(2, "/tmp/b.obj");
    for (const char byte : bytes) {
        slow.write(&byte, 1);
        slow.flush();
        QTest::qWait(100);  // together longer than the time-out
    }
    QTRY_COMPARE_WITH_TIMEOUT(receiver->messages.size(), 2, 5000);
    EXPECT_EQ(receiver->messages[1].second, "/tmp/b.obj");
}

// receive is called directly, without a socket, so the signals can be counted as soon as the calls
// return. Of the six calls, ids 1 and 2 with the existing model give one signal each, and the
// other four give none.
TEST(ImportServer, OnlyImportsAndUpdatesOfExistingObjFilesBecomeRequests) {
    ObjReceiver receiver;
    // The spies have to exist before the first receive, as they record just what is emitted after
    // their creation.
    QSignalSpy imports(&receiver, &ObjReceiver::importObj);
    QSignalSpy updates(&receiver, &ObjReceiver::updateObj);
    receiver.receive(1, building_obj.toUtf8());
    receiver.receive(2, building_obj.toUtf8());
    receiver.receive(3, building_obj.toUtf8());                                          // unknown id
    receiver.receive(1, QByteArray(SOLMERE_SOURCE_DIR "/tests/data/obj/building.mtl"));  // not OBJ
    receiver.receive(1, QByteArray(SOLMERE_SOURCE_DIR "/tests/data/obj/missing.obj"));   // no file
    receiver.receive(1, QByteArray(SOLMERE_SOURCE_DIR "/tests/data/obj"));               // a folder
    // Asserted rather than expected, since imports[0] below would be out of range on an empty spy.
    ASSERT_EQ(imports.size(), 1);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(imports[0][0].toString(), building_obj);
}

// The fixture supplies `home`, a folder for the tests' files, and `prompts`, which records the
// texts shown to the user, hands out file names and can act on a dialog in the user's place.
class ShellServices : public private_home {};

// A model sent by another program is imported into the running window, like File > Import project.
TEST_F(ShellServices, AModelSentToTheWindowIsImported) {
    main_frame window(title, QString());
    // The window runs an import server of its own; 0 would mean that it listens on no port.
    const quint16 port = window.import_server_listening_port();
    ASSERT_NE(port, 0);
    QTcpSocket client;
    ASSERT_TRUE(connect_to(client, port));
    client.write(message(1, building_obj.toUtf8()));
    client.flush();
    // The flag turns non-zero when the document has taken the model, so the checks on camera and
    // edit mode wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(window.document().imported_flag != 0, 10000);
    const scene& doc = window.document();
    EXPECT_EQ(doc.edit_mode_number, 9) << "Scale/Units";
    // The camera has to move to the model, so its x and y must match the model's centre to within
    // 0.001.
    EXPECT_NEAR(doc.current_camera.position_x(), doc.imported.centre[0], 1e-3);
    EXPECT_NEAR(doc.current_camera.position_y(), doc.imported.centre[1], 1e-3);
}

// The per-user setting chooses the import server's port: 0 any free one, a negative value none.
TEST_F(ShellServices, TheImportServerPortIsASetting) {
    // Written before the window is built, because the server is set up during construction.
    config::instance()->set_int(QStringLiteral("import_server_port"), -1);
    {
        main_frame window(title, QString());
        // With a negative value there is no server object at all, so whoever calls import_server()
        // has to be ready for a null pointer.
        EXPECT_EQ(window.import_server(), nullptr);
        EXPECT_EQ(window.import_server_listening_port(), 0);
    }
    config::instance()->set_int(QStringLiteral("import_server_port"), 0);
    {
        // Two windows can be open together with 0, since the system gives their servers different
        // ports; a fixed number could serve just one of them.
        main_frame first(title, QString());
        main_frame second(title, QString());
        EXPECT_NE(first.import_server_listening_port(), 0);
        EXPECT_NE(second.import_server_listening_port(), 0);
        EXPECT_NE(first.import_server_listening_port(), second.import_server_listening_port());
    }
    // Ports end at 65535. Cut to 16 bits, 70000 would silently become 70000 - 65536 = 4464, so the
    // range has to be checked on the full integer.
    config::instance()->set_int(QStringLiteral("import_server_port"), 70000);
    {
        // The message is written while the window is being built, so the capture spans the
        // constructor.
        testing::internal::CaptureStderr();
        main_frame window(title, QString());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(window.import_server(), nullptr);
        EXPECT_NE(log.find("The import server port 70000 is no port"), std::string::npos) << log;
    }
}

namespace {

// The resident memory of this process, KiB.
long resident_kib() {
    // The wanted line has the form "VmRSS:   12345 kB": mid(6) drops the label, and the first word
    // of the trimmed rest is the number. Where the file does not exist the result is 0, and a
    // growth computed from two such results is 0 too.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

}  // namespace

// Runs a child process that opens `count` connections to the window's server, each asking to
// import `file`, and serves the window's event loop until the flood and its queue are over.
void flood_import_server(main_frame& window, const QString& file, int count) {
    const quint16 port = window.import_server_listening_port();
    // A failed ASSERT_ leaves this function and not the calling test; it also needs the void
    // return type.
    ASSERT_NE(port, 0);
    QProcess flooder;
    // The test's own executable is started again with a switch that makes it the client. Being a
    // separate process, it can flood while this one serves the window.
    flooder.start(QCoreApplication::applicationFilePath(),
                  {"--flood-import-server", QString::number(port), QString::number(count), file});
    ASSERT_TRUE(flooder.waitForStarted(10000));
    // The window's event loop serves the flood while the client runs.
    for (int i = 0; i < 12000 && flooder.state() != QProcess::NotRunning; ++i) QTest::qWait(10);
    // The loop allows 12000 turns of 10 ms, at least two minutes; a child still running after that
    // fails here.
    ASSERT_EQ(flooder.state(), QProcess::NotRunning) << "the flood ended";
    EXPECT_EQ(flooder.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(flooder.exitCode(), 0) << flooder.readAllStandardError().toStdString();
    // The child prints how many connections it made. More than half must have come about, for
    // 20000 at least 10001, or the flood would say little about the server.
    EXPECT_GT(flooder.readAllStandardOutput().trimmed().toInt(), count / 2) << "connections were made";
    const auto* server = window.import_server();
    ASSERT_NE(server, nullptr);
    // The end of the child is not the end of the work: messages may still wait in the queue, and
    // the caller's checks need the state after the last one.
    QTRY_VERIFY_WITH_TIMEOUT(server->queued() == 0 && server->open_connections() == 0, 60000);
}

// A notice that does not block is found among the application's top-level widgets. Hidden boxes
// are left out, so the result is what the user would see.
int visible_message_boxes() {
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++boxes;
    return boxes;
}

// A local program floods the server with connections, each asking to import a file that fails:
// the window serves one request at a time, shows one notice that does not block it, keeps its
// project and its memory bounded, and still imports a sound model afterwards.
TEST_F(ShellServices, AFloodOfFailingRequestsLeavesTheWindowAndItsProjectAsTheyWere) {
    // The file exists and ends in .obj, so the request gets past the checks on the name and fails
    // in reading the model, as a comment line holds no vertices.
    const QString empty = home.filePath("empty.obj");
    {
        // The block closes the file, which writes out its buffer before the window reads it.
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# no geometry\n");
    }
    {
        // This window ends with its block, so its notice cannot be counted together with that of
        // the second window.
        main_frame window(title, QString());
        const QString project_path = window.document().project_path;
        // Taken after the window is built, so that the window's own memory is not counted as
        // growth.
        const long before = resident_kib();
        flood_import_server(window, empty, 20000);
        EXPECT_TRUE(
            window.import_notice_text().startsWith("Could not import \"" + QDir::toNativeSeparators(empty)))
            << window.import_notice_text().toStdString();
        EXPECT_TRUE(window.import_notice_text().endsWith("The file holds no vertices."));
        EXPECT_EQ(visible_message_boxes(), 1) << "one notice, updated";
        EXPECT_TRUE(prompts->asked.isEmpty()) << "no message box of its own";
        EXPECT_EQ(window.document().imported_flag, 0);
        EXPECT_EQ(window.document().project_path, project_path);
        EXPECT_TRUE(window.is_pristine());
        const long growth = resident_kib() - before;
        // 64 * 1024 KiB spread over 20000 requests is about 3.3 KiB each, so keeping even a few
        // KiB per request would exceed the bound.
        EXPECT_LT(growth, 64 * 1024) << "KiB";

        QTcpSocket client;
        ASSERT_TRUE(connect_to(client, window.import_server_listening_port()));
        client.write(message(1, building_obj.toUtf8()));
        client.flush();
        QTRY_VERIFY_WITH_TIMEOUT(window.document().imported_flag != 0, 10000);
    }

    // With unsaved work no request may ask whether to save (a question would run a nested event
    // loop per request): each is refused through the notice and the work stays as it is, unsaved.
    main_frame window(title, QString());
    window.on_new_layout(false);
    const float latitude = window.document().location.latitude + 7.5f;
    window.document().location.latitude = latitude;
    // The latitude was written straight into the document; this call tells the window that there
    // is unsaved work, which is the reason for the refusals below.
    window.on_modified();
    // Emptied so that a question found later must come from the requests and not from the set-up.
    prompts->asked.clear();
    flood_import_server(window, empty, 20000);
    const QString unsaved = "the project has unsaved changes. Save the project, then send the model again.";
    EXPECT_EQ(window.import_notice_text(),
              "Could not import \"" + QDir::toNativeSeparators(empty) + "\": " + unsaved);
    EXPECT_EQ(visible_message_boxes(), 1) << "one notice, updated";
    EXPECT_TRUE(prompts->asked.isEmpty()) << "no question, no message box of its own";
    EXPECT_EQ(window.document().imported_flag, 0);
    EXPECT_EQ(window.document().location.latitude, latitude);
    EXPECT_FALSE(window.is_saved());
    // A sound model is refused alike until the work is saved.
    QTcpSocket client;
    ASSERT_TRUE(connect_to(client, window.import_server_listening_port()));
    client.write(message(1, building_obj.toUtf8()));
    client.flush();
    QTRY_COMPARE_WITH_TIMEOUT(
        window.import_notice_text(),
        "Could not import \"" + QDir::toNativeSeparators(building_obj) + "\": " + unsaved, 10000);
    EXPECT_EQ(window.document().imported_flag, 0);
    EXPECT_EQ(window.document().location.latitude, latitude);
    EXPECT_TRUE(prompts->asked.isEmpty());
}

// A receiver with an event loop of its own keeps the server's sockets running inside receive. New
// messages then have to wait in the queue instead of reaching the receiver a second time.
TEST(ImportServer, OneMessageAtATimeFromABoundedQueue) {
    Server server;
    ASSERT_TRUE(server.listen(0));
    // The first message opens a nested event loop, as a dialog would, and holds it until the queue
    // is full: meanwhile no other message may reach the receiver.
    struct dialog_receiver : DataReceiver {
        // Not owned, and set before the receiver is registered, as receive uses it.
        Server* server = nullptr;
        int seen = 0, seen_inside = 0;
        std::size_t queued_inside = 0;
        void receive(std::int32_t, const QByteArray&) override {
            if (++seen > 1) return;
            QEventLoop nested;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &nested, [&] {
                if (server->queued() >= Server::max_queued) nested.quit();
            });
            poll.start(5);
            // The way out if the queue does not fill: the loop ends after 20 s and the checks
            // below fail, instead of the test hanging.
            QTimer::singleShot(20000, &nested, &QEventLoop::quit);
            nested.exec();
            // Copied before receive returns: 1 is the outer call alone, and a message delivered
            // during the loop would make it 2 or more.
            seen_inside = seen;
            queued_inside = server->queued();
        }
    };
    auto receiver = std::make_shared<dialog_receiver>();
    receiver->server = &server;
    server.add_receiver(receiver);

    // Clients arrive one after the other, also while the receiver's loop runs.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // One message is with the receiver and max_queued wait, so of max_queued + 12 clients up to 11
    // find no room.
    const std::size_t total = Server::max_queued + 12;
    // A timer and not a loop starts the clients, because it also fires in the receiver's nested
    // event loop, where the queue has to fill.
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        if (clients.size() >= total) return;
        clients.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket* c = clients.back().get();
        QObject::connect(c, &QTcpSocket::connected, c, [c] { c->write(message(1, "/tmp/a.obj")); });
        c->connectToHost(QHostAddress::LocalHost, server.port());
    });
    feeder.start(2);
    QTRY_VERIFY_WITH_TIMEOUT(receiver->queued_inside > 0, 30000);
    feeder.stop();
    EXPECT_EQ(receiver->seen_inside, 1) << "nothing reached the receiver from its own loop";
    EXPECT_EQ(receiver->queued_inside, Server::max_queued);
    // The queue drains one message after the other; the clients beyond it were closed unserved.
    QTRY_COMPARE_WITH_TIMEOUT(server.queued(), std::size_t(0), 30000);
    // The clients that came while the queue was full were closed unserved.
    const auto closed = [&] {
        return std::count_if(clients.begin(), clients.end(),
                             [](const auto& c) { return c->state() == QAbstractSocket::UnconnectedState; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(closed() > 0, 10000);
    // The first message and the full queue are certain. A client that comes when the queue is
    // draining may be served too, so the number is a lower bound.
    EXPECT_GE(receiver->seen, int(Server::max_queued) + 1);
    QTRY_VERIFY_WITH_TIMEOUT(receiver->seen + closed() == std::ptrdiff_t(clients.size()), 10000);
}

TEST_F(ShellServices, ARequestWhileAJobHoldsTheEditorChangesNothing) {
    main_frame window(title, QString());
    // Stands in for a running job, which holds the editor by disabling the central widget.
    window.set_central_widget_enabled(false);
    QTcpSocket client;
    ASSERT_TRUE(connect_to(client, window.import_server_listening_port()));
    client.write(message(1, building_obj.toUtf8()));
    client.flush();
    // Nothing is meant to happen, so there is no condition to wait for; the 300 ms give the
    // request time to arrive before the check.
    QTest::qWait(300);
    EXPECT_EQ(window.document().imported_flag, 0);
}

TEST_F(ShellServices, SensorPointFilesLoadClearAndRefuseBadFiles) {
    main_frame window(title, QString());
    const QString good = home.filePath("points.csv"), bad = home.filePath("bad.csv");
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Six numbers, two vectors of three, make one sensor point; the bad file has two numbers
        // in its row.
        f.write("1.0;2.0;0.85;0;0;1\n");
        QFile g(bad);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("1.0;2.0\n");
    }
    // The names are handed out in turn: the first load gets the good file, the second the bad one.
    prompts->file_names = {good, bad};
    window.on_load_sensor_points();
    EXPECT_EQ(window.document().sensor_point_file_path, good);
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(
        prompts->asked.last().text,
        "Loaded 1 sensor point from " + good +
            "\n\nThey are applicable in plan view and cross section renderings using Daylight Factor or "
            "Illuminance mode.");

    window.on_load_sensor_points();
    EXPECT_EQ(window.document().sensor_point_file_path, good) << "the previous file stays";
    ASSERT_EQ(prompts->asked.size(), 2);
    EXPECT_EQ(
        prompts->asked.last().text,
        "The selected sensor points file is not valid!\n\nIt needs to be a CSV file with two consecutive "
        "vectors on each row.\n\nSensor-point file \"" +
            bad + "\", line 1: 2 numbers instead of six");
    // Both files lie in this folder, so the check does not tell which of the two loads stored it.
    EXPECT_EQ(config::instance()->get_string("sensor_path", QString()), home.path());

    window.on_clear_sensor_points();
    EXPECT_TRUE(window.document().sensor_point_file_path.isEmpty());
    EXPECT_EQ(prompts->asked.size(), 2) << "cleared without a question";
}

TEST_F(ShellServices, PreferencesDialogSkiesResetAndSunApproximation) {
    int none[16] = {};
    preferences_dialog dialog(none, false, 2, nullptr);
    for (int i = 0; i < 15; ++i) EXPECT_FALSE(dialog.sky_box(i)->isChecked()) << i;
    EXPECT_FALSE(dialog.closest_box()->isChecked());
    EXPECT_FALSE(dialog.interpolate_box()->isChecked());
    EXPECT_EQ(dialog.language_box()->count(), 10);

    // The dialog was opened without a chosen sky, so the reset has to bring in the defaults 0, 6
    // and 11 by itself.
    dialog.button_reset();
    for (int i = 0; i < 15; ++i) EXPECT_EQ(dialog.sky_box(i)->isChecked(), i == 0 || i == 6 || i == 11) << i;
    for (int i = 0; i < 15; ++i) dialog.sky_box(i)->setChecked(false);
    dialog.button_ok();
    EXPECT_EQ(dialog.cie_skies()[15], 0);
    EXPECT_EQ(dialog.sun_approximation(), 1);
}

TEST_F(ShellServices, PreferencesWrittenThroughTheWindow) {
    main_frame window(title, QString());
    // Runs in place of the dialog's event loop: it works the controls as a user would and returns
    // the dialog's result. A dialog of another type is rejected.
    prompts->on_run = [](QDialog* d) {
        auto* p = qobject_cast<preferences_dialog*>(d);
        if (!p) return static_cast<int>(QDialog::Rejected);
        // With no sky left, OK falls back to the defaults, which is why the settings below hold 1
        // for 0, 6 and 11 and not sixteen zeros.
        for (int i = 0; i < 15; ++i) p->sky_box(i)->setChecked(false);
        // Toggled rather than set, so the value differs from the stored one whatever that was, and
        // the notice about the next start must appear.
        p->high_dpi_box()->setChecked(!p->high_dpi_box()->isChecked());
        p->button_ok();
        return static_cast<int>(QDialog::Accepted);
    };
    const bool high_dpi = config::instance()->get_bool("enable_high_dpi", true);
    window.on_modify_preferences();
    config* settings = config::instance();
    // The fall-back of -1 tells a missing entry from a stored 0, so the sixteen entries must
    // really have been written.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(settings->get_int(QStringLiteral("cie%1").arg(i), -1),
                  (i == 0 || i == 6 || i == 11) ? 1 : 0)
            << i;
    EXPECT_EQ(window.document().sky_types_changed, 1);
    EXPECT_EQ(settings->get_bool("enable_high_dpi", high_dpi), !high_dpi);
    ASSERT_FALSE(prompts->asked.isEmpty());
    EXPECT_EQ(prompts->asked.last().text,
              "The following settings will be applied the next time you start the program: High DPI mode");

    // Cancel changes nothing.
    prompts->on_run = [](QDialog*) { return static_cast<int>(QDialog::Rejected); };
    const int asked = prompts->asked.size();
    // The first run left this at 1; it is put back so that a change made by Cancel would show.
    window.document().sky_types_changed = 0;
    window.on_modify_preferences();
    EXPECT_EQ(window.document().sky_types_changed, 0);
    EXPECT_EQ(prompts->asked.size(), asked);
}

TEST_F(ShellServices, AboutBoxIsFramelessAndAnyKeyClosesIt) {
    main_frame window(title, QString());
    about_dialog about(&window);
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(about.size(), QSize(500, 380));
    EXPECT_EQ(about_dialog::product_title(), "Skorbel Solmere 3.1.03");
    EXPECT_EQ(about_dialog::release_line(), "Version 3.1.03");
    // The same box is shown again for the next key, so closing it must hide it and not delete it.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_A}) {
        about.show();
        ASSERT_TRUE(about.isVisible());
        QTest::keyClick(&about, key);
        EXPECT_FALSE(about.isVisible()) << key;
    }
}

TEST(Resources, TheTenLanguagesQtsOwnAndTheStylesAreBuiltIn) {
    for (const char* code : {"cn", "cz", "de", "en", "es", "fr", "it", "ja", "pl", "ru"}) {
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/%1.qm").arg(code))) << code;
        // English has the program's own file but none of Qt's, whose texts are English to begin
        // with.
        if (QByteArray(code) != "en") {
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/qt_%1.qm").arg(code))) << code;
        }
    }
    EXPECT_FALSE(QFile::exists(":/qt_en.qm"));
    for (const char* file : {":/dark.style", ":/light.style", ":/skorbel_logo.bmp", ":res/splashscreen.png",
                             ":res/splashscreen@2x.png"})
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(file))) << file;
}

TEST_F(ShellServices, WithGermanChosenQtsOwnButtonsSpeakGerman) {
    ASSERT_TRUE(set_interface_language(1, true));
    EXPECT_EQ(current_language().code, "de");
    load_translations(qApp);
    // Loaded before the button box is made, as the button takes its text on creation.
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    const QString cancel = box.button(QDialogButtonBox::Cancel)->text();
    // The translators are children of the application and would stay for the tests that follow.
    // findChildren returns a list of its own, so deleting them inside the loop does not disturb
    // it.
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    EXPECT_EQ(cancel, "Abbrechen");
}

}  // namespace
