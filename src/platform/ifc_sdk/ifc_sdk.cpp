// The kit over IFC++ and Carve. Every IFC++ header is included here and nowhere else: they
// take long to compile.

#include "ifc_sdk/ifc_sdk.h"

#include <fcntl.h>
#include <ifcpp/IFC4/include/IfcAdvancedBrep.h>
#include <ifcpp/IFC4/include/IfcAxis2Placement3D.h>
#include <ifcpp/IFC4/include/IfcBSplineSurface.h>
#include <ifcpp/IFC4/include/IfcBSplineSurfaceWithKnots.h>
#include <ifcpp/IFC4/include/IfcBoolean.h>
#include <ifcpp/IFC4/include/IfcBooleanClippingResult.h>
#include <ifcpp/IFC4/include/IfcBooleanOperator.h>
#include <ifcpp/IFC4/include/IfcBooleanResult.h>
#include <ifcpp/IFC4/include/IfcBoxedHalfSpace.h>
#include <ifcpp/IFC4/include/IfcCartesianPoint.h>
#include <ifcpp/IFC4/include/IfcCartesianTransformationOperator.h>
#include <ifcpp/IFC4/include/IfcCartesianTransformationOperator3D.h>
#include <ifcpp/IFC4/include/IfcClosedShell.h>
#include <ifcpp/IFC4/include/IfcColourRgb.h>
#include <ifcpp/IFC4/include/IfcConnectedFaceSet.h>
#include <ifcpp/IFC4/include/IfcCurtainWall.h>
#include <ifcpp/IFC4/include/IfcDimensionCount.h>
#include <ifcpp/IFC4/include/IfcDirection.h>
#include <ifcpp/IFC4/include/IfcDoor.h>
#include <ifcpp/IFC4/include/IfcEdgeCurve.h>
#include <ifcpp/IFC4/include/IfcEdgeLoop.h>
#include <ifcpp/IFC4/include/IfcElement.h>
#include <ifcpp/IFC4/include/IfcExtrudedAreaSolid.h>
#include <ifcpp/IFC4/include/IfcFace.h>
#include <ifcpp/IFC4/include/IfcFaceBasedSurfaceModel.h>
#include <ifcpp/IFC4/include/IfcFaceBound.h>
#include <ifcpp/IFC4/include/IfcFaceOuterBound.h>
#include <ifcpp/IFC4/include/IfcFaceSurface.h>
#include <ifcpp/IFC4/include/IfcFacetedBrep.h>
#include <ifcpp/IFC4/include/IfcFeatureElementSubtraction.h>
#include <ifcpp/IFC4/include/IfcGeometricProjectionEnum.h>
#include <ifcpp/IFC4/include/IfcGeometricRepresentationContext.h>
#include <ifcpp/IFC4/include/IfcGeometricRepresentationSubContext.h>
#include <ifcpp/IFC4/include/IfcGloballyUniqueId.h>
#include <ifcpp/IFC4/include/IfcGridPlacement.h>
#include <ifcpp/IFC4/include/IfcHalfSpaceSolid.h>
#include <ifcpp/IFC4/include/IfcIdentifier.h>
#include <ifcpp/IFC4/include/IfcInteger.h>
#include <ifcpp/IFC4/include/IfcLabel.h>
#include <ifcpp/IFC4/include/IfcLengthMeasure.h>
#include <ifcpp/IFC4/include/IfcLocalPlacement.h>
#include <ifcpp/IFC4/include/IfcManifoldSolidBrep.h>
#include <ifcpp/IFC4/include/IfcMappedItem.h>
#include <ifcpp/IFC4/include/IfcMaterial.h>
#include <ifcpp/IFC4/include/IfcMaterialConstituent.h>
#include <ifcpp/IFC4/include/IfcMaterialConstituentSet.h>
#include <ifcpp/IFC4/include/IfcMaterialDefinitionRepresentation.h>
#include <ifcpp/IFC4/include/IfcMaterialLayer.h>
#include <ifcpp/IFC4/include/IfcMaterialLayerSet.h>
#include <ifcpp/IFC4/include/IfcMaterialLayerSetUsage.h>
#include <ifcpp/IFC4/include/IfcMaterialList.h>
#include <ifcpp/IFC4/include/IfcMaterialProfile.h>
#include <ifcpp/IFC4/include/IfcMaterialProfileSet.h>
#include <ifcpp/IFC4/include/IfcMaterialProfileSetUsage.h>
#include <ifcpp/IFC4/include/IfcNonNegativeLengthMeasure.h>
#include <ifcpp/IFC4/include/IfcNormalisedRatioMeasure.h>
#include <ifcpp/IFC4/include/IfcOpeningElement.h>
#include <ifcpp/IFC4/include/IfcOrientedEdge.h>
#include <ifcpp/IFC4/include/IfcParameterValue.h>
#include <ifcpp/IFC4/include/IfcPlane.h>
#include <ifcpp/IFC4/include/IfcPlaneAngleMeasure.h>
#include <ifcpp/IFC4/include/IfcPlate.h>
#include <ifcpp/IFC4/include/IfcPolyLoop.h>
#include <ifcpp/IFC4/include/IfcPolygonalBoundedHalfSpace.h>
#include <ifcpp/IFC4/include/IfcPolyline.h>
#include <ifcpp/IFC4/include/IfcPositiveLengthMeasure.h>
#include <ifcpp/IFC4/include/IfcPositivePlaneAngleMeasure.h>
#include <ifcpp/IFC4/include/IfcPositiveRatioMeasure.h>
#include <ifcpp/IFC4/include/IfcPresentationStyleAssignment.h>
#include <ifcpp/IFC4/include/IfcProduct.h>
#include <ifcpp/IFC4/include/IfcProductDefinitionShape.h>
#include <ifcpp/IFC4/include/IfcProfileTypeEnum.h>
#include <ifcpp/IFC4/include/IfcProject.h>
#include <ifcpp/IFC4/include/IfcRatioMeasure.h>
#include <ifcpp/IFC4/include/IfcRationalBSplineSurfaceWithKnots.h>
#include <ifcpp/IFC4/include/IfcReal.h>
#include <ifcpp/IFC4/include/IfcRectangleProfileDef.h>
#include <ifcpp/IFC4/include/IfcRelAggregates.h>
#include <ifcpp/IFC4/include/IfcRelAssociatesMaterial.h>
#include <ifcpp/IFC4/include/IfcRelDefinesByType.h>
#include <ifcpp/IFC4/include/IfcRelVoidsElement.h>
#include <ifcpp/IFC4/include/IfcRepresentation.h>
#include <ifcpp/IFC4/include/IfcRepresentationMap.h>
#include <ifcpp/IFC4/include/IfcSIPrefix.h>
#include <ifcpp/IFC4/include/IfcSIUnit.h>
#include <ifcpp/IFC4/include/IfcSIUnitName.h>
#include <ifcpp/IFC4/include/IfcShapeRepresentation.h>
#include <ifcpp/IFC4/include/IfcShellBasedSurfaceModel.h>
#include <ifcpp/IFC4/include/IfcStyledItem.h>
#include <ifcpp/IFC4/include/IfcStyledRepresentation.h>
#include <ifcpp/IFC4/include/IfcSurfaceCurveSweptAreaSolid.h>
#include <ifcpp/IFC4/include/IfcSurfaceStyle.h>
#include <ifcpp/IFC4/include/IfcSurfaceStyleLighting.h>
#include <ifcpp/IFC4/include/IfcSurfaceStyleRendering.h>
#include <ifcpp/IFC4/include/IfcSurfaceStyleShading.h>
#include <ifcpp/IFC4/include/IfcText.h>
#include <ifcpp/IFC4/include/IfcTypeObject.h>
#include <ifcpp/IFC4/include/IfcUnitAssignment.h>
#include <ifcpp/IFC4/include/IfcUnitEnum.h>
#include <ifcpp/IFC4/include/IfcVertexPoint.h>
#include <ifcpp/IFC4/include/IfcWall.h>
#include <ifcpp/IFC4/include/IfcWallTypeEnum.h>
#include <ifcpp/IFC4/include/IfcWindow.h>
#include <ifcpp/geometry/Carve/GeometryInputData.h>
#include <ifcpp/geometry/Carve/RepresentationConverter.h>
#include <ifcpp/model/AttributeObject.h>
#include <ifcpp/model/BuildingException.h>
#include <ifcpp/model/BuildingModel.h>
#include <ifcpp/model/UnitConverter.h>
#include <ifcpp/reader/ReaderSTEP.h>
#include <ifcpp/writer/WriterSTEP.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "mesh_ops.h"
#include "spline_patch.h"
#include "surface_triangles.h"

namespace ifc_sdk {

namespace {

// Larger files are refused before they are read into memory.
constexpr std::int64_t max_file_size = std::int64_t(2) << 30;
// Geometry nests deeper than this only in damaged files; IFC++ would recurse until the stack ends.
constexpr int max_depth = 64;
// Numbers of geometry beyond these (in the file's units, degrees or radians) are damage: their
// products overflow, and angles this large make IFC++ build sweeps of millions of steps.
constexpr double largest_length = 1e11;
constexpr double largest_angle = 1e4;
constexpr long long largest_integer = 1000000;
// Reader problems kept for the user.
constexpr std::size_t max_read_problems = 5;

struct Runtime {
    HostServices* services = nullptr;
    std::vector<std::string> registered;
    std::vector<std::string> initialised;
    AssertHandler assert_handler = nullptr;
};

Runtime& runtime() {
    static Runtime r;
    return r;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string to_utf8(const std::wstring& w) {
    std::string out;
    out.reserve(w.size());
    for (wchar_t c : w)
        append_utf8(out, static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(c)));
    return out;
}

namespace {

std::wstring from_ascii(std::string_view s) {
    return std::wstring(s.begin(), s.end());
}

// The schema of a STEP header: the first name inside FILE_SCHEMA, upper case; empty when the
// header names none.
std::string header_schema(const std::string& content) {
    const std::size_t data = content.find("DATA;");
    const std::size_t at = content.find("FILE_SCHEMA");
    if (at == std::string::npos || (data != std::string::npos && at > data)) return {};
    const std::size_t open = content.find('\'', at);
    if (open == std::string::npos) return {};
    const std::size_t close = content.find('\'', open + 1);
    if (close == std::string::npos || close - open > 64) return {};
    std::string name = upper(std::string_view(content).substr(open + 1, close - open - 1));
    // Only printable text goes into a message.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return name;
}

// The schemas the kit reads; the name the file is known by afterwards.
std::string supported_schema(const std::string& name) {
    if (name == "IFC2X3" || name == "IFC2X3_TC1") return "IFC2X3";
    if (name == "IFC4" || name == "IFC4ADD1" || name == "IFC4ADD2" || name == "IFC4ADD2_TC1") return "IFC4";
    return {};
}

int line_at(const std::string& content, std::size_t offset) {
    return 1 + static_cast<int>(std::count(
                   content.begin(),
                   content.begin() + static_cast<std::ptrdiff_t>(std::min(offset, content.size())), '\n'));
}

// Empty when the text is a whole STEP file; otherwise what is wrong, with its line.
std::string step_text_problem(const std::string& content) {
    std::size_t begin = 0;
    while (begin < content.size() && std::isspace(static_cast<unsigned char>(content[begin]))) ++begin;
    if (content.compare(begin, 13, "ISO-10303-21;") != 0)
        return "line " + std::to_string(line_at(content, begin)) +
               ": the file does not begin with ISO-10303-21;";
    if (content.find("DATA;") == std::string::npos) return "the file has no DATA section";
    std::size_t end = content.size();
    while (end > begin && std::isspace(static_cast<unsigned char>(content[end - 1]))) --end;
    static constexpr std::string_view tail = "END-ISO-10303-21;";
    if (end - begin < tail.size() || content.compare(end - tail.size(), tail.size(), tail) != 0)
        return "line " + std::to_string(line_at(content, end)) +
               ": the file breaks off before its closing END-ISO-10303-21;";
    return {};
}

// The text as IFC++ reads it: it stops at a NUL byte and takes out everything from "/*" to the
// next "*/" wherever it stands, inside strings too, and beyond the end of the text when the comment
// is never closed. NULs become blanks and comments are blanked (line breaks kept) before it reads,
// so that the kit indexes the very text IFC++ reads; the line of a comment never closed, or 0.
int blank_comments(std::string& s) {
    std::replace(s.begin(), s.end(), '\0', ' ');
    std::size_t i = 0;
    while ((i = s.find("/*", i)) != std::string::npos) {
        // IFC++ closes the comment at the first "/" after the "*" that follows a "*": "/*/" is one.
        std::size_t close = i + 2;
        while (close < s.size() && !(s[close] == '/' && s[close - 1] == '*')) ++close;
        if (close >= s.size()) return line_at(s, i);
        for (std::size_t c = i; c <= close; ++c)
            if (s[c] != '\n') s[c] = ' ';
        i = close + 1;
    }
    return 0;
}

// Where each instance of the DATA section is defined, and how many instances its arguments refer
// to: the reader drops a reference to an instance of the wrong type, which the count then shows.
struct StepIndex {
    std::unordered_map<int, int> line;
    std::unordered_map<int, std::uint32_t> references;
    // Where each statement stands and the instances it names, in file order.
    struct Statement {
        int id, line;
        std::size_t begin, end;  // from "#" to the closing ";"
        std::vector<int> refers_to;
    };
    std::vector<Statement> statements;
    // Text in the DATA section that is no instance ("text;" or an instance numbered beyond an
    // int): the reader would take the rest of the section for part of it.
    std::vector<Statement> strays;
};

// The end of the string opening at s[i], by IFC++'s rule: \\, \' and \X0\ (2, 4) are escapes, ''
// is a quote inside the string but the whole of an empty one.
std::size_t end_of_step_string(const std::string& s, std::size_t i) {
    const std::size_t n = s.size();
    const auto at = [&](std::size_t k) { return k < n ? s[k] : '\0'; };
    std::size_t p = i + 1;
    const std::size_t first = p;
    while (p < n) {
        if (s[p] == '\\') {
            if (at(p + 1) == 'X' && (at(p + 2) == '0' || at(p + 2) == '2' || at(p + 2) == '4') &&
                at(p + 3) == '\\') {
                p += 4;
                continue;
            }
            if (at(p + 1) == '\\' || at(p + 1) == '\'') {
                p += 2;
                continue;
            }
        }
        if (s[p] == '\'') {
            if (at(p + 1) == '\'' && p != first) {
                p += 2;
                continue;
            }
            return p + 1;
        }
        ++p;
    }
    return n;
}

// Splits the DATA section into statements as IFC++ does: from the first "#" after "DATA;", up to
// each ";" outside strings, white space outside strings dropped (so "#1 2" is #12) and "!" at a
// line's end too; a piece that does not begin with "#" is carried on into the next one.
void index_step(const std::string& s, StepIndex& index) {
    std::size_t i = s.find("DATA;");
    if (i == std::string::npos) return;
    i = s.find('#', i + 5);
    if (i == std::string::npos) return;
    int line = line_at(s, i);
    const std::size_t n = s.size();
    constexpr std::size_t none = std::string::npos;

    std::size_t begin = none;  // where the piece being gathered begins
    int begin_line = 0;
    // The piece so far, as the reader sees it: its number, whether "=" followed it, the
    // references in it, and the reference being read.
    enum class Head { digits, equals, body } head = Head::digits;
    long long id = 0;
    bool id_digits = false, id_fits = true, bad_head = false;
    std::uint32_t refs = 0;
    std::vector<int> refers_to;
    bool in_ref = false, ref_digits = false;
    long long ref = 0;
    std::string first_word;  // up to 8 letters, to know "ENDSEC"
    const auto end_ref = [&] {
        if (in_ref && ref_digits) {
            ++refs;
            if (ref <= std::numeric_limits<int>::max()) refers_to.push_back(static_cast<int>(ref));
        }
        in_ref = false;
    };
    const auto reset = [&] {
        begin = none;
        head = Head::digits;
        id = 0;
        id_digits = false, id_fits = true, bad_head = false;
        refs = 0;
        refers_to.clear();
        in_ref = false;
        first_word.clear();
    };
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line, ++i;
            continue;
        }
        if (c == '!' && i + 1 < n && (s[i + 1] == '\n' || s[i + 1] == '\r')) {
            if (s[i + 1] == '\n') ++line;
            i += 2;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == ';' && begin == none) {
            ++i;
            continue;
        }
        if (begin == none) {
            begin = i;
            begin_line = line;
        }
        if (c == '\'') {
            end_ref();
            const std::size_t e = end_of_step_string(s, i);
            line += static_cast<int>(std::count(s.begin() + static_cast<std::ptrdiff_t>(i),
                                                s.begin() + static_cast<std::ptrdiff_t>(e), '\n'));
            if (head != Head::body) head = Head::body, bad_head = true;
            i = e;
            continue;
        }
        if (c == ';') {
            end_ref();
            if (s[begin] == '#') {
                if (id_digits && !id_fits)
                    index.strays.push_back({-1, begin_line, begin, i, {}});
                else if (id_digits && head == Head::body && !bad_head) {
                    index.line.emplace(static_cast<int>(id), begin_line);
                    index.references.emplace(static_cast<int>(id), refs);
                    index.statements.push_back({static_cast<int>(id), begin_line, begin, i, refers_to});
                }
                reset();
            } else if (first_word == "ENDSEC") {
                return;
            } else {
                index.strays.push_back({0, begin_line, begin, i, {}});
                reset();
            }
            ++i;
            continue;
        }
        if (s[begin] != '#') {
            if (first_word.size() < 8 && std::isalpha(static_cast<unsigned char>(c)) &&
                first_word.size() == i - begin)
                first_word += c;
            else
                first_word.assign(8, '?');
            ++i;
            continue;
        }
        if (i == begin) {  // the "#" that opens the statement
            ++i;
            continue;
        }
        switch (head) {
            case Head::digits:
                if (std::isdigit(static_cast<unsigned char>(c))) {
                    id_digits = true;
                    id = id * 10 + (c - '0');
                    if (id > std::numeric_limits<int>::max()) id_fits = false, id = 0;
                } else if (c == '=') {
                    head = Head::equals;
                } else {
                    head = Head::body, bad_head = true;
                }
                break;
            case Head::equals:
            case Head::body:
                head = Head::body;
                if (in_ref && std::isdigit(static_cast<unsigned char>(c))) {
                    ref_digits = true;
                    if (ref <= std::numeric_limits<int>::max()) ref = ref * 10 + (c - '0');
                } else {
                    end_ref();
                    if (c == '#') in_ref = true, ref_digits = false, ref = 0;
                }
                break;
        }
        ++i;
    }
}

// Instances that refer to themselves, directly or through others, are damage (the references
// of a sound file never come back to where they started). IFC++ would follow such a ring without
// end in places, and keeps what it made of one alive for ever: they are blanked out of the text
// (line breaks kept) before it reads it, and named.
void blank_rings(std::string& s, const StepIndex& index, std::vector<std::string>& problems) {
    // One node per instance number; a number defined twice (damage too) gets the references of
    // both definitions, whichever of them the reader keeps.
    std::unordered_map<int, std::size_t> at;
    std::vector<std::vector<int>> node_refs;
    std::vector<std::size_t> node_of(index.statements.size());
    for (std::size_t k = 0; k < index.statements.size(); ++k) {
        const auto [it, fresh] = at.emplace(index.statements[k].id, node_refs.size());
        if (fresh) node_refs.emplace_back();
        node_of[k] = it->second;
        auto& refs = node_refs[it->second];
        refs.insert(refs.end(), index.statements[k].refers_to.begin(), index.statements[k].refers_to.end());
    }
    // Tarjan's strongly connected components, iteratively: the files decide the depth.
    const std::size_t n = node_refs.size();
    std::vector<int> order(n, -1), low(n, 0);
    std::vector<bool> on_stack(n, false), ring(n, false);
    std::vector<std::size_t> stack;
    int counter = 0;
    for (std::size_t root = 0; root < n; ++root) {
        if (order[root] >= 0) continue;
        std::vector<std::pair<std::size_t, std::size_t>> work = {{root, 0}};
        order[root] = low[root] = counter++;
        stack.push_back(root);
        on_stack[root] = true;
        while (!work.empty()) {
            auto& [v, next] = work.back();
            const auto& refs = node_refs[v];
            if (next < refs.size()) {
                const auto target = at.find(refs[next++]);
                if (target == at.end()) continue;
                const std::size_t w = target->second;
                if (w == v) ring[v] = true;
                if (order[w] < 0) {
                    order[w] = low[w] = counter++;
                    stack.push_back(w);
                    on_stack[w] = true;
                    work.emplace_back(w, 0);
                } else if (on_stack[w]) {
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            const std::size_t done = v;
            work.pop_back();
            if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[done]);
            if (low[done] != order[done]) continue;
            std::vector<std::size_t> component;
            for (;;) {
                const std::size_t w = stack.back();
                stack.pop_back();
                on_stack[w] = false;
                component.push_back(w);
                if (w == done) break;
            }
            if (component.size() > 1)
                for (std::size_t w : component) ring[w] = true;
        }
    }
    std::size_t named = 0;
    for (std::size_t k = 0; k < index.statements.size(); ++k) {
        if (!ring[node_of[k]]) continue;
        const StepIndex::Statement& st = index.statements[k];
        for (std::size_t c = st.begin; c <= st.end && c < s.size(); ++c)
            if (s[c] != '\n') s[c] = ' ';
        if (named++ < max_read_problems) {
            problems.push_back("line " + std::to_string(st.line) + ": #" + std::to_string(st.id) +
                               " refers back to itself through its references");
        }
    }
    if (named > max_read_problems)
        problems.push_back("and " + std::to_string(named - max_read_problems) + " more");
}

// Text in the DATA section that is no instance is blanked out, so that the reader reads on past
// it, and named; so is an instance numbered beyond what the reader holds (it would take it for
// another).
void blank_strays(std::string& s, const StepIndex& index, std::vector<std::string>& problems) {
    std::size_t named = 0;
    for (const StepIndex::Statement& st : index.strays) {
        for (std::size_t c = st.begin; c <= st.end && c < s.size(); ++c)
            if (s[c] != '\n') s[c] = ' ';
        if (named++ < max_read_problems)
            problems.push_back("line " + std::to_string(st.line) +
                               (st.id < 0 ? ": an instance numbered beyond 2147483647 is left out"
                                          : ": text that is no instance is left out"));
    }
    if (named > max_read_problems)
        problems.push_back("and " + std::to_string(named - max_read_problems) + " more");
}

// A text value of an attribute: the IFC string types hold their text in m_value.
bool text_value(const shared_ptr<BuildingObject>& value, std::string& out) {
    if (!value) return false;
    if (auto v = dynamic_pointer_cast<IfcLabel>(value)) return out = to_utf8(v->m_value), true;
    if (auto v = dynamic_pointer_cast<IfcText>(value)) return out = to_utf8(v->m_value), true;
    if (auto v = dynamic_pointer_cast<IfcIdentifier>(value)) return out = to_utf8(v->m_value), true;
    if (auto v = dynamic_pointer_cast<IfcGloballyUniqueId>(value)) return out = to_utf8(v->m_value), true;
    if (auto v = dynamic_pointer_cast<StringAttribute>(value)) return out = to_utf8(v->m_value), true;
    return false;
}

bool integer_value(const shared_ptr<BuildingObject>& value, long long& out) {
    if (!value) return false;
    if (auto v = dynamic_pointer_cast<IfcDimensionCount>(value)) return out = v->m_value, true;
    if (auto v = dynamic_pointer_cast<IfcInteger>(value)) return out = v->m_value, true;
    if (auto v = dynamic_pointer_cast<IntegerAttribute>(value)) return out = v->m_value, true;
    return false;
}

std::string label(const shared_ptr<IfcLabel>& l) {
    return l ? to_utf8(l->m_value) : std::string();
}

// IFC++ keeps inverse attributes under their name with "_inverse" appended.
bool attribute_matches(std::string_view stored, std::string_view wanted) {
    static constexpr std::string_view inverse = "_inverse";
    if (same_name(stored, wanted)) return true;
    return stored.size() == wanted.size() + inverse.size() &&
           same_name(stored.substr(0, wanted.size()), wanted) && stored.substr(wanted.size()) == inverse;
}

// Steps a meter along a fraction in hundredths.
class FractionMeter {
public:
    explicit FractionMeter(const wchar_t* text)
        : meter_(runtime().services ? runtime().services->progressMeter() : nullptr) {
        if (!meter_) return;
        meter_->start(text);
        meter_->setLimit(100);
    }
    ~FractionMeter() {
        if (meter_) meter_->stop();
    }
    FractionMeter(const FractionMeter&) = delete;
    FractionMeter& operator=(const FractionMeter&) = delete;
    void to(double fraction) {
        if (!meter_) return;
        const int target = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
        while (done_ < target) {
            meter_->step();
            ++done_;
        }
    }

private:
    ProgressMeter* meter_;
    int done_ = 0;
};

// What the reader tells while it composes the entities: progress for the meter, and the first
// errors (with the line of the instance they concern) for the user.
struct ReaderListener {
    FractionMeter* meter = nullptr;
    const StepIndex* index = nullptr;
    std::vector<std::string>* problems = nullptr;
    std::size_t more = 0;
};

void on_reader_message(void* target, shared_ptr<StatusCallback::Message> m) {
    if (!m) return;
    auto* l = static_cast<ReaderListener*>(target);
    if (m->m_message_type == StatusCallback::MESSAGE_TYPE_PROGRESS_VALUE) {
        if (m->m_progress_value >= 0 && l->meter) l->meter->to(m->m_progress_value);
        return;
    }
    if (m->m_message_type != StatusCallback::MESSAGE_TYPE_ERROR || !l->problems) return;
    if (l->problems->size() >= max_read_problems) {
        ++l->more;
        return;
    }
    std::string text = to_utf8(m->m_message_text);
    // The instance the message is about: given, or named at its start ("#34=...").
    int id = m->m_entity ? m->m_entity->m_entity_id : 0;
    if (!id && text.size() > 1 && text[0] == '#')
        id = static_cast<int>(std::strtol(text.c_str() + 1, nullptr, 10));
    std::string where;
    if (id > 0 && l->index) {
        const auto it = l->index->line.find(id);
        if (it != l->index->line.end()) where = "line " + std::to_string(it->second) + ": ";
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (text.size() > 200) text.resize(200);
    l->problems->push_back(where + text);
}

void swallow_message(void*, shared_ptr<StatusCallback::Message>) {}

// ---- Checks before IFC++ sees an instance --------------------------------------------------

// IFC++'s geometry dereferences what it expects without looking: a reference to an instance of
// the wrong type (which its reader turns into null), a list with a hole, a cycle of references,
// an absurd number. Every instance a product's geometry reaches is checked once.
class Soundness {
public:
    explicit Soundness(const StepIndex& index) : index_(index) {}

    bool sound(const shared_ptr<BuildingEntity>& root) {
        if (!root) return true;
        const auto known = state_.find(root.get());
        if (known != state_.end()) return known->second == good;
        // Depth-first, iteratively: the files decide the depth.
        struct Frame {
            BuildingEntity* entity;
            std::vector<shared_ptr<BuildingEntity>> children;
            std::size_t next = 0;
            bool ok = true;
        };
        std::vector<Frame> stack;
        const auto enter = [&](const shared_ptr<BuildingEntity>& e) {
            Frame f{e.get(), {}, 0, true};
            f.ok = examine(*e, f.children);
            state_[e.get()] = visiting;
            stack.push_back(std::move(f));
        };
        enter(root);
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.ok && top.next < top.children.size()) {
                const shared_ptr<BuildingEntity> child = top.children[top.next++];
                const auto it = state_.find(child.get());
                if (it == state_.end()) {
                    if (stack.size() >= static_cast<std::size_t>(max_depth)) {
                        top.ok = false;
                        continue;
                    }
                    enter(child);
                } else if (it->second != good) {
                    top.ok = false;  // a cycle, or known damage
                }
                continue;
            }
            const bool ok = top.ok;
            state_[top.entity] = ok ? good : bad;
            stack.pop_back();
            if (!ok && !stack.empty()) stack.back().ok = false;
        }
        return state_[root.get()] == good;
    }

private:
    enum State : std::uint8_t { visiting, good, bad };

    static bool plausible(double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

    // Values of one attribute: entities go to the children, numbers are checked, lists must have
    // no holes. Counts the references met.
    static bool value(const shared_ptr<BuildingObject>& v, std::vector<shared_ptr<BuildingEntity>>& children,
                      std::uint32_t& refs, int depth) {
        if (!v) return true;
        if (depth > 4) return false;
        if (auto list = dynamic_pointer_cast<AttributeObjectVector>(v)) {
            for (const auto& item : list->m_vec)
                if (!item || !value(item, children, refs, depth + 1)) return false;
            return true;
        }
        if (auto e = dynamic_pointer_cast<BuildingEntity>(v)) {
            children.push_back(std::move(e));
            ++refs;
            return true;
        }
        if (auto x = dynamic_pointer_cast<IfcLengthMeasure>(v)) return plausible(x->m_value, largest_length);
        if (auto x = dynamic_pointer_cast<IfcPositiveLengthMeasure>(v))
            return plausible(x->m_value, largest_length);
        if (auto x = dynamic_pointer_cast<IfcNonNegativeLengthMeasure>(v))
            return plausible(x->m_value, largest_length);
        if (auto x = dynamic_pointer_cast<IfcReal>(v)) return plausible(x->m_value, largest_length);
        if (auto x = dynamic_pointer_cast<IfcParameterValue>(v)) return plausible(x->m_value, largest_length);
        if (auto x = dynamic_pointer_cast<IfcRatioMeasure>(v)) return plausible(x->m_value, largest_length);
        if (auto x = dynamic_pointer_cast<IfcPositiveRatioMeasure>(v))
            return plausible(x->m_value, largest_length);
        if (auto x = dynamic_pointer_cast<IfcNormalisedRatioMeasure>(v)) return plausible(x->m_value, 1e3);
        if (auto x = dynamic_pointer_cast<IfcPlaneAngleMeasure>(v))
            return plausible(x->m_value, largest_angle);
        if (auto x = dynamic_pointer_cast<IfcPositivePlaneAngleMeasure>(v))
            return plausible(x->m_value, largest_angle);
        long long n = 0;
        if (integer_value(v, n)) return n >= -largest_integer && n <= largest_integer;
        return true;
    }

    bool examine(const BuildingEntity& e, std::vector<shared_ptr<BuildingEntity>>& children) const {
        std::vector<std::pair<std::string, shared_ptr<BuildingObject>>> attributes;
        e.getAttributes(attributes);
        std::uint32_t refs = 0;
        for (const auto& a : attributes)
            if (!value(a.second, children, refs, 0)) return false;
        // IFC++ leaves a list of lists of instances out of the attributes it lists: the control
        // points of a B-spline surface are counted and checked here.
        if (const auto* surface = dynamic_cast<const IfcBSplineSurface*>(&e);
            surface && std::none_of(attributes.begin(), attributes.end(),
                                    [](const auto& a) { return same_name(a.first, "ControlPointsList"); }))
            for (const auto& row : surface->m_ControlPointsList)
                for (const auto& point : row) {
                    if (!point) return false;
                    children.push_back(point);
                    ++refs;
                }
        // Fewer references than the file wrote: one of them named an instance of the wrong type.
        const auto written = index_.references.find(e.m_entity_id);
        return written == index_.references.end() || refs >= written->second;
    }

    const StepIndex& index_;
    std::unordered_map<const BuildingEntity*, State> state_;
};

// A context of three dimensions; a sub-context has those of its parent.
bool three_dimensional(const shared_ptr<IfcRepresentationContext>& context) {
    auto c = dynamic_pointer_cast<IfcGeometricRepresentationContext>(context);
    for (int depth = 0; c && depth < 8; ++depth) {
        if (c->m_CoordinateSpaceDimension) return c->m_CoordinateSpaceDimension->m_value == 3;
        const auto sub = dynamic_pointer_cast<IfcGeometricRepresentationSubContext>(c);
        if (!sub) return false;
        c = sub->m_ParentContext;
    }
    return false;
}

bool excluded_from_drawing(const shared_ptr<IfcProduct>& product) {
    // A space's body is the air of a room and virtual elements have no matter; openings are
    // cut from the elements they void.
    if (dynamic_pointer_cast<IfcFeatureElementSubtraction>(product)) return true;
    const std::string_view type = product->className();
    return type == "IfcSpace" || type == "IfcOpeningElement" || type == "IfcOpeningStandardCase" ||
           type == "IfcVirtualElement";
}

// Representations that are no body of their product: boxes, axes, outlines and clearances.
bool body_representation(const shared_ptr<IfcRepresentation>& r) {
    static const char* const other[] = {"Box",     "Axis",     "FootPrint", "Annotation", "Clearance",
                                        "Profile", "Lighting", "CoG",       "Reference"};
    if (!r->m_RepresentationIdentifier) return true;
    const std::string id = to_utf8(r->m_RepresentationIdentifier->m_value);
    return std::none_of(std::begin(other), std::end(other), [&](const char* o) { return same_name(id, o); });
}

// ---- Geometry of one drawing pass ----------------------------------------------------------

using mesh::Matrix;
using mesh::MeshPtr;
using mesh::Vec3;

// What an item gives: closed solids and open surfaces, in the coordinates of the frame it is
// asked in.
struct Shape {
    std::vector<MeshPtr> closed, open;
    bool empty() const { return closed.empty() && open.empty(); }
    void add(const MeshPtr& m) {
        if (!m || m->meshes.empty()) return;
        (mesh::closed(*m) ? closed : open).push_back(m);
    }
    void take(ItemShapeData& data) {
        for (const auto& m : data.m_meshsets) add(m);
        for (const auto& m : data.m_meshsets_open) add(m);
    }
};

struct ItemDrawing {
    ObjectId item;
    ObjectId representation;
    SurfaceStyle style;
    Shape shape;  // in the product's coordinates
};

// An item the kit gives up on; the reason goes to the user.
struct Skip {
    std::string reason;
};

carve::geom::vector<3> column(const Matrix& m, int c) {
    return c == 0   ? carve::geom::VECTOR(m._11, m._12, m._13)
           : c == 1 ? carve::geom::VECTOR(m._21, m._22, m._23)
                    : carve::geom::VECTOR(m._31, m._32, m._33);
}

Matrix frame_matrix(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin) {
    Matrix m = Matrix::IDENT();
    m._11 = x.x, m._12 = x.y, m._13 = x.z;
    m._21 = y.x, m._22 = y.y, m._23 = y.z;
    m._31 = z.x, m._32 = z.y, m._33 = z.z;
    m._41 = origin.x, m._42 = origin.y, m._43 = origin.z;
    return m;
}

// The inverse of a placement: a rotation (possibly scaled or mirrored) and a move.
bool invert(const Matrix& m, Matrix& out) {
    const double det = mesh::determinant(m);
    if (!std::isfinite(det) || std::fabs(det) < 1e-18) return false;
    const double a = m._11, b = m._21, c = m._31, d = m._12, e = m._22, f = m._32, g = m._13, h = m._23,
                 i = m._33;
    out = Matrix::IDENT();
    out._11 = (e * i - f * h) / det, out._21 = (c * h - b * i) / det, out._31 = (b * f - c * e) / det;
    out._12 = (f * g - d * i) / det, out._22 = (a * i - c * g) / det, out._32 = (c * d - a * f) / det;
    out._13 = (d * h - e * g) / det, out._23 = (b * g - a * h) / det, out._33 = (a * e - b * d) / det;
    const Vec3 t = carve::geom::VECTOR(m._41, m._42, m._43);
    const Vec3 r = out * t;  // the linear part only, since out has no translation yet
    out._41 = -r.x, out._42 = -r.y, out._43 = -r.z;
    return true;
}

class Drawing {
public:
    Drawing(const File& file, BuildingModel& model, const std::unordered_set<int>& selection,
            const StepIndex& index, DrawSink& sink)
        : file_(file), selection_(selection), soundness_(index), sink_(sink) {
        units_ = model.getUnitConverter();
        length_ = units_ ? units_->getLengthInMeterFactor() : 1.0;
        if (!std::isfinite(length_) || length_ <= 0) length_ = 1.0;
        carve::setEpsilon(1.5e-05 * length_);
        auto settings = std::make_shared<GeometrySettings>();
        settings->resetNumVerticesPerCircle();
        // Styles and layers are the kit's own business: IFC++ would only guess at them.
        settings->setHandleStyledItems(false);
        settings->setHandleLayerAssignments(false);
        converter_ = std::make_shared<RepresentationConverter>(settings, units_);
        converter_->setMessageCallBack(converter_.get(), &swallow_message);
    }
    ~Drawing() { converter_->clearCache(); }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    void product(const shared_ptr<IfcProduct>& product);

private:
    ObjectId id(const BuildingEntity* e) const { return e ? file_.id(e->m_entity_id) : ObjectId{}; }
    void note(DrawNote::Kind kind, const BuildingEntity* about, std::string reason) {
        sink_.note(DrawNote{kind, id(product_), id(about), std::move(reason)});
    }
    bool selected(const shared_ptr<IfcRepresentation>& r) const {
        return r && r->m_ContextOfItems && selection_.count(r->m_ContextOfItems->m_entity_id) &&
               body_representation(r);
    }
    static bool other_context_body(const shared_ptr<IfcRepresentation>& r) {
        return r && r->m_RepresentationIdentifier &&
               same_name(to_utf8(r->m_RepresentationIdentifier->m_value), "Body") &&
               three_dimensional(r->m_ContextOfItems);
    }

    void representation(const shared_ptr<IfcRepresentation>& r, const Matrix& m, const SurfaceStyle* over,
                        int depth, std::vector<ItemDrawing>& out);
    void item(const shared_ptr<IfcRepresentationItem>& item, const Matrix& m, const SurfaceStyle* over,
              int depth, const ObjectId& representation, std::vector<ItemDrawing>& out);
    Shape geometry(const shared_ptr<IfcGeometricRepresentationItem>& item, int depth);
    Shape operand(const shared_ptr<IfcBooleanOperand>& operand, int depth);
    Shape boolean(const shared_ptr<IfcBooleanResult>& b, int depth);
    Shape half_space_difference(const Shape& first, const shared_ptr<IfcHalfSpaceSolid>& h);
    Shape faces(const std::vector<shared_ptr<IfcFace>>& faces, const BuildingEntity* owner);
    bool spline_patch(const IfcBSplineSurfaceWithKnots& s, mesh::SplinePatch& patch) const;
    Shape surface_sweep(const shared_ptr<IfcSurfaceCurveSweptAreaSolid>& s);
    bool loop(const shared_ptr<IfcLoop>& loop, std::vector<Vec3>& points);
    bool edge_points(const shared_ptr<IfcOrientedEdge>& edge, std::vector<Vec3>& points);
    bool point(const shared_ptr<IfcPoint>& p, Vec3& out) const;
    Matrix placement(const shared_ptr<IfcAxis2Placement3D>& p) const;
    Matrix object_placement(const shared_ptr<IfcObjectPlacement>& p) const;
    std::vector<std::pair<const IfcObjectPlacement*, Matrix>> chain(
        const shared_ptr<IfcObjectPlacement>& p) const;
    Matrix relative_placement(const shared_ptr<IfcObjectPlacement>& p,
                              const shared_ptr<IfcObjectPlacement>& base, const Matrix& to_base) const;
    SurfaceStyle style_of(const IfcRepresentationItem& item) const;
    SurfaceStyle material_style(const std::vector<shared_ptr<IfcMaterial>>& materials) const;
    void style_unstyled_items(const shared_ptr<IfcProduct>& p, std::vector<ItemDrawing>& items) const;
    void cut_openings(const shared_ptr<IfcProduct>& product, const Matrix& product_matrix,
                      std::vector<ItemDrawing>& items);
    void emit(const Matrix& m, std::vector<ItemDrawing>& items);

    const File& file_;
    const std::unordered_set<int>& selection_;
    Soundness soundness_;
    DrawSink& sink_;
    shared_ptr<UnitConverter> units_;
    double length_ = 1.0;
    shared_ptr<RepresentationConverter> converter_;
    const IfcProduct* product_ = nullptr;
};

Matrix Drawing::placement(const shared_ptr<IfcAxis2Placement3D>& p) const {
    if (!p) return Matrix::IDENT();
    shared_ptr<TransformData> t;
    converter_->getPlacementConverter()->convertIfcAxis2Placement3D(p, t);
    return t ? t->m_matrix : Matrix::IDENT();
}

// A placement chain, from the placement up to the world, with each step's own matrix.
std::vector<std::pair<const IfcObjectPlacement*, Matrix>> Drawing::chain(
    const shared_ptr<IfcObjectPlacement>& p) const {
    std::vector<std::pair<const IfcObjectPlacement*, Matrix>> out;
    std::unordered_set<const IfcObjectPlacement*> seen;
    for (shared_ptr<IfcObjectPlacement> at = p; at && seen.insert(at.get()).second;) {
        const auto local = dynamic_pointer_cast<IfcLocalPlacement>(at);
        if (!local) return {};
        Matrix m = Matrix::IDENT();
        if (const auto rel = dynamic_pointer_cast<IfcPlacement>(local->m_RelativePlacement)) {
            shared_ptr<TransformData> t;
            converter_->getPlacementConverter()->convertIfcPlacement(rel, t);
            if (t) m = t->m_matrix;
        }
        out.emplace_back(at.get(), m);
        at = local->m_PlacementRelTo;
    }
    return out;
}

Matrix Drawing::relative_placement(const shared_ptr<IfcObjectPlacement>& p,
                                   const shared_ptr<IfcObjectPlacement>& base, const Matrix& to_base) const {
    // Through the placement both chains share: far coordinates of the way to the world (a site
    // at surveyed coordinates) would cost digits on the way there and back.
    const auto mine = chain(p), theirs = chain(base);
    for (std::size_t i = 0; i <= mine.size(); ++i) {
        const IfcObjectPlacement* at = i < mine.size() ? mine[i].first : nullptr;
        const auto j =
            std::find_if(theirs.begin(), theirs.end(), [at](const auto& s) { return s.first == at; });
        if (j == theirs.end() && at) continue;
        Matrix down = Matrix::IDENT(), base_down = Matrix::IDENT(), inverse;
        for (std::size_t k = 0; k < i; ++k) down = mine[k].second * down;
        for (auto k = theirs.begin(); k != j; ++k) base_down = k->second * base_down;
        if (!invert(base_down, inverse)) break;
        return inverse * down;
    }
    return to_base * object_placement(p);
}

Matrix Drawing::object_placement(const shared_ptr<IfcObjectPlacement>& p) const {
    if (!p) return Matrix::IDENT();
    auto shape = std::make_shared<ProductShapeData>();
    std::unordered_set<IfcObjectPlacement*> applied;
    converter_->getPlacementConverter()->convertIfcObjectPlacement(p, shape, applied, false);
    return shape->getTransform();
}

bool Drawing::point(const shared_ptr<IfcPoint>& p, Vec3& out) const {
    const auto c = dynamic_pointer_cast<IfcCartesianPoint>(p);
    return c && PointConverter::convertIfcCartesianPoint(c, out, length_);
}

// ---- Styles

SurfaceStyle surface_style(const shared_ptr<IfcSurfaceStyle>& s, const File& file) {
    SurfaceStyle out;
    out.present = true;
    out.name = label(s->m_Name);
    out.id = file.id(s->m_entity_id);
    const auto rgb = [](const shared_ptr<IfcColourRgb>& c, double to[3]) {
        if (!c || !c->m_Red || !c->m_Green || !c->m_Blue) return false;
        to[0] = std::clamp(c->m_Red->m_value, 0.0, 1.0);
        to[1] = std::clamp(c->m_Green->m_value, 0.0, 1.0);
        to[2] = std::clamp(c->m_Blue->m_value, 0.0, 1.0);
        return true;
    };
    bool shaded = false;
    for (const auto& element : s->m_Styles) {
        // A diffuse reflectance is stated as the lighting's diffuse reflection colour, or as the
        // rendering's diffuse colour when that is a colour. A diffuse factor only scales the
        // surface colour, which is what a viewer paints (white for most walls of an export):
        // that is no measured reflectance.
        if (const auto lighting = dynamic_pointer_cast<IfcSurfaceStyleLighting>(element)) {
            if (rgb(lighting->m_DiffuseReflectionColour, out.reflectance)) out.has_reflectance = true;
            continue;
        }
        const auto shading = dynamic_pointer_cast<IfcSurfaceStyleShading>(element);
        if (!shading || shaded) continue;
        shaded = true;
        out.has_colour = rgb(shading->m_SurfaceColour, out.colour) || out.has_colour;
        if (shading->m_Transparency)
            out.transparency = std::clamp(shading->m_Transparency->m_value, 0.0, 1.0);
        if (const auto rendering = dynamic_pointer_cast<IfcSurfaceStyleRendering>(shading);
            rendering && !out.has_reflectance)
            if (rgb(dynamic_pointer_cast<IfcColourRgb>(rendering->m_DiffuseColour), out.reflectance))
                out.has_reflectance = true;
    }
    return out;
}

// The first surface style among a styled item's styles.
std::optional<SurfaceStyle> styled_item_style(const IfcStyledItem& styled, const File& file) {
    for (const auto& assignment : styled.m_Styles) {
        if (const auto s = dynamic_pointer_cast<IfcSurfaceStyle>(assignment)) return surface_style(s, file);
        if (const auto psa = dynamic_pointer_cast<IfcPresentationStyleAssignment>(assignment))
            for (const auto& st : psa->m_Styles)
                if (const auto s = dynamic_pointer_cast<IfcSurfaceStyle>(st)) return surface_style(s, file);
    }
    return std::nullopt;
}

SurfaceStyle Drawing::style_of(const IfcRepresentationItem& item) const {
    for (const auto& weak : item.m_StyledByItem_inverse) {
        const shared_ptr<IfcStyledItem> styled = weak.lock();
        if (!styled) continue;
        if (auto s = styled_item_style(*styled, file_)) return *s;
    }
    return {};
}

// Materials of a product (or its type), with the first one that has a style first.
std::vector<shared_ptr<IfcMaterial>> materials_of(const IfcObjectDefinition& object) {
    std::vector<shared_ptr<IfcMaterial>> out;
    const auto add = [&out](const shared_ptr<IfcMaterial>& m) {
        if (m) out.push_back(m);
    };
    for (const auto& weak : object.m_HasAssociations_inverse) {
        const auto rel = dynamic_pointer_cast<IfcRelAssociatesMaterial>(weak.lock());
        if (!rel || !rel->m_RelatingMaterial) continue;
        const auto& sel = rel->m_RelatingMaterial;
        if (const auto m = dynamic_pointer_cast<IfcMaterial>(sel)) add(m);
        shared_ptr<IfcMaterialLayerSet> layers = dynamic_pointer_cast<IfcMaterialLayerSet>(sel);
        if (const auto u = dynamic_pointer_cast<IfcMaterialLayerSetUsage>(sel)) layers = u->m_ForLayerSet;
        if (layers)
            for (const auto& l : layers->m_MaterialLayers)
                if (l) add(l->m_Material);
        if (const auto l = dynamic_pointer_cast<IfcMaterialLayer>(sel)) add(l->m_Material);
        if (const auto list = dynamic_pointer_cast<IfcMaterialList>(sel))
            for (const auto& m : list->m_Materials) add(m);
        if (const auto set = dynamic_pointer_cast<IfcMaterialConstituentSet>(sel))
            for (const auto& c : set->m_MaterialConstituents)
                if (c) add(c->m_Material);
        shared_ptr<IfcMaterialProfileSet> profiles = dynamic_pointer_cast<IfcMaterialProfileSet>(sel);
        if (const auto u = dynamic_pointer_cast<IfcMaterialProfileSetUsage>(sel))
            profiles = u->m_ForProfileSet;
        if (profiles)
            for (const auto& p : profiles->m_MaterialProfiles)
                if (p) add(p->m_Material);
    }
    return out;
}

std::vector<shared_ptr<IfcMaterial>> product_materials(const IfcObject& object) {
    std::vector<shared_ptr<IfcMaterial>> out = materials_of(object);
    if (!out.empty()) return out;
    for (const auto& weak : object.m_IsTypedBy_inverse)
        if (const auto rel = weak.lock(); rel && rel->m_RelatingType)
            return materials_of(*rel->m_RelatingType);
    return out;
}

SurfaceStyle Drawing::material_style(const std::vector<shared_ptr<IfcMaterial>>& materials) const {
    for (const auto& material : materials)
        for (const auto& weak : material->m_HasRepresentation_inverse) {
            const auto rep = weak.lock();
            if (!rep) continue;
            for (const auto& r : rep->m_Representations)
                if (const auto styled_rep = dynamic_pointer_cast<IfcStyledRepresentation>(r))
                    for (const auto& i : styled_rep->m_Items)
                        if (const auto styled = dynamic_pointer_cast<IfcStyledItem>(i))
                            if (auto s = styled_item_style(*styled, file_)) return *s;
        }
    return {};
}

// ---- Items

void Drawing::representation(const shared_ptr<IfcRepresentation>& r, const Matrix& m,
                             const SurfaceStyle* over, int depth, std::vector<ItemDrawing>& out) {
    for (const auto& i : r->m_Items) item(i, m, over, depth, id(r.get()), out);
}

void Drawing::item(const shared_ptr<IfcRepresentationItem>& it, const Matrix& m, const SurfaceStyle* over,
                   int depth, const ObjectId& representation_id, std::vector<ItemDrawing>& out) {
    if (!it) return;
    if (depth > max_depth) {
        note(DrawNote::item_skipped, it.get(), "its geometry nests too deeply");
        return;
    }
    if (!soundness_.sound(it)) {
        note(DrawNote::item_skipped, it.get(),
             "it is damaged (a reference to an instance of the wrong type, "
             "a cycle of references or a number out of range)");
        return;
    }
    SurfaceStyle own = style_of(*it);
    // The style of a mapped item replaces the styles of what it maps.
    const SurfaceStyle* style = over ? over : (own.present ? &own : nullptr);
    if (const auto mapped = dynamic_pointer_cast<IfcMappedItem>(it)) {
        const auto& source = mapped->m_MappingSource;
        if (!source || !source->m_MappedRepresentation) return;
        Matrix origin = Matrix::IDENT(), target = Matrix::IDENT();
        if (const auto p = dynamic_pointer_cast<IfcAxis2Placement3D>(source->m_MappingOrigin)) {
            origin = placement(p);
        } else if (const auto p2 = dynamic_pointer_cast<IfcPlacement>(source->m_MappingOrigin)) {
            shared_ptr<TransformData> t;
            converter_->getPlacementConverter()->convertIfcPlacement(p2, t);
            if (t) origin = t->m_matrix;
        }
        if (mapped->m_MappingTarget) {
            // IFC++ reads a third ratio of each axis of a 3D operator that has all three.
            if (const auto op =
                    dynamic_pointer_cast<IfcCartesianTransformationOperator3D>(mapped->m_MappingTarget);
                op && op->m_Axis1 && op->m_Axis2 && op->m_Axis3) {
                for (const auto& axis : {op->m_Axis1, op->m_Axis2, op->m_Axis3})
                    if (axis->m_DirectionRatios.size() < 3) {
                        note(DrawNote::item_skipped, it.get(),
                             "an axis of its mapping has fewer than three ratios");
                        return;
                    }
            }
            shared_ptr<TransformData> t;
            converter_->getPlacementConverter()->convertTransformationOperator(mapped->m_MappingTarget, t);
            if (t) target = t->m_matrix;
        }
        representation(source->m_MappedRepresentation, m * target * origin, style, depth + 1, out);
        return;
    }
    const auto geom = dynamic_pointer_cast<IfcGeometricRepresentationItem>(it);
    Shape shape;
    try {
        if (geom) {
            shape = geometry(geom, depth);
        } else if (const auto topo = dynamic_pointer_cast<IfcConnectedFaceSet>(it)) {
            shape = faces(topo->m_CfsFaces, topo.get());
        } else if (dynamic_pointer_cast<IfcTopologicalRepresentationItem>(it)) {
            auto data = std::make_shared<ItemShapeData>();
            converter_->convertTopologicalRepresentationItem(
                dynamic_pointer_cast<IfcTopologicalRepresentationItem>(it), data);
            shape.take(*data);
        } else {
            return;  // styled items and other presentation
        }
    } catch (const Skip& s) {
        note(DrawNote::item_skipped, it.get(), s.reason);
        return;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const OutOfMemoryException&) {
        throw std::bad_alloc();
    } catch (const std::exception& e) {
        note(DrawNote::item_skipped, it.get(), std::string("it cannot be converted (") + e.what() + ")");
        return;
    } catch (...) {
        note(DrawNote::item_skipped, it.get(), "it cannot be converted");
        return;
    }
    if (shape.empty()) return;
    ItemDrawing d{id(it.get()), representation_id, style ? *style : SurfaceStyle{}, {}};
    const bool identity = GeomUtils::isMatrixIdentity(m);
    for (const auto& s : shape.closed) d.shape.closed.push_back(identity ? s : mesh::transformed(*s, m));
    for (const auto& s : shape.open) d.shape.open.push_back(identity ? s : mesh::transformed(*s, m));
    out.push_back(std::move(d));
}

Shape Drawing::geometry(const shared_ptr<IfcGeometricRepresentationItem>& g, int depth) {
    if (depth > max_depth) throw Skip{"its geometry nests too deeply"};
    if (const auto b = dynamic_pointer_cast<IfcBooleanResult>(g)) return boolean(b, depth + 1);
    if (const auto s = dynamic_pointer_cast<IfcSurfaceCurveSweptAreaSolid>(g)) return surface_sweep(s);
    if (const auto brep = dynamic_pointer_cast<IfcManifoldSolidBrep>(g)) {
        if (!brep->m_Outer) return {};
        return faces(brep->m_Outer->m_CfsFaces, brep.get());
    }
    if (const auto fbsm = dynamic_pointer_cast<IfcFaceBasedSurfaceModel>(g)) {
        Shape out;
        for (const auto& set : fbsm->m_FbsmFaces) {
            if (!set) continue;
            Shape s = faces(set->m_CfsFaces, set.get());
            out.closed.insert(out.closed.end(), s.closed.begin(), s.closed.end());
            out.open.insert(out.open.end(), s.open.begin(), s.open.end());
        }
        return out;
    }
    if (const auto sbsm = dynamic_pointer_cast<IfcShellBasedSurfaceModel>(g)) {
        Shape out;
        for (const auto& shell : sbsm->m_SbsmBoundary) {
            const auto set = dynamic_pointer_cast<IfcConnectedFaceSet>(shell);
            if (!set) continue;
            Shape s = faces(set->m_CfsFaces, set.get());
            out.closed.insert(out.closed.end(), s.closed.begin(), s.closed.end());
            out.open.insert(out.open.end(), s.open.begin(), s.open.end());
        }
        return out;
    }
    auto data = std::make_shared<ItemShapeData>();
    converter_->convertIfcGeometricRepresentationItem(g, data);
    Shape out;
    out.take(*data);
    return out;
}

Shape Drawing::operand(const shared_ptr<IfcBooleanOperand>& op, int depth) {
    if (!op) return {};
    if (const auto g = dynamic_pointer_cast<IfcGeometricRepresentationItem>(op)) return geometry(g, depth);
    return {};
}

Shape Drawing::boolean(const shared_ptr<IfcBooleanResult>& b, int depth) {
    if (!b->m_Operator || !b->m_FirstOperand || !b->m_SecondOperand)
        throw Skip{"a Boolean result lacks an operand"};
    Shape first = operand(b->m_FirstOperand, depth);
    const auto op = b->m_Operator->m_enum;
    if (const auto h = dynamic_pointer_cast<IfcHalfSpaceSolid>(b->m_SecondOperand)) {
        if (op == IfcBooleanOperator::ENUM_DIFFERENCE) return half_space_difference(first, h);
        return first;  // a union with or an intersection by a half-space is no solid of a building
    }
    const Shape second = operand(b->m_SecondOperand, depth);
    const carve::csg::CSG::OP csg_op = op == IfcBooleanOperator::ENUM_UNION ? carve::csg::CSG::UNION
                                       : op == IfcBooleanOperator::ENUM_INTERSECTION
                                           ? carve::csg::CSG::INTERSECTION
                                           : carve::csg::CSG::A_MINUS_B;
    if (second.closed.empty()) return op == IfcBooleanOperator::ENUM_INTERSECTION ? Shape{} : first;
    Shape out;
    out.open = first.open;
    for (MeshPtr a : first.closed) {
        bool gone = false;
        for (const MeshPtr& s : second.closed) {
            MeshPtr r;
            const auto result = mesh::boolean(a, s, csg_op, r);
            if (result == mesh::BooleanResult::failed) {
                note(DrawNote::item_skipped, b.get(), "a Boolean operation failed; its first operand stands");
                continue;
            }
            if (result == mesh::BooleanResult::empty) {
                gone = true;
                break;
            }
            a = r;
        }
        if (!gone) out.closed.push_back(a);
    }
    if (op == IfcBooleanOperator::ENUM_UNION)
        out.closed.insert(out.closed.end(), second.closed.begin(), second.closed.end());
    return out;
}

// A - H for a half-space H: a plane cut for a plain (or boxed) half-space; for one bounded by a
// polygon, the part of the half-space inside the polygon's prism is subtracted.
Shape Drawing::half_space_difference(const Shape& first, const shared_ptr<IfcHalfSpaceSolid>& h) {
    const auto plane = dynamic_pointer_cast<IfcPlane>(h->m_BaseSurface);
    if (!plane || !h->m_AgreementFlag) throw Skip{"a half-space has no plane"};
    const Matrix pm = placement(plane->m_Position);
    Vec3 n = column(pm, 2);
    if (n.length() < 1e-12) throw Skip{"a half-space has no plane"};
    n.normalize();
    const Vec3 o = carve::geom::VECTOR(pm._41, pm._42, pm._43);
    // Agreement: the plane's normal points away from the half-space's material.
    const Vec3 keep = h->m_AgreementFlag->m_value ? n : -n;
    const double d = carve::geom::dot(keep, o);

    const auto bounded = dynamic_pointer_cast<IfcPolygonalBoundedHalfSpace>(h);
    Shape out;
    out.open = first.open;
    for (const MeshPtr& a : first.closed) {
        if (!bounded) {
            const auto cut = mesh::clip(*a, keep, d);
            if (!cut) {
                note(DrawNote::item_skipped, h.get(), "a clipping plane could not be applied");
                out.closed.push_back(a);
            } else if (*cut) {
                out.closed.push_back(*cut);
            }
            continue;
        }
        // The removed part: the prism of the boundary, long enough to pass the solid, clipped
        // to the material side of the plane.
        const Matrix bm = placement(bounded->m_Position);
        std::vector<Vec3> boundary;
        std::vector<Vec3> starts;
        converter_->getCurveConverter()->convertIfcCurve(bounded->m_PolygonalBoundary, boundary, starts);
        std::vector<carve::geom2d::P2> loop;
        for (const Vec3& p : boundary)
            if (loop.empty() || (loop.back() - carve::geom::VECTOR(p.x, p.y)).length() > 1e-9)
                loop.push_back(carve::geom::VECTOR(p.x, p.y));
        while (loop.size() > 1 && (loop.front() - loop.back()).length() <= 1e-9) loop.pop_back();
        if (loop.size() < 3) throw Skip{"a polygonal half-space has no boundary"};
        const auto box = a->getAABB();
        const Vec3 bo = carve::geom::VECTOR(bm._41, bm._42, bm._43);
        const double reach = (box.pos - bo).length() + box.extent.length() * 2 + 1.0;
        const MeshPtr prism = mesh::prism({loop}, bm, -reach, reach);
        if (!prism) throw Skip{"a polygonal half-space cannot be built"};
        const auto removed = mesh::clip(*prism, -keep, -d);
        if (!removed) throw Skip{"a polygonal half-space cannot be built"};
        if (!*removed) {
            out.closed.push_back(a);
            continue;
        }
        MeshPtr r;
        const auto result = mesh::boolean(a, *removed, carve::csg::CSG::A_MINUS_B, r);
        if (result == mesh::BooleanResult::failed) {
            note(DrawNote::item_skipped, h.get(), "a clipping by a bounded half-space failed");
            out.closed.push_back(a);
        } else if (result == mesh::BooleanResult::ok) {
            out.closed.push_back(r);
        }
    }
    return out;
}

// ---- Faces of B-reps and surface models

bool Drawing::edge_points(const shared_ptr<IfcOrientedEdge>& oriented, std::vector<Vec3>& points) {
    shared_ptr<IfcEdge> edge = oriented->m_EdgeElement;
    if (!edge) return false;
    bool forward = !oriented->m_Orientation || oriented->m_Orientation->m_value;
    const auto vertex = [this](const shared_ptr<IfcVertex>& v, Vec3& out) {
        const auto vp = dynamic_pointer_cast<IfcVertexPoint>(v);
        return vp && point(vp->m_VertexGeometry, out);
    };
    Vec3 a, b;
    if (!vertex(edge->m_EdgeStart, a) || !vertex(edge->m_EdgeEnd, b)) return false;
    std::vector<Vec3> run = {a};
    if (const auto curve = dynamic_pointer_cast<IfcEdgeCurve>(edge); curve && curve->m_EdgeGeometry) {
        // The part of the curve between the edge's vertices, in the edge's direction.
        std::vector<Vec3> pts, starts;
        converter_->getCurveConverter()->convertIfcCurve(curve->m_EdgeGeometry, pts, starts);
        const bool same = !curve->m_SameSense || curve->m_SameSense->m_value;
        if (!same) std::reverse(pts.begin(), pts.end());
        if (pts.size() > 2) {
            const auto nearest = [&pts](const Vec3& p) {
                std::size_t best = 0;
                for (std::size_t i = 1; i < pts.size(); ++i)
                    if ((pts[i] - p).length2() < (pts[best] - p).length2()) best = i;
                return best;
            };
            std::size_t i = nearest(a), j = nearest(b);
            const bool closed_curve = (pts.front() - pts.back()).length() < 1e-9;
            if (closed_curve && j <= i) j += pts.size() - 1;
            for (std::size_t k = i + 1; k < j; ++k)
                run.push_back(pts[k % (pts.size() - (closed_curve ? 1 : 0))]);
        }
    }
    run.push_back(b);
    if (!forward) std::reverse(run.begin(), run.end());
    for (std::size_t k = 0; k + 1 < run.size(); ++k)
        if (points.empty() || (points.back() - run[k]).length() > 1e-9) points.push_back(run[k]);
    return true;
}

bool Drawing::loop(const shared_ptr<IfcLoop>& l, std::vector<Vec3>& points) {
    points.clear();
    if (const auto poly = dynamic_pointer_cast<IfcPolyLoop>(l)) {
        converter_->getCurveConverter()->convertIfcLoop(poly, points);
    } else if (const auto edges = dynamic_pointer_cast<IfcEdgeLoop>(l)) {
        for (const auto& e : edges->m_EdgeList)
            if (!e || !edge_points(e, points)) return false;
    } else {
        return false;
    }
    while (points.size() > 1 && (points.front() - points.back()).length() <= 1e-9) points.pop_back();
    return points.size() >= 3;
}

double loop_area(const std::vector<Vec3>& loop) {
    Vec3 n = carve::geom::VECTOR(0, 0, 0);
    for (std::size_t i = 0; i < loop.size(); ++i)
        n += carve::geom::cross(loop[i], loop[(i + 1) % loop.size()]);
    return n.length() / 2;
}

bool planar(const std::vector<std::vector<Vec3>>& loops) {
    const Vec3 n = GeomUtils::computePolygonNormal(loops.front());
    if (n.length() < 0.5) return false;
    const double d = carve::geom::dot(n, loops.front().front());
    double size = 0;
    for (const auto& l : loops)
        for (const Vec3& p : l) size = std::max(size, (p - loops.front().front()).length());
    for (const auto& l : loops)
        for (const Vec3& p : l)
            if (std::fabs(carve::geom::dot(n, p) - d) > 1e-3 * size + 1e-6) return false;
    return true;
}

// The numbers of a B-spline surface in the kit's units; false when they make no surface.
bool Drawing::spline_patch(const IfcBSplineSurfaceWithKnots& s, mesh::SplinePatch& patch) const {
    if (!s.m_UDegree || !s.m_VDegree) return false;
    patch.degree_u = static_cast<int>(std::clamp<long long>(s.m_UDegree->m_value, 0, 64));
    patch.degree_v = static_cast<int>(std::clamp<long long>(s.m_VDegree->m_value, 0, 64));
    patch.points.clear();
    for (const auto& row : s.m_ControlPointsList) {
        std::vector<Vec3> r;
        for (const auto& c : row) {
            Vec3 p;
            if (!point(c, p)) return false;
            r.push_back(p);
        }
        patch.points.push_back(std::move(r));
    }
    const auto knots = [](const std::vector<shared_ptr<IfcParameterValue>>& values,
                          const std::vector<shared_ptr<IfcInteger>>& multiplicities,
                          std::vector<double>& out) {
        out.clear();
        if (values.size() != multiplicities.size()) return false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!values[i] || !multiplicities[i] || multiplicities[i]->m_value < 1 ||
                multiplicities[i]->m_value > 64)
                return false;
            out.insert(out.end(), static_cast<std::size_t>(multiplicities[i]->m_value), values[i]->m_value);
        }
        return true;
    };
    if (!knots(s.m_UKnots, s.m_UMultiplicities, patch.knots_u) ||
        !knots(s.m_VKnots, s.m_VMultiplicities, patch.knots_v))
        return false;
    patch.weights.clear();
    if (const auto* rational = dynamic_cast<const IfcRationalBSplineSurfaceWithKnots*>(&s))
        for (const auto& row : rational->m_WeightsData) {
            std::vector<double> r;
            for (const auto& w : row) r.push_back(w ? w->m_value : 0.0);
            patch.weights.push_back(std::move(r));
        }
    return mesh::valid(patch);
}

Shape Drawing::faces(const std::vector<shared_ptr<IfcFace>>& list, const BuildingEntity* owner) {
    PolyInputCache3D cache;
    std::size_t curved = 0, trimmed = 0, broken = 0;
    for (const auto& face : list) {
        if (!face) continue;
        std::vector<std::vector<Vec3>> loops;
        int outer = -1;
        for (const auto& bound : face->m_Bounds) {
            if (!bound) continue;
            std::vector<Vec3> pts;
            if (!loop(bound->m_Bound, pts)) continue;
            if (bound->m_Orientation && !bound->m_Orientation->m_value) std::reverse(pts.begin(), pts.end());
            if (dynamic_pointer_cast<IfcFaceOuterBound>(bound) && outer < 0)
                outer = static_cast<int>(loops.size());
            loops.push_back(std::move(pts));
        }
        if (loops.empty()) {
            if (!face->m_Bounds.empty()) ++broken;
            continue;
        }
        // The outer boundary first: the one marked so, else the largest.
        if (outer < 0) {
            outer = 0;
            for (std::size_t i = 1; i < loops.size(); ++i)
                if (loop_area(loops[i]) > loop_area(loops[outer])) outer = static_cast<int>(i);
        }
        std::swap(loops[0], loops[static_cast<std::size_t>(outer)]);
        if (const auto surface_face = dynamic_pointer_cast<IfcFaceSurface>(face);
            surface_face && !dynamic_pointer_cast<IfcPlane>(surface_face->m_FaceSurface)) {
            mesh::SplinePatch patch;
            if (const auto spline =
                    dynamic_pointer_cast<IfcBSplineSurfaceWithKnots>(surface_face->m_FaceSurface);
                spline && spline_patch(*spline, patch)) {
                // A B-spline face bounded by its whole patch is drawn from the surface; one whose
                // control points lie in a plane is flat and drawn from its boundary like a plane.
                if (!mesh::flat(patch)) {
                    std::vector<mesh::Triangle> tris;
                    if (loops.size() != 1 || !mesh::tessellate(patch, loops.front(), tris)) {
                        ++trimmed;
                        continue;
                    }
                    for (const mesh::Triangle& t : tris)
                        converter_->getSweeper()->createTriangulated3DFace({{t[0], t[1], t[2]}}, face.get(),
                                                                           cache);
                    continue;
                }
            } else if (!planar(loops)) {
                ++curved;  // a face on a curved surface: its boundary alone does not say where it lies
                continue;
            }
        }
        converter_->getSweeper()->createTriangulated3DFace(loops, face.get(), cache);
    }
    if (curved > 0)
        note(DrawNote::item_skipped, owner,
             std::to_string(curved) + " face(s) on curved surfaces (cylinder, cone, ...) are left out");
    if (trimmed > 0)
        note(DrawNote::item_skipped, owner,
             std::to_string(trimmed) +
                 " face(s) on B-spline surfaces trimmed by curves across them are left out");
    if (broken > 0)
        note(DrawNote::item_skipped, owner, std::to_string(broken) + " face(s) without a usable boundary");
    Shape out;
    if (!cache.m_poly_data || cache.m_poly_data->getVertexCount() < 3 ||
        cache.m_poly_data->getFaceCount() == 0)
        return out;
    try {
        out.add(MeshPtr(cache.m_poly_data->createMesh(carve::input::opts())));
    } catch (...) {
        throw Skip{"its faces do not make a mesh"};
    }
    return out;
}

// ---- Sweeps along a curve on a surface

Shape Drawing::surface_sweep(const shared_ptr<IfcSurfaceCurveSweptAreaSolid>& s) {
    auto area = s->m_SweptArea;
    const auto plane = dynamic_pointer_cast<IfcPlane>(s->m_ReferenceSurface);
    if (!area || !s->m_Directrix) throw Skip{"a swept solid lacks its profile or its path"};
    if (!plane) {
        // Only planes are handled here; IFC++ sweeps along other surfaces as well as it can.
        auto data = std::make_shared<ItemShapeData>();
        converter_->getSolidConverter()->convertIfcSolidModel(s, data);
        Shape out;
        out.take(*data);
        return out;
    }
    const auto profile = converter_->getProfileCache()->getProfileConverter(area);
    if (!profile || profile->getCoordinates().empty()) throw Skip{"a swept solid has no profile"};
    std::vector<std::vector<carve::geom2d::P2>> loops;
    for (const auto& path : profile->getCoordinates()) {
        std::vector<carve::geom2d::P2> l(path.begin(), path.end());
        while (l.size() > 1 && (l.front() - l.back()).length() <= 1e-9) l.pop_back();
        if (l.size() >= 3) loops.push_back(std::move(l));
    }
    std::vector<Vec3> raw, starts, path;
    converter_->getCurveConverter()->convertIfcCurve(s->m_Directrix, raw, starts);
    for (const Vec3& p : raw)
        if (path.empty() || (path.back() - p).length() > 1e-9) path.push_back(p);
    if (loops.empty() || path.size() < 2) throw Skip{"a swept solid has no profile or no path"};
    // The profile's normal follows the path's tangent and its x axis the surface normal; at each
    // corner the section lies in the plane halfway between the two segments.
    Vec3 normal = column(placement(plane->m_Position), 2);
    if (normal.length() < 1e-12) throw Skip{"a swept solid's surface has no normal"};
    normal.normalize();
    std::vector<Vec3> tangent;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) tangent.push_back((path[i + 1] - path[i]).normalized());
    std::vector<Matrix> sections;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const Vec3 t = tangent[std::min(i, tangent.size() - 1)];
        Vec3 x = normal - t * carve::geom::dot(normal, t);
        if (x.length() < 1e-9) throw Skip{"a swept solid's path leaves its surface"};
        x.normalize();
        const Vec3 y = carve::geom::cross(t, x);
        Matrix section = frame_matrix(x, y, t, path[i]);
        if (i > 0 && i + 1 < path.size()) {
            // Project the section of the incoming segment along it onto the mitre plane.
            const Vec3 in = tangent[i - 1];
            Vec3 xin = normal - in * carve::geom::dot(normal, in);
            xin.normalize();
            const Vec3 yin = carve::geom::cross(in, xin);
            const Vec3 mitre = (in + t).normalized();
            const double along = carve::geom::dot(in, mitre);
            if (along < 1e-6) throw Skip{"a swept solid's path turns back on itself"};
            const Vec3 xs = xin - in * (carve::geom::dot(xin, mitre) / along);
            const Vec3 ys = yin - in * (carve::geom::dot(yin, mitre) / along);
            section = frame_matrix(xs, ys, in, path[i]);
        }
        sections.push_back(section);
    }
    MeshPtr solid = mesh::sweep(loops, sections);
    if (!solid) throw Skip{"a swept solid cannot be built"};
    const Matrix position = placement(s->m_Position);
    Shape out;
    out.add(GeomUtils::isMatrixIdentity(position) ? solid : mesh::transformed(*solid, position));
    return out;
}

// ---- Products

bool overlap(const carve::geom::aabb<3>& a, const carve::geom::aabb<3>& b) {
    for (int k = 0; k < 3; ++k)
        if (std::fabs(a.pos[k] - b.pos[k]) > a.extent[k] + b.extent[k] + 1e-9) return false;
    return true;
}

bool has_body(const IfcProduct& p) {
    static const char* const solid_types[] = {
        "SweptSolid", "AdvancedSweptSolid", "Brep",         "AdvancedBrep", "CSG",
        "Clipping",   "SurfaceModel",       "Tessellation", "SolidModel"};
    if (!p.m_Representation) return false;
    for (const auto& r : p.m_Representation->m_Representations) {
        if (!r) continue;
        if (r->m_RepresentationIdentifier) {
            if (same_name(to_utf8(r->m_RepresentationIdentifier->m_value), "Body")) return true;
            continue;
        }
        const std::string type = label(r->m_RepresentationType);
        if (std::any_of(std::begin(solid_types), std::end(solid_types),
                        [&](const char* t) { return same_name(type, t); }))
            return true;
    }
    return false;
}

// "Glass", "Glas", "Verglasung", "glazing".
bool glass_name(const std::string& name) {
    std::string l = name;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l.find("glas") != std::string::npos || l.find("glaz") != std::string::npos;
}

// A pane: thin in one direction, wide in the others (frame profiles are long in one direction only).
bool plate_like(const Shape& shape) {
    bool any = false;
    Vec3 lo, hi;
    for (const auto* list : {&shape.closed, &shape.open})
        for (const MeshPtr& m : *list)
            for (const auto& v : m->vertex_storage) {
                for (int k = 0; k < 3; ++k) {
                    lo[k] = any ? std::min(lo[k], v.v[k]) : v.v[k];
                    hi[k] = any ? std::max(hi[k], v.v[k]) : v.v[k];
                }
                any = true;
            }
    if (!any) return false;
    double e[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    std::sort(std::begin(e), std::end(e));
    return e[0] <= 0.06 && e[1] >= 0.15 && e[1] >= 4 * e[0];
}

// Items without a style of their own take the style of the product's material. A window, door or
// plate made of glass and other materials (a material list: "Glass" beside "Aluminium") has its
// panes in glass and the rest in the first other material.
void Drawing::style_unstyled_items(const shared_ptr<IfcProduct>& p, std::vector<ItemDrawing>& items) const {
    if (std::all_of(items.begin(), items.end(), [](const ItemDrawing& d) { return d.style.present; })) return;
    const bool glazed_kind = dynamic_pointer_cast<IfcWindow>(p) || dynamic_pointer_cast<IfcDoor>(p) ||
                             dynamic_pointer_cast<IfcPlate>(p) || dynamic_pointer_cast<IfcCurtainWall>(p);
    const std::vector<shared_ptr<IfcMaterial>> materials = product_materials(*p);
    shared_ptr<IfcMaterial> glass;
    std::vector<shared_ptr<IfcMaterial>> others;
    for (const auto& m : materials) {
        if (glass_name(label(m->m_Name)))
            glass = glass ? glass : m;
        else
            others.push_back(m);
    }
    const bool mixed = glazed_kind && glass && !others.empty();
    std::optional<SurfaceStyle> whole, pane, rest;
    for (ItemDrawing& d : items) {
        if (d.style.present) continue;
        if (!mixed) {
            if (!whole) whole = material_style(materials);
            d.style = *whole;
        } else if (plate_like(d.shape)) {
            if (!pane) {
                pane = material_style({glass});
                pane->present = true;
                pane->material = label(glass->m_Name);
            }
            d.style = *pane;
        } else {
            if (!rest) rest = material_style(others);
            d.style = *rest;
        }
    }
}

void Drawing::product(const shared_ptr<IfcProduct>& p) {
    product_ = p.get();
    if (!soundness_.sound(p->m_ObjectPlacement)) {
        note(DrawNote::item_skipped, nullptr, "its placement is damaged");
        return;
    }
    std::unordered_set<const IfcObjectPlacement*> seen;
    for (shared_ptr<IfcObjectPlacement> at = p->m_ObjectPlacement; at && seen.insert(at.get()).second;) {
        if (dynamic_pointer_cast<IfcGridPlacement>(at)) {
            note(DrawNote::item_skipped, nullptr,
                 "it is placed on a grid (IfcGridPlacement), which the converter cannot follow");
            return;
        }
        const auto local = dynamic_pointer_cast<IfcLocalPlacement>(at);
        if (!local) break;
        at = local->m_PlacementRelTo;
    }
    std::vector<ItemDrawing> items;
    const auto& reps = p->m_Representation->m_Representations;
    // A product none of whose representations lies in the chosen contexts takes its body from a
    // three-dimensional "Body" representation of another context: exports that carry both a
    // "Design" and a "Model" context keep many bodies in the first.
    // An empty selection draws nothing.
    const bool any_selected =
        std::any_of(reps.begin(), reps.end(), [this](const auto& r) { return selected(r); });
    for (const auto& r : reps)
        if (any_selected ? selected(r) : !selection_.empty() && other_context_body(r))
            representation(r, Matrix::IDENT(), nullptr, 0, items);
    style_unstyled_items(p, items);
    if (items.empty()) {
        if (has_body(*p)) note(DrawNote::no_geometry, nullptr, "it drew nothing");
        return;
    }
    const Matrix m = object_placement(p->m_ObjectPlacement);
    cut_openings(p, m, items);
    emit(m, items);
}

void Drawing::cut_openings(const shared_ptr<IfcProduct>& p, const Matrix& product_matrix,
                           std::vector<ItemDrawing>& items) {
    const auto element = dynamic_pointer_cast<IfcElement>(p);
    if (!element) return;
    // The element's openings, and those of the elements it is part of when they have no body of
    // their own (a roof of slabs, a stair of flights): their parts carry the cut.
    std::vector<shared_ptr<IfcFeatureElementSubtraction>> openings;
    const auto collect = [&openings](const IfcElement& e) {
        for (const auto& weak : e.m_HasOpenings_inverse)
            if (const auto rel = weak.lock(); rel && rel->m_RelatedOpeningElement)
                openings.push_back(rel->m_RelatedOpeningElement);
    };
    collect(*element);
    const IfcObjectDefinition* part = element.get();
    for (int level = 0; level < 4 && part; ++level) {
        const IfcObjectDefinition* parent = nullptr;
        for (const auto& weak : part->m_Decomposes_inverse) {
            const auto rel = weak.lock();
            if (!rel) continue;
            const auto whole = dynamic_pointer_cast<IfcElement>(rel->m_RelatingObject);
            if (!whole || has_body(*whole)) continue;
            collect(*whole);
            parent = whole.get();
            break;
        }
        part = parent;
    }
    if (openings.empty()) return;
    Matrix to_product;
    if (!invert(product_matrix, to_product)) {
        for (const auto& o : openings)
            note(DrawNote::cut_failed, o.get(), "the element's placement cannot be inverted");
        return;
    }
    bool open_host_told = false;
    for (const auto& opening : openings) {
        if (!opening->m_Representation) continue;
        if (!soundness_.sound(opening->m_ObjectPlacement) || !soundness_.sound(opening->m_Representation)) {
            note(DrawNote::cut_failed, opening.get(), "the opening is damaged");
            continue;
        }
        const Matrix relative =
            relative_placement(opening->m_ObjectPlacement, p->m_ObjectPlacement, to_product);
        std::vector<ItemDrawing> body;
        const auto& reps = opening->m_Representation->m_Representations;
        const bool any_selected =
            std::any_of(reps.begin(), reps.end(), [this](const auto& r) { return selected(r); });
        for (const auto& r : reps)
            if (r && (any_selected ? selected(r) : body_representation(r)))
                representation(r, relative, nullptr, 0, body);
        std::vector<MeshPtr> cutters;
        bool open_cutter = false;
        for (const ItemDrawing& d : body) {
            cutters.insert(cutters.end(), d.shape.closed.begin(), d.shape.closed.end());
            open_cutter = open_cutter || !d.shape.open.empty();
        }
        if (cutters.empty()) {
            if (open_cutter || !body.empty())
                note(DrawNote::cut_failed, opening.get(), "the opening's body is not a closed solid");
            continue;
        }
        bool failed = false;
        for (ItemDrawing& d : items) {
            std::vector<MeshPtr> kept;
            for (MeshPtr a : d.shape.closed) {
                bool gone = false;
                for (const MeshPtr& b : cutters) {
                    if (!overlap(a->getAABB(), b->getAABB())) continue;
                    MeshPtr r;
                    auto result = mesh::boolean(a, b, carve::csg::CSG::A_MINUS_B, r);
                    if (result == mesh::BooleanResult::failed) {
                        // Faces of the opening that lie in the host's faces are the usual trouble:
                        // half a millimetre more on every side moves them off.
                        const auto box = b->getAABB();
                        Vec3 s;
                        for (int k = 0; k < 3; ++k) s[k] = 1 + 5e-4 / std::max(box.extent[k], 1e-6);
                        const Matrix grow =
                            Matrix::TRANS(box.pos) * Matrix::SCALE(s) * Matrix::TRANS(-box.pos);
                        result = mesh::boolean(a, mesh::transformed(*b, grow), carve::csg::CSG::A_MINUS_B, r);
                    }
                    if (result == mesh::BooleanResult::failed) {
                        failed = true;
                    } else if (result == mesh::BooleanResult::empty) {
                        gone = true;
                        break;
                    } else {
                        a = r;
                    }
                }
                if (!gone) kept.push_back(a);
            }
            d.shape.closed = std::move(kept);
            if (!open_host_told)
                for (const MeshPtr& o : d.shape.open)
                    for (const MeshPtr& b : cutters)
                        if (!open_host_told && overlap(o->getAABB(), b->getAABB())) {
                            note(DrawNote::cut_failed, opening.get(),
                                 "the element's body is not a closed solid");
                            open_host_told = true;
                        }
        }
        if (failed)
            note(DrawNote::cut_failed, opening.get(), "the cut failed; the element is drawn whole there");
    }
}

void Drawing::emit(const Matrix& m, std::vector<ItemDrawing>& items) {
    const bool mirrored = mesh::determinant(m) < 0;
    const ObjectId product = id(product_);
    sink_.beginDrawable(product);
    std::size_t drawn = 0;
    std::vector<mesh::Triangle> tris;
    ObjectId open_representation;
    for (ItemDrawing& d : items) {
        if (d.representation != open_representation) {
            if (!open_representation.isNull()) sink_.endDrawable(open_representation);
            open_representation = d.representation;
            sink_.beginDrawable(open_representation);
        }
        sink_.itemStyle(d.style);
        for (const MeshPtr& s : d.shape.closed) mesh::orient_outward(*s);
        tris.clear();
        std::vector<MeshPtr> all = d.shape.closed;
        all.insert(all.end(), d.shape.open.begin(), d.shape.open.end());
        mesh::surface_triangles(all, tris);
        for (const mesh::Triangle& t : tris) {
            Point3d p[3];
            for (int k = 0; k < 3; ++k) {
                const Vec3 w = m * t[mirrored ? 2 - k : k];
                p[k] = {w.x, w.y, w.z};
            }
            const Vec3 n = carve::geom::cross(t[1] - t[0], t[2] - t[0]);
            if (!(n.length2() > 1e-24)) continue;  // no area: nothing to see, no direction
            sink_.polygon(3, p, nullptr);
            ++drawn;
        }
    }
    if (!open_representation.isNull()) sink_.endDrawable(open_representation);
    sink_.endDrawable(product);
    if (drawn == 0 && has_body(*product_)) note(DrawNote::no_geometry, nullptr, "it drew nothing");
}

}  // namespace

std::string describe(int code) {
    switch (code) {
        case eOk:
            return "No error";
        case eInvalidFileVersion:
            return "Invalid file version";
        case eCantOpenFile:
            return "Can't open file";
        case eFileInternalError:
            return "File internal error";
        case eNotThatKindOfClass:
            return "Not that kind of class";
        case eNullPtr:
            return "Null Ptr";
        case eFileTooLarge:
            return "File too large";
        case eContextSelectionFailed:
            return "Setting IfcGeometricRepresentationContext failed";
        default:
            return "Unknown error";
    }
}

Error::Error(int code) : code_(code), description_(describe(code)) {}
Error::Error(int code, std::string description, std::string detail)
    : code_(code), description_(std::move(description)), detail_(std::move(detail)) {}

void registerStaticModules(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (std::find(runtime().registered.begin(), runtime().registered.end(), n) ==
            runtime().registered.end())
            runtime().registered.push_back(n);
}

bool initModule(const std::string& name) {
    Runtime& r = runtime();
    // The kit's own database and graphics modules are always there; other modules only when
    // the program registered them (there is no bitmap device module on this machine).
    const bool own = name == "TD_DbRoot.so" || name == "TD_Gs.so";
    if (!own && std::find(r.registered.begin(), r.registered.end(), name) == r.registered.end()) return false;
    if (std::find(r.initialised.begin(), r.initialised.end(), name) == r.initialised.end())
        r.initialised.push_back(name);
    return true;
}

void uninitModule(const std::string& name) {
    auto& list = runtime().initialised;
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
}

void initialize(HostServices& services) {
    runtime().services = &services;
}

void uninitialize() {
    runtime().services = nullptr;
    runtime().initialised.clear();
}

bool isInitialized() {
    return runtime().services != nullptr;
}

void setAssertHandler(AssertHandler handler) {
    runtime().assert_handler = handler;
}

const std::uint32_t* whiteBackgroundPalette() {
    static const std::vector<std::uint32_t> palette = [] {
        std::vector<std::uint32_t> p(256);
        for (std::uint32_t i = 0; i < 256; ++i) p[i] = i == 7 ? 0x000000u : (i * 0x010101u);
        return p;
    }();
    return palette.data();
}

struct File::Impl {
    std::string content;
    std::string schema;
    shared_ptr<BuildingModel> model;
    std::unordered_set<int> selection;
    StepIndex index;
    std::vector<std::string> problems;

    shared_ptr<BuildingEntity> entity(const File* self, const ObjectId& id) const {
        if (!model || id.file != self || id.handle <= 0 || id.handle > std::numeric_limits<int>::max())
            return nullptr;
        const auto& map = model->getMapIfcEntities();
        const auto it = map.find(static_cast<int>(id.handle));
        return it == map.end() ? nullptr : it->second;
    }
};

File::File() : impl_(std::make_unique<Impl>()) {}
File::~File() {
    // The model's instances refer to each other; IFC++ breaks the inverse links when it clears a
    // model, which its destructor alone does not do.
    if (impl_->model) impl_->model->clearIfcModel();
}

int File::readFile(const std::string& path) {
    if (!isInitialized()) throw Error(eNullPtr);
    impl_->content.clear();
    impl_->schema.clear();
    impl_->model.reset();
    impl_->index = {};
    impl_->problems.clear();
    const std::string resolved = runtime().services->findFile(path);
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return eCantOpenFile;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return eCantOpenFile;
    }
    if (st.st_size > max_file_size) {
        ::close(fd);
        throw Error(eFileTooLarge);
    }
    std::string content;
    content.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != content.size()) return eCantOpenFile;

    const std::string problem = step_text_problem(content);
    if (!problem.empty()) throw Error(eFileInternalError, describe(eFileInternalError), problem);
    if (const int open = blank_comments(content))
        throw Error(eFileInternalError, describe(eFileInternalError),
                    "line " + std::to_string(open) + ": a comment opens here and is never closed");
    const std::string named = header_schema(content);
    const std::string schema = supported_schema(named);
    if (schema.empty())
        throw Error(eInvalidFileVersion, describe(eInvalidFileVersion),
                    named.empty() ? std::string("the file names no schema") : named);
    impl_->content = std::move(content);
    impl_->schema = schema;
    return eOk;
}

int File::composeEntities() {
    if (impl_->content.empty()) return eNullPtr;
    index_step(impl_->content, impl_->index);
    blank_strays(impl_->content, impl_->index, impl_->problems);
    blank_rings(impl_->content, impl_->index, impl_->problems);
    auto model = std::make_shared<BuildingModel>();
    {
        FractionMeter meter(L"Loading IFC file");
        ReaderListener listener{&meter, &impl_->index, &impl_->problems, 0};
        ReaderSTEP reader;
        reader.setMessageCallBack(&listener, &on_reader_message);
        model->setMessageCallBack(&meter, &swallow_message);
        try {
            reader.loadModelFromString(impl_->content, model);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const OutOfMemoryException&) {
            throw std::bad_alloc();
        } catch (...) {
            impl_->content.clear();
            model->clearIfcModel();
            return eFileInternalError;
        }
        meter.to(1.0);
        model->unsetMessageCallBack();
        if (listener.more > 0) impl_->problems.push_back("and " + std::to_string(listener.more) + " more");
    }
    impl_->content.clear();
    impl_->content.shrink_to_fit();
    if (model->getMapIfcEntities().empty()) {
        model->clearIfcModel();
        impl_->problems.insert(impl_->problems.begin(), "the file holds no instances");
        return eFileInternalError;
    }
    impl_->model = std::move(model);
    return eOk;
}

const std::vector<std::string>& File::readProblems() const {
    return impl_->problems;
}

std::string File::schema() const {
    return impl_->schema;
}

std::optional<std::vector<ObjectId>> File::extent(std::string_view typeName) const {
    if (!impl_->model) return std::nullopt;
    std::vector<ObjectId> out;
    for (const auto& [handle, e] : impl_->model->getMapIfcEntities())
        if (e && std::string_view(e->className()) == typeName) out.push_back(id(handle));
    return out;
}

bool File::exists(const ObjectId& id) const {
    return impl_->entity(this, id) != nullptr;
}

std::string File::typeName(const ObjectId& id) const {
    const auto e = impl_->entity(this, id);
    return e ? std::string(e->className()) : std::string();
}

namespace {

// An attribute's value by name, ignoring case; null when the instance or the attribute is missing.
shared_ptr<BuildingObject> attribute_value(const shared_ptr<BuildingEntity>& e, std::string_view attribute) {
    if (!e) return nullptr;
    std::vector<std::pair<std::string, shared_ptr<BuildingObject>>> attributes;
    e->getAttributes(attributes);
    for (const auto& [name, value] : attributes)
        if (same_name(name, attribute)) return value;
    return nullptr;
}

}  // namespace

bool File::text(const ObjectId& id, std::string_view attribute, std::string& out) const {
    return text_value(attribute_value(impl_->entity(this, id), attribute), out);
}

bool File::enumeration(const ObjectId& id, std::string_view attribute, std::string& out) const {
    const auto value = attribute_value(impl_->entity(this, id), attribute);
    if (!value || dynamic_pointer_cast<BuildingEntity>(value) ||
        dynamic_pointer_cast<AttributeObjectVector>(value))
        return false;
    std::stringstream step;
    value->getStepParameter(step, false);
    std::string text = step.str();
    if (text.size() < 3 || text.front() != '.' || text.back() != '.') return false;
    out = text.substr(1, text.size() - 2);
    return true;
}

bool File::integer(const ObjectId& id, std::string_view attribute, long long& out) const {
    return integer_value(attribute_value(impl_->entity(this, id), attribute), out);
}

bool File::idList(const ObjectId& id, std::string_view attribute, std::vector<ObjectId>& out) const {
    const auto e = impl_->entity(this, id);
    if (!e) return false;
    std::vector<std::pair<std::string, shared_ptr<BuildingObject>>> attributes;
    e->getAttributes(attributes);
    e->getAttributesInverse(attributes);
    for (const auto& [name, value] : attributes) {
        if (!attribute_matches(name, attribute)) continue;
        const auto list = dynamic_pointer_cast<AttributeObjectVector>(value);
        if (!list) return false;
        out.clear();
        for (const auto& item : list->m_vec)
            if (const auto entity = dynamic_pointer_cast<BuildingEntity>(item))
                out.push_back(this->id(entity->m_entity_id));
        return true;
    }
    return false;
}

bool File::isKindOf(const ObjectId& id, std::string_view type) const {
    const auto e = impl_->entity(this, id);
    if (!e) return false;
    if (type == "IfcWindow") return dynamic_pointer_cast<IfcWindow>(e) != nullptr;
    if (type == "IfcDoor") return dynamic_pointer_cast<IfcDoor>(e) != nullptr;
    if (type == "IfcPlate") return dynamic_pointer_cast<IfcPlate>(e) != nullptr;
    if (type == "IfcCurtainWall") return dynamic_pointer_cast<IfcCurtainWall>(e) != nullptr;
    if (type == "IfcElement") return dynamic_pointer_cast<IfcElement>(e) != nullptr;
    if (type == "IfcProduct") return dynamic_pointer_cast<IfcProduct>(e) != nullptr;
    return e->className() == type;
}

std::vector<std::string> File::materialNames(const ObjectId& product) const {
    std::vector<std::string> names;
    const auto object = dynamic_pointer_cast<IfcObject>(impl_->entity(this, product));
    if (!object) return names;
    for (const auto& m : product_materials(*object)) names.push_back(label(m->m_Name));
    return names;
}

int File::line(const ObjectId& id) const {
    if (id.file != this || id.handle <= 0 || id.handle > std::numeric_limits<int>::max()) return 0;
    const auto it = impl_->index.line.find(static_cast<int>(id.handle));
    return it == impl_->index.line.end() ? 0 : it->second;
}

int File::setContextSelection(const std::vector<ObjectId>& contexts) {
    std::unordered_set<int> selection;
    for (const ObjectId& c : contexts) {
        if (!dynamic_pointer_cast<IfcGeometricRepresentationContext>(impl_->entity(this, c))) return 1;
        selection.insert(static_cast<int>(c.handle));
    }
    impl_->selection = std::move(selection);
    return 0;
}

void File::vectorize(DrawSink& sink) const {
    sink.beginUpdate();
    if (!impl_->model) return;
    std::vector<shared_ptr<IfcProduct>> products;
    for (const auto& [handle, e] : impl_->model->getMapIfcEntities())
        if (auto p = dynamic_pointer_cast<IfcProduct>(e);
            p && p->m_Representation && !excluded_from_drawing(p))
            products.push_back(std::move(p));

    Drawing drawing(*this, *impl_->model, impl_->selection, impl_->index, sink);
    ProgressMeter* meter = runtime().services ? runtime().services->progressMeter() : nullptr;
    if (meter) {
        meter->start(L"Vectorizing");
        meter->setLimit(static_cast<int>(products.size()));
    }
    for (const auto& product : products) {
        if (meter) meter->step();
        try {
            drawing.product(product);
        } catch (const OutOfMemoryException&) {
            throw std::bad_alloc();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            sink.note(
                DrawNote{DrawNote::item_skipped, id(product->m_entity_id), {}, "it cannot be converted"});
        }
    }
    if (meter) meter->stop();
}

// ---- Writing -------------------------------------------------------------------------------

struct ModelWriter::Impl {
    shared_ptr<BuildingModel> model = std::make_shared<BuildingModel>();
    shared_ptr<IfcGeometricRepresentationSubContext> body;
    shared_ptr<IfcDirection> up;
    int next_id = 1;
    int guid_counter = 0;

    template <class T>
    shared_ptr<T> make() {
        auto e = std::make_shared<T>(next_id++);
        model->insertEntity(e);
        return e;
    }
    shared_ptr<IfcCartesianPoint> point(std::initializer_list<double> xs) {
        auto p = make<IfcCartesianPoint>();
        for (double x : xs) p->m_Coordinates.push_back(std::make_shared<IfcLengthMeasure>(x));
        return p;
    }
    shared_ptr<IfcAxis2Placement3D> placement(double x, double y, double z) {
        auto a = make<IfcAxis2Placement3D>();
        a->m_Location = point({x, y, z});
        return a;
    }
    // Deterministic 22-character ids of the IFC alphabet, so that written files repeat.
    std::wstring guid() {
        static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
        std::wstring g(22, L'0');
        std::uint64_t n = 0x5A17ull * 1000003ull + static_cast<std::uint64_t>(++guid_counter) * 2654435761ull;
        g[0] = L'2';
        for (int i = 21; i > 0; --i, n /= 64) g[i] = static_cast<wchar_t>(alphabet[n % 64]);
        return g;
    }
};

ModelWriter::ModelWriter(bool metres) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    auto project = m.make<IfcProject>();
    project->m_GlobalId = std::make_shared<IfcGloballyUniqueId>(m.guid());
    project->m_Name = std::make_shared<IfcLabel>(L"Project");
    auto units = m.make<IfcUnitAssignment>();
    auto length = m.make<IfcSIUnit>();
    length->m_UnitType = std::make_shared<IfcUnitEnum>(IfcUnitEnum::ENUM_LENGTHUNIT);
    if (!metres) length->m_Prefix = std::make_shared<IfcSIPrefix>(IfcSIPrefix::ENUM_MILLI);
    length->m_Name = std::make_shared<IfcSIUnitName>(IfcSIUnitName::ENUM_METRE);
    units->m_Units.push_back(length);
    project->m_UnitsInContext = units;
    auto context = m.make<IfcGeometricRepresentationContext>();
    context->m_ContextType = std::make_shared<IfcLabel>(L"Model");
    context->m_CoordinateSpaceDimension = std::make_shared<IfcDimensionCount>(3);
    context->m_Precision = std::make_shared<IfcReal>(1e-5);
    context->m_WorldCoordinateSystem = m.placement(0, 0, 0);
    project->m_RepresentationContexts.push_back(context);
    m.body = m.make<IfcGeometricRepresentationSubContext>();
    m.body->m_ContextIdentifier = std::make_shared<IfcLabel>(L"Body");
    m.body->m_ContextType = std::make_shared<IfcLabel>(L"Model");
    m.body->m_ParentContext = context;
    m.body->m_TargetView =
        std::make_shared<IfcGeometricProjectionEnum>(IfcGeometricProjectionEnum::ENUM_MODEL_VIEW);
    m.up = m.make<IfcDirection>();
    for (double r : {0.0, 0.0, 1.0}) m.up->m_DirectionRatios.push_back(std::make_shared<IfcReal>(r));
    m.model->setIfcProject(project);
}

ModelWriter::~ModelWriter() = default;

std::string ModelWriter::addWall(const Wall& wall) {
    Impl& m = *impl_;
    auto profile = m.make<IfcRectangleProfileDef>();
    profile->m_ProfileType = std::make_shared<IfcProfileTypeEnum>(IfcProfileTypeEnum::ENUM_AREA);
    profile->m_XDim = std::make_shared<IfcPositiveLengthMeasure>(wall.length);
    profile->m_YDim = std::make_shared<IfcPositiveLengthMeasure>(wall.thickness);
    auto solid = m.make<IfcExtrudedAreaSolid>();
    solid->m_SweptArea = profile;
    solid->m_Position = m.placement(0, 0, 0);
    solid->m_ExtrudedDirection = m.up;
    solid->m_Depth = std::make_shared<IfcPositiveLengthMeasure>(wall.height);
    auto body = m.make<IfcShapeRepresentation>();
    body->m_ContextOfItems = m.body;
    body->m_RepresentationIdentifier = std::make_shared<IfcLabel>(L"Body");
    body->m_RepresentationType = std::make_shared<IfcLabel>(L"SweptSolid");
    body->m_Items.push_back(solid);
    auto shape = m.make<IfcProductDefinitionShape>();
    shape->m_Representations.push_back(body);
    auto local = m.make<IfcLocalPlacement>();
    local->m_RelativePlacement = m.placement(wall.x, wall.y, 0);
    auto w = m.make<IfcWall>();
    const std::wstring guid = m.guid();
    w->m_GlobalId = std::make_shared<IfcGloballyUniqueId>(guid);
    if (!wall.name.empty()) {
        std::wstring name;
        for (unsigned char c : wall.name) name += static_cast<wchar_t>(c);
        w->m_Name = std::make_shared<IfcLabel>(name);
    }
    w->m_ObjectPlacement = local;
    w->m_Representation = shape;
    w->m_PredefinedType = std::make_shared<IfcWallTypeEnum>(IfcWallTypeEnum::ENUM_STANDARD);
    return to_utf8(guid);
}

std::string ModelWriter::text() const {
    impl_->model->initFileHeader(from_ascii("model.ifc"));
    std::stringstream out;
    WriterSTEP writer;
    writer.writeModelToStream(out, impl_->model);
    return out.str();
}

}  // namespace ifc_sdk
