# Dependencies come from Debian 12 packages (scripts/setup installs them).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets Network Concurrent PrintSupport Svg Test DBus)
# Qt's test target puts each test's build and source folders on the compile line for
# QFINDTESTDATA, which no test uses: without them a second checkout's build hits the same
# compiler cache entries.
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(embree 3 CONFIG REQUIRED)
find_package(TBB CONFIG REQUIRED)
find_package(QuaZip-Qt6 CONFIG REQUIRED)
set(CMAKE_AUTOMOC OFF)
