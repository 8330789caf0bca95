#pragma once
// Our IFC kit: reads IFC2X3 and IFC4 STEP files, answers attribute queries by name and draws
// the products of chosen representation contexts into a sink, face by face as triangles, with
// the surface style of each item and notes on what could not be drawn as the file says. The
// reading and most of the geometry are IFC++'s (with Carve); clipping by half-spaces, the cuts
// of openings, sweeps along surface curves and B-rep faces are the kit's own. This header stays
// free of IFC++'s types so that only the kit's own sources pay for its headers.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ifc_sdk {

// Result and error codes of the kit.
enum ResultCode : int {
    eOk = 0,
    eInvalidFileVersion = 42,
    eCantOpenFile = 48,
    eFileInternalError = 55,
    eNotThatKindOfClass = 68,
    eNullPtr = 417,
    eFileTooLarge = 1001,
    eContextSelectionFailed = 1002,
};

// The kit's own description of a code ("Can't open file", "Null Ptr", ...).
std::string describe(int code);

// The kit's wide text as UTF-8 (a code point it cannot hold becomes U+FFFD).
std::string to_utf8(const std::wstring& text);

// An error raised by the kit: a code, a description and what the kit found (the schema a file
// names, the line where it is damaged), which may be empty.
class Error : public std::exception {
public:
    explicit Error(int code);
    Error(int code, std::string description, std::string detail = {});
    int code() const { return code_; }
    const std::string& description() const { return description_; }
    const std::string& detail() const { return detail_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    int code_;
    std::string description_;
    std::string detail_;
};

class File;

// One instance of a file: the file and the instance's STEP number. Ids are compared by identity.
struct ObjectId {
    const File* file = nullptr;
    std::int64_t handle = 0;

    bool isNull() const { return file == nullptr || handle <= 0; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

struct ObjectIdHash {
    std::size_t operator()(const ObjectId& id) const {
        return std::hash<const void*>()(id.file) ^
               (std::hash<std::int64_t>()(id.handle) * 0x9E3779B97F4A7C15ull);
    }
};

// Progress of long operations, reported by the kit to its host.
class ProgressMeter {
public:
    virtual ~ProgressMeter() = default;
    virtual void start(const std::wstring& displayString) = 0;
    virtual void stop() = 0;
    virtual void setLimit(int max) = 0;
    virtual void step() = 0;
};

// What the kit asks of the program that runs it.
class HostServices {
public:
    virtual ~HostServices() = default;
    // The path the kit opens for a file name.
    virtual std::string findFile(const std::string& name) = 0;
    virtual ProgressMeter* progressMeter() = 0;
    virtual std::string product() = 0;
    virtual std::string company() = 0;
    virtual std::string version() = 0;
};

// Run-time of the kit: the modules linked into the program are registered first, then the
// run-time starts on the host's services; files are read only between initialize and
// uninitialize.
void registerStaticModules(const std::vector<std::string>& names);
bool initModule(const std::string& name);
void uninitModule(const std::string& name);
void initialize(HostServices& services);
void uninitialize();
bool isInitialized();
using AssertHandler = void (*)(const char* expression, const char* fileName, int line);
void setAssertHandler(AssertHandler handler);

struct Point3d {
    double x = 0, y = 0, z = 0;
};
struct Vector3d {
    double x = 0, y = 0, z = 0;
};

// The surface style of a representation item (its own, that of the mapped item around it, or
// that of the product's material).
struct SurfaceStyle {
    bool present = false;
    std::string name;  // the style's Name, UTF-8; may be empty
    bool has_colour = false;
    double colour[3] = {0.8, 0.8, 0.8};  // the surface colour, 0..1
    double transparency = -1;            // 0 opaque .. 1 clear; -1 when the style gives none
    // The diffuse reflectance the style states for lighting, 0..1, where it states one.
    bool has_reflectance = false;
    double reflectance[3] = {0, 0, 0};
    ObjectId id;  // the IfcSurfaceStyle (or the IfcIndexedColourMap of a face set without one)
    // The name of the material the item is taken to be made of, where the kit chose one of the
    // product's materials for it (a pane of a window whose material list names a glass, an item of
    // a product made of glass alone whose material's style gives only a tint).
    std::string material;
    // A pane of a window that names neither styles nor materials for it, told by its shape.
    bool pane = false;
};

// Something the kit could not draw as the file says.
struct DrawNote {
    enum Kind {
        cut_failed,    // an opening could not be cut: the product is drawn whole
        item_skipped,  // an item gave nothing (damaged, or of a kind the kit cannot convert)
        no_geometry,   // a product with a body drew nothing
    };
    Kind kind = item_skipped;
    ObjectId product;
    ObjectId about;  // the opening or the item; null when none
    std::string reason;
};

// Receives what the kit draws: every drawable (a product, and inside it each of its shape
// representations) between begin and end, and the polygons produced meanwhile. Before the
// polygons of each representation item comes its style. The normal is optional (null when the
// kit does not give one).
class DrawSink {
public:
    virtual ~DrawSink() = default;
    // Start of a drawing pass.
    virtual void beginUpdate() {}
    virtual void beginDrawable(const ObjectId& id) = 0;
    virtual void itemStyle(const SurfaceStyle&) {}
    // Whether the polygons that follow are of an open surface (a shell or a face set that encloses
    // nothing: a sheet seen from both sides) rather than of a solid; false at each item's start.
    virtual void openSurface(bool) {}
    // Whether the polygons that follow are faces an opening made in the element (the reveal of a
    // window or skylight, cut through the element's thickness) rather than faces of the element as
    // drawn; false at each item's start.
    virtual void cutSurface(bool) {}
    virtual void polygon(int count, const Point3d* points, const Vector3d* normal) = 0;
    virtual void endDrawable(const ObjectId& id) = 0;
    virtual void note(const DrawNote&) {}
};

// An IFC file. Coordinates handed to a sink are metres, in double precision, whatever the file's
// length unit; solids come with their faces pointing outwards.
class File {
public:
    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Reads the file (after the host's file look-up): 0, or eCantOpenFile when it cannot be
    // opened. Raises Error for an unsupported schema (eInvalidFileVersion, the schema named in
    // the detail), a file above 2 GiB (eFileTooLarge) and a file that is no complete STEP file
    // (eFileInternalError, the line in the detail).
    int readFile(const std::string& path);
    // Builds the entities of a read file: 0, eFileInternalError or eNullPtr.
    int composeEntities();
    // What the reader refused while it composed the entities: "line N: ...", at most a few.
    const std::vector<std::string>& readProblems() const;

    // The schema named in the file's header ("IFC2X3", "IFC4"), empty before a read.
    std::string schema() const;

    // All instances of exactly this type (no subtypes), in ascending STEP order; nothing
    // before the entities are composed.
    std::optional<std::vector<ObjectId>> extent(std::string_view typeName) const;
    bool exists(const ObjectId& id) const;
    // The schema's spelling of the instance's type ("IfcWallStandardCase"); empty for no instance.
    std::string typeName(const ObjectId& id) const;
    // Attribute by name, ignoring case, as UTF-8 text: false when the instance or the attribute
    // is missing, unset, or no text.
    bool text(const ObjectId& id, std::string_view attribute, std::string& out) const;
    // Attribute (or inverse attribute) by name as a list of instance ids.
    bool idList(const ObjectId& id, std::string_view attribute, std::vector<ObjectId>& out) const;
    // Attribute by name as one instance id: false when it is unset or no instance.
    bool reference(const ObjectId& id, std::string_view attribute, ObjectId& out) const;
    // Attribute by name as the name of an enumeration value ("CEILING" of .CEILING.).
    bool enumeration(const ObjectId& id, std::string_view attribute, std::string& out) const;
    // Attribute by name as an integer (IfcDimensionCount, IfcInteger, ...).
    bool integer(const ObjectId& id, std::string_view attribute, long long& out) const;
    // Whether the instance is of the type or one of its subtypes; known types: IfcWindow, IfcDoor,
    // IfcPlate, IfcCurtainWall, IfcElement, IfcProduct.
    bool isKindOf(const ObjectId& id, std::string_view typeName) const;
    // The names of the materials associated with a product or with its type, in file order.
    std::vector<std::string> materialNames(const ObjectId& product) const;
    // The line of the file where the instance is defined; 0 when unknown.
    int line(const ObjectId& id) const;

    // Restricts drawing to representations of these contexts: 0, or non-zero when an id is no
    // representation context of this file.
    int setContextSelection(const std::vector<ObjectId>& contexts);
    // Draws every product with a representation in the selected contexts, in ascending STEP
    // order, with its openings cut. Spaces, openings and virtual elements are not drawn, nor
    // representations that are no body (Box, Axis, FootPrint, Clearance, ...).
    void vectorize(DrawSink& sink) const;

    ObjectId id(std::int64_t handle) const { return ObjectId{this, handle}; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Display-only settings of a drawing: they change nothing of what reaches a sink and are kept
// so that callers can state them.
struct Display {
    void setBackground(std::uint32_t) {}
    void setLogicalPalette(const std::uint32_t*, int) {}
    void setOutputRect(int, int, int, int) {}
    void setRenderMode(int) {}
    void setCamera(const Point3d&, const Point3d&, const Vector3d&, double, double, bool) {}
    void zoomExtents(double) {}
    void setDeviation(double) {}
};
// The 256 colours of the kit's palette for a white background.
const std::uint32_t* whiteBackgroundPalette();

// Writes small IFC4 models with the kit's STEP writer: walls of a rectangular profile extruded
// upwards, in a file whose length unit is the millimetre or the metre.
class ModelWriter {
public:
    struct Wall {
        std::string name;     // empty: no Name
        double x = 0, y = 0;  // placement, in the file's unit
        double length = 4000, thickness = 200, height = 3000;
    };
    explicit ModelWriter(bool metres = false);
    ~ModelWriter();
    ModelWriter(const ModelWriter&) = delete;
    ModelWriter& operator=(const ModelWriter&) = delete;

    // Returns the wall's GlobalId.
    std::string addWall(const Wall& wall);
    // The STEP text of the model.
    std::string text() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether a material's or style's name names glass: "Glass", "Glas", "Verglasung", "glazing", and
// glass in French, Italian, Spanish, Portuguese and Polish ("Verre", "Vitrage", "Vetro", "Vetrata",
// "Vidrio", "Vidro", "Szkło"), in any case. The kit splits a window's panes out of its materials by
// it, and the converter tells glazing by it.
bool glass_named(const std::string& name);

}  // namespace ifc_sdk
