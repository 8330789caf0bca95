// The IFC converter: one conversion of a file of 2,000 walls by the ifcconvert program (wall
// time and the program's peak memory); the two reference models of the tests (an architect's
// IFC4 house and an IFC2X3 duplex) converted and imported as the main program does (the time and
// peak memory of each: the converter's own, and what the import adds to the program); and the collector's
// addTriangle for entities drawn in order (time per triangle, which must not grow with the entity count);
// and the main program's -import of the Duplex (time and peak memory of the whole run); large
// tessellations through the ifcconvert program: a triangulated face set of 2 million triangles, and
// a prism whose two faces have 100,000 corners each (as a polygonal face set and as a faceted B-rep);
// a village of twenty copies of the IFC4 house in one model against the house alone (the time a
// house, which must not grow with the model); and walls with windows standing in them without
// openings of their own, 100 and 800 windows (the time a window, which must not grow with the model).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "geometry_collector.h"
#include "ifc_sdk/ifc_sdk.h"
#include "io/imported_model.h"
#include "solmere_test_paths.h"

extern char** environ;

namespace {

std::string b64(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size())).toBase64().toStdString();
}

struct Run {
    double seconds = 0;
    long peak_kib = 0;
    bool ok = false;
};

std::filesystem::path program_folder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// The high-water mark of a running program's resident memory, 0 when it cannot be read.
long peak_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Runs a program to its end with its output discarded: its wall time and peak memory. The peak is
// read from the program itself while it runs, since the resource usage of a child spawned from
// this process counts this process's memory too.
Run measure(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            break;
        run.peak_kib = std::max(run.peak_kib, peak_of(pid));
        usleep(2000);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

Run convert(const std::string& input, const std::string& output) {
    return measure({(program_folder() / "ifcconvert").string(), b64("0 3"), b64("1 1"), b64("11 " + input),
                    b64("12 " + output)});
}

long status_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return 0;
}

// The import as the main program does it, in a forked copy of this process: its time, and the
// memory it adds at its peak to what the process held before (the program's own libraries take
// far more than the model, here as in the main program).
Run import(const std::string& obj) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        close(pipe_fds[0]);
        Run run;
        const long before = status_kib("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        {
            imported_model model;
            run.ok = model.import_obj(QString::fromStdString(obj));
            run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            run.peak_kib = status_kib("VmHWM:") - before;
        }
        const bool sent = write(pipe_fds[1], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
        _exit(sent ? 0 : 1);
    }
    close(pipe_fds[1]);
    Run run;
    if (read(pipe_fds[0], &run, sizeof run) != static_cast<ssize_t>(sizeof run)) run.ok = false;
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return run;
}

struct WallFile {
    std::filesystem::path folder;
    std::string input, output;
    WallFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ifc_bench.XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        input = (folder / "walls.ifc").string();
        output = (folder / "walls.obj").string();
        ifc_sdk::ModelWriter writer;
        for (int i = 0; i < 2000; ++i) {
            const double x = (i % 50) * 5000.0, y = (i / 50) * 5000.0;
            writer.addWall({"Wall " + std::to_string(i), x, y, 4000, 200, 3000});
        }
        std::ofstream(input, std::ios::binary) << writer.text();
    }
    ~WallFile() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void BM_ConvertWalls(benchmark::State& state) {
    static const WallFile file;
    long peak_kib = 0;
    for (auto _ : state) {
        const Run run = convert(file.input, file.output);
        if (!run.ok) {
            state.SkipWithError("ifcconvert failed");
            break;
        }
        peak_kib = std::max(peak_kib, run.peak_kib);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
    state.counters["obj_MiB"] = static_cast<double>(std::filesystem::file_size(file.output)) / (1 << 20);
}
BENCHMARK(BM_ConvertWalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReferenceModel(benchmark::State& state, const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ifc_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path folder = pattern;
    const std::string input = std::string(SOLMERE_TEST_DATA_DIR) + "/ifc/" + name;
    const std::string output = (folder / "model.obj").string();
    Run converted, imported;
    for (auto _ : state) {
        converted = convert(input, output);
        imported = converted.ok ? import(output) : Run{};
        if (!converted.ok || !imported.ok) {
            state.SkipWithError("the model was not converted and imported");
            break;
        }
        state.SetIterationTime(converted.seconds + imported.seconds);
    }
    state.counters["convert_ms"] = converted.seconds * 1000;
    state.counters["import_ms"] = imported.seconds * 1000;
    state.counters["convert_peak_MiB"] = static_cast<double>(converted.peak_kib) / 1024.0;
    state.counters["import_added_MiB"] = static_cast<double>(imported.peak_kib) / 1024.0;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK_CAPTURE(BM_ReferenceModel, fzk_haus_ifc4, "fzk_haus_ifc4.ifc")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ReferenceModel, duplex_ifc2x3, "duplex_ifc2x3.ifc")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// Converts one generated IFC file (written into a private folder, removed at the end) in every
// iteration: the time of each run as the iteration's time, the peak memory and the file's size
// as counters. The last run is returned.
Run convert_generated(benchmark::State& state, const std::string& text) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ifc_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path folder = pattern;
    const std::string input = (folder / "model.ifc").string(), output = (folder / "model.obj").string();
    std::ofstream(input, std::ios::binary) << text;
    Run run;
    for (auto _ : state) {
        run = convert(input, output);
        if (!run.ok) {
            state.SkipWithError("ifcconvert failed");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
    state.counters["peak_MiB"] = static_cast<double>(run.peak_kib) / 1024.0;
    std::error_code ec;
    state.counters["ifc_MiB"] = static_cast<double>(std::filesystem::file_size(input, ec)) / (1 << 20);
    std::filesystem::remove_all(folder, ec);
    return run;
}

// A village: copies of the IFC4 reference house side by side in one project, 25 m apart in rows
// of five. Copy k numbers its entities on by k * 100,000 (the project, #66, stays the one of
// the first copy), takes GlobalIds of its own and places its site (#114 at the point #112) at a
// point of its own. A model this size shows what grows faster than the model does.
std::string village_file(int copies) {
    std::ifstream in(std::string(SOLMERE_TEST_DATA_DIR) + "/ifc/fzk_haus_ifc4.ifc", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const std::size_t data = text.find("DATA;\n") + 6, end = text.rfind("ENDSEC;");
    if (data == std::string::npos + 6 || end == std::string::npos || end < data) std::abort();
    std::vector<std::string> entities;
    for (std::size_t at = data; at < end;) {
        const std::size_t stop = std::min(text.find(";\n", at), end);
        entities.push_back(text.substr(at, stop - at));
        at = stop + 2;
    }
    std::string out = text.substr(0, data);
    for (int k = 0; k < copies; ++k) {
        const long offset = 100000L * k;
        const auto number = [offset](long n) { return "#" + std::to_string(n == 66 ? n : n + offset); };
        for (const std::string& entity : entities) {
            std::string copy;
            long own = -1;
            for (std::size_t i = 0; i < entity.size();) {
                if (entity[i] == '#' && i + 1 < entity.size() &&
                    std::isdigit(static_cast<unsigned char>(entity[i + 1]))) {
                    std::size_t j = i + 1;
                    long n = 0;
                    while (j < entity.size() && std::isdigit(static_cast<unsigned char>(entity[j])))
                        n = n * 10 + (entity[j++] - '0');
                    if (own < 0 && copy.find_first_not_of(" \n") == std::string::npos) own = n;
                    copy += number(n);
                    i = j;
                } else {
                    copy += entity[i++];
                }
            }
            if (copy.find_first_not_of(" \n") == std::string::npos) continue;
            if (k > 0) {
                if (own == 66) continue;
                // The entity's GlobalId, the first string after its type: its last four characters.
                const std::size_t open = copy.find("('");
                if (open != std::string::npos && open + 24 < copy.size() && copy[open + 24] == '\'') {
                    const std::string tag = std::to_string(1000 + k);
                    copy.replace(open + 20, 4, tag.substr(tag.size() - 4));
                }
                if (own == 114) {
                    const std::string from = "(" + number(112) + ",", to = "(" + number(999) + ",";
                    const std::size_t at = copy.find(from);
                    if (at == std::string::npos) std::abort();
                    copy.replace(at, from.size(), to);
                    out += number(999) + "= IFCCARTESIANPOINT((" + std::to_string(25 * (k % 5)) + ".," +
                           std::to_string(25 * (k / 5)) + ".,0.));\n";
                }
            }
            out += copy + ";\n";
        }
    }
    return out + text.substr(end);
}

void BM_ConvertVillage(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    const Run run = convert_generated(state, village_file(copies));
    state.counters["ms_per_house"] = run.seconds * 1000.0 / copies;
}
BENCHMARK(BM_ConvertVillage)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// An IFC4 file of one proxy whose body is the given representation item (its number 100, the
// lines before it in `items`).
std::string one_item_file(const std::string& items, const char* type) {
    std::string out =
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
        "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
        "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9B',$,'P',$,$,$,$,(#20),#10);\n#10=IFCUNITASSIGNMENT((#11));\n"
        "#11=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n"
        "#20=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#21,$);\n#21=IFCAXIS2PLACEMENT3D(#22,$,$);"
        "\n"
        "#22=IFCCARTESIANPOINT((0.,0.,0.));\n";
    out += items;
    out += "#101=IFCSHAPEREPRESENTATION(#20,'Body','";
    out += type;
    out +=
        "',(#100));\n#102=IFCPRODUCTDEFINITIONSHAPE($,$,(#101));\n"
        "#103=IFCBUILDINGELEMENTPROXY('3BenchItem000000000001',$,'Item',$,$,#104,#102,$,$);\n"
        "#104=IFCLOCALPLACEMENT($,#21);\nENDSEC;\nEND-ISO-10303-21;\n";
    return out;
}

// A terrain of k x k squares, two triangles each, as one IfcTriangulatedFaceSet.
std::string terrain_file(int k) {
    std::ostringstream items;
    items << "#99=IFCCARTESIANPOINTLIST3D((";
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i <= k; ++i)
            items << (i || j ? "," : "") << "(" << i * 0.5 << "," << j * 0.5 << ","
                  << 0.1 * std::sin(i * 0.1) * std::cos(j * 0.07) << ")";
    items << "));\n#100=IFCTRIANGULATEDFACESET(#99,$,$,(";
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
            const int a = j * (k + 1) + i + 1, b = a + 1, c = a + k + 1, d = c + 1;
            items << (i || j ? "," : "") << "(" << a << "," << b << "," << d << "),(" << a << "," << d << ","
                  << c << ")";
        }
    items << "),$);\n";
    return one_item_file(items.str(), "Tessellation");
}

// A prism of 1 m height over a wavy ring of n corners (half of them reflex), its two large faces
// and the n sides: as an IfcPolygonalFaceSet, or as an IfcFacetedBrep of points, loops and faces
// (as IFC2X3 files hold it).
std::string wavy_prism_file(int n, bool brep) {
    std::ostringstream items;
    items.precision(12);
    const auto corner = [n](int i, int z) {
        const double t = 2 * M_PI * i / n, r = 20 + ((i % 2) ? 0.3 : 0.0);
        std::ostringstream p;
        p.precision(12);
        p << r * std::cos(t) << "," << r * std::sin(t) << "," << z << ".";
        return p.str();
    };
    if (!brep) {
        items << "#98=IFCCARTESIANPOINTLIST3D((";
        for (int z = 0; z < 2; ++z)
            for (int i = 0; i < n; ++i) items << (z || i ? ",(" : "(") << corner(i, z) << ")";
        items << "));\n#99=IFCINDEXEDPOLYGONALFACE((";
        for (int i = n; i >= 1; --i) items << i << (i > 1 ? "," : "));\n");
        items << "#97=IFCINDEXEDPOLYGONALFACE((";
        for (int i = 1; i <= n; ++i) items << n + i << (i < n ? "," : "));\n");
        std::string faces = "#99,#97";
        for (int i = 0; i < n; ++i) {
            const int a = i + 1, b = (i + 1) % n + 1;
            items << "#" << 1000 + i << "=IFCINDEXEDPOLYGONALFACE((" << a << "," << b << "," << n + b << ","
                  << n + a << "));\n";
            faces += ",#" + std::to_string(1000 + i);
        }
        items << "#100=IFCPOLYGONALFACESET(#98,.T.,(" << faces << "),$);\n";
        return one_item_file(items.str(), "Tessellation");
    }
    int id = 1000;
    std::vector<int> bottom, top;
    for (int z = 0; z < 2; ++z)
        for (int i = 0; i < n; ++i) {
            items << "#" << id << "=IFCCARTESIANPOINT((" << corner(i, z) << "));\n";
            (z ? top : bottom).push_back(id++);
        }
    std::vector<int> faces;
    const auto face = [&](const std::vector<int>& corners) {
        items << "#" << id << "=IFCPOLYLOOP((";
        for (std::size_t k = 0; k < corners.size(); ++k) items << (k ? ",#" : "#") << corners[k];
        items << "));\n#" << id + 1 << "=IFCFACEOUTERBOUND(#" << id << ",.T.);\n#" << id + 2 << "=IFCFACE((#"
              << id + 1 << "));\n";
        faces.push_back(id + 2);
        id += 3;
    };
    face(std::vector<int>(bottom.rbegin(), bottom.rend()));
    face(top);
    for (int i = 0; i < n; ++i) face({bottom[i], bottom[(i + 1) % n], top[(i + 1) % n], top[i]});
    items << "#" << id << "=IFCCLOSEDSHELL((";
    for (std::size_t k = 0; k < faces.size(); ++k) items << (k ? ",#" : "#") << faces[k];
    items << "));\n#100=IFCFACETEDBREP(#" << id << ");\n";
    return one_item_file(items.str(), "Brep");
}

void BM_ConvertLarge(benchmark::State& state, const char* what) {
    const std::string kind = what;
    convert_generated(state,
                      kind == "terrain" ? terrain_file(1000) : wavy_prism_file(100000, kind == "brep"));
}
BENCHMARK_CAPTURE(BM_ConvertLarge, triangles_2m, "terrain")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ConvertLarge, polygon_100k, "prism")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ConvertLarge, brep_polygon_100k, "brep")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// Walls of 6 x 0.2 m and 3 m high in rows of 20, 10 m apart, each with two windows of 1.5 x 1.2 m
// standing in it with no opening of their own (exports that write none), every other wall drawn by
// three layers (IfcBuildingElementPart): the windows cut the walls and the layers.
std::string unlinked_windows_file(int walls) {
    std::ostringstream out;
    out << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
           "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
           "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9B',$,'P',$,$,$,$,(#20),#10);\n#10=IFCUNITASSIGNMENT((#11));\n"
           "#11=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n"
           "#20=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#21,$);\n"
           "#21=IFCAXIS2PLACEMENT3D(#22,$,$);\n#22=IFCCARTESIANPOINT((0.,0.,0.));\n"
           "#23=IFCGEOMETRICREPRESENTATIONSUBCONTEXT('Body','Model',*,*,*,*,#20,$,.MODEL_VIEW.,$);\n"
           "#30=IFCDIRECTION((0.,0.,1.));\n#31=IFCLOCALPLACEMENT($,#21);\n"
           "#32=IFCCARTESIANPOINT((0.,0.));\n#33=IFCAXIS2PLACEMENT2D(#32,$);\n"
           "#34=IFCRECTANGLEPROFILEDEF(.AREA.,$,#33,1.5,0.06);\n"
           "#35=IFCEXTRUDEDAREASOLID(#34,#21,#30,1.2);\n"
           "#36=IFCSHAPEREPRESENTATION(#23,'Body','SweptSolid',(#35));\n";
    // The wall's body and its layers' (0.1, 0.06 and 0.04 m thick), about y = 0.
    const double layer_y[] = {-0.05, 0.03, 0.08}, layer_d[] = {0.1, 0.06, 0.04};
    out << "#40=IFCCARTESIANPOINT((3.,0.));\n#41=IFCAXIS2PLACEMENT2D(#40,$);\n"
           "#42=IFCRECTANGLEPROFILEDEF(.AREA.,$,#41,6.,0.2);\n#43=IFCEXTRUDEDAREASOLID(#42,#21,#30,3.);\n"
           "#44=IFCSHAPEREPRESENTATION(#23,'Body','SweptSolid',(#43));\n";
    for (int k = 0; k < 3; ++k) {
        const int at = 50 + 10 * k;
        out << "#" << at << "=IFCCARTESIANPOINT((3.," << layer_y[k] << "));\n#" << at + 1
            << "=IFCAXIS2PLACEMENT2D(#" << at << ",$);\n#" << at + 2 << "=IFCRECTANGLEPROFILEDEF(.AREA.,$,#"
            << at + 1 << ",6.," << layer_d[k] << ");\n#" << at + 3 << "=IFCEXTRUDEDAREASOLID(#" << at + 2
            << ",#21,#30,3.);\n#" << at + 4 << "=IFCSHAPEREPRESENTATION(#23,'Body','SweptSolid',(#" << at + 3
            << "));\n";
    }
    const auto guid = [](char kind, int n) {
        const std::string number = std::to_string(n);
        return "3Bench" + std::string(1, kind) + std::string(15 - number.size(), '0') + number;
    };
    for (int i = 0; i < walls; ++i) {
        const int id = 1000 + 100 * i;
        const double x = (i % 20) * 10.0, y = (i / 20) * 10.0;
        out << "#" << id << "=IFCCARTESIANPOINT((" << x << "," << y << ",0.));\n#" << id + 1
            << "=IFCAXIS2PLACEMENT3D(#" << id << ",$,$);\n#" << id + 2 << "=IFCLOCALPLACEMENT(#31,#" << id + 1
            << ");\n#" << id + 3 << "=IFCPRODUCTDEFINITIONSHAPE($,$,(#44));\n#" << id + 4 << "=IFCWALL('"
            << guid('W', i) << "',$,'Wall',$,$,#" << id + 2 << ",#" << id + 3 << ",$,.STANDARD.);\n";
        if (i % 2) {
            std::string parts;
            for (int k = 0; k < 3; ++k) {
                const int at = id + 10 + 2 * k;
                out << "#" << at << "=IFCPRODUCTDEFINITIONSHAPE($,$,(#" << 54 + 10 * k << "));\n#" << at + 1
                    << "=IFCBUILDINGELEMENTPART('" << guid('L', 3 * i + k) << "',$,'Layer',$,$,#" << id + 2
                    << ",#" << at << ",$,.NOTDEFINED.);\n";
                parts += (k ? ",#" : "#") + std::to_string(at + 1);
            }
            out << "#" << id + 20 << "=IFCRELAGGREGATES('" << guid('A', i) << "',$,$,$,#" << id + 4 << ",("
                << parts << "));\n";
        }
        for (int w = 0; w < 2; ++w) {
            const int at = id + 30 + 10 * w;
            out << "#" << at << "=IFCCARTESIANPOINT((" << 1.5 + 3 * w << ",0.,0.9));\n#" << at + 1
                << "=IFCAXIS2PLACEMENT3D(#" << at << ",$,$);\n#" << at + 2 << "=IFCLOCALPLACEMENT(#" << id + 2
                << ",#" << at + 1 << ");\n#" << at + 3 << "=IFCPRODUCTDEFINITIONSHAPE($,$,(#36));\n#"
                << at + 4 << "=IFCWINDOW('" << guid('N', 2 * i + w) << "',$,'Window',$,$,#" << at + 2 << ",#"
                << at + 3 << ",$,1.2,1.5,.WINDOW.,.SINGLE_PANEL.,$);\n";
        }
    }
    out << "ENDSEC;\nEND-ISO-10303-21;\n";
    return out.str();
}

void BM_ConvertUnlinkedWindows(benchmark::State& state) {
    const int walls = static_cast<int>(state.range(0));
    const Run run = convert_generated(state, unlinked_windows_file(walls));
    state.counters["ms_per_window"] = run.seconds * 1000.0 / (2 * walls);
}
BENCHMARK(BM_ConvertUnlinkedWindows)
    ->Arg(50)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The main program's -import of the reference model with the largest OBJ (the Duplex, 5.4 MB):
// the converter, the check of its OBJ and the copy of the OBJ to the output, as one program run
// (wall time and peak memory).
void BM_ImportMode(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ifc_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path folder = pattern;
    // The program reads and writes a configuration under its home folder: a private one.
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string input = std::string(SOLMERE_TEST_DATA_DIR) + "/ifc/duplex_ifc2x3.ifc";
    const std::string output = (folder / "duplex.obj").string();
    Run run;
    long peak_kib = 0;
    for (auto _ : state) {
        run = measure({(program_folder() / "obrant").string(), "-import", input, output});
        if (!run.ok) {
            state.SkipWithError("obrant -import failed");
            break;
        }
        peak_kib = std::max(peak_kib, run.peak_kib);
        state.SetIterationTime(run.seconds);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
    std::error_code ec;
    state.counters["obj_MiB"] = static_cast<double>(std::filesystem::file_size(output, ec)) / (1 << 20);
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ImportMode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Entities drawn in order, twelve triangles each: the cost per triangle.
void BM_AddTriangle(benchmark::State& state) {
    const int entities = static_cast<int>(state.range(0));
    ifc_sdk::File file;
    ifc_convert::IfcGeometryCollector collector;
    const ifc_sdk::Point3d p{1, 2, 3}, q{4, 5, 6}, r{7, 8, 9};
    const ifc_sdk::Vector3d n{0, 0, 1};
    for (auto _ : state) {
        collector.clear();
        for (int e = 1; e <= entities; ++e) {
            collector.beginEntity(file.id(e));
            for (int t = 0; t < 12; ++t) collector.addTriangle(p, q, r, n);
            collector.endEntity();
        }
        benchmark::DoNotOptimize(collector.records().data());
    }
    state.SetItemsProcessed(state.iterations() * entities * 12);
}
BENCHMARK(BM_AddTriangle)->Arg(100)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
