#pragma once
// The scene hierarchy: groups, objects, instances and cameras as items of one tree. Every item has
// an id, unique in its scene; an object and a camera share the id of their item, so a look-up by
// item id and one by object id find the same thing.

#include "vorn/matrix.h"
#include "vorn/types.h"
#include "vorn/vector.h"

struct vornColor_rgba;
class vornAnimation;

// Item kinds. Kinds 3 and 5 are only counted by the core; nothing is made of them.
enum : int32_t {
    VORN_ITEM_OBJECT = 0,
    VORN_ITEM_ANIMATION = 1,
    VORN_ITEM_INSTANCE = 2,
    VORN_ITEM_COUNTED_3 = 3,
    VORN_ITEM_GROUP = 4,
    VORN_ITEM_COUNTED_5 = 5,
    VORN_ITEM_CAMERA = 6,
    VORN_ITEM_ANIMATION_7 = 7,  // an animation entry of the second kind; treated as kind 1
    VORN_ITEM_BINARY_CHUNK = 10,
    VORN_ITEM_NODE = 11,
};

// VORN_GEOMETRY_PLUGIN: the object is a geometry plug-in's (made by its installer).
enum : int32_t {
    VORN_GEOMETRY_NONE = 0,
    VORN_GEOMETRY_TRIANGLES = 1,
    VORN_GEOMETRY_SPHERE = 2,
    VORN_GEOMETRY_PLUGIN = 3
};

// Object flags.
enum : uint32_t {
    VORN_OBJECT_TRIMESH = 0x8,
    VORN_OBJECT_INSTANCE = 0x10,  // placed from a source object (operation 24)
    VORN_OBJECT_CURVES = 0x20,    // curve geometry (hits carry the ray's curve members)
    VORN_OBJECT_NURBS = 0x40,     // geometry given as surfaces
    VORN_OBJECT_HIDDEN = 0x4000,
    VORN_OBJECT_DELETED = 0x8000,
    VORN_OBJECT_GENERATED = 0x40000,  // generated from another object (vorn_generated_get_original)
    VORN_OBJECT_BIT_20 = 0x100000,    // kept for callers; the core gives it no meaning
};

// Item entry bits (first member of an item).
enum : uint32_t {
    VORN_ENTRY_DEFINED = 0x1,  // an object defined by its own statements: a scene save writes it
};

// Item flag bits.
enum : uint32_t {
    VORN_ITEM_FLAG_BIT_1 = 0x2,
    VORN_ITEM_BEING_MODIFIED = 0x1,  // on the root only: the hierarchy is being changed
};

// Group flag bits the core keeps for its callers (the core itself gives them no meaning, except
// VORN_GROUP_ANIMATED, which it sets on a group that gets an animation).
enum : uint32_t {
    VORN_GROUP_ANIMATED = 0x10,  // the group's transform is animated
    VORN_GROUP_FLAG_800 = 0x800,
    VORN_GROUP_FLAG_2000 = 0x2000,
    VORN_GROUP_FLAG_4000 = 0x4000,
    VORN_GROUP_FLAG_10000 = 0x10000,  // a part: texture frames take its centre from this item
    VORN_GROUP_FLAG_20000 = 0x20000,  // a model: upward walks for texture frames stop below it
    VORN_GROUP_FLAG_40000 = 0x40000,
    VORN_GROUP_FLAG_80000 = 0x80000,
    VORN_GROUP_FLAG_800000 = 0x800000,
};

// Object information queries (operation 11).
enum : int {
    // answers vornColor_rgba: the per-vertex colours interpolated at the ray's hit; not answered
    // for an object without one colour per vertex
    VORN_OBJECT_QUERY_VERTEX_COLOR = 1,
    VORN_OBJECT_QUERY_MESH = 2,                 // fills a vornTrimesh (arrays shared with the object)
    VORN_OBJECT_QUERY_HAS_UV = 110,             // answers int32: 1 when the object has texture coordinates
    VORN_OBJECT_QUERY_ROUNDED_EDGES_SET = 114,  // takes two floats
    VORN_OBJECT_QUERY_ROUNDED_EDGES = 115,      // answers two 32-bit values (floats)
    VORN_OBJECT_QUERY_MESH_SET = 119,           // takes a vornTrimesh as the new geometry
    VORN_OBJECT_QUERY_UV_SCALE = 123,           // answers float: the UV scale (uv_scale, 1 unless set)
    VORN_OBJECT_QUERY_MATERIAL_COUNT = 124,     // answers int32: material slots
    VORN_OBJECT_QUERY_TRIANGLE_COUNT = 125,     // answers int64: triangles
};

// A triangle mesh as the core hands it out and takes it back. The constructor is the core's (all
// members zero). Copies share the arrays.
struct VORN_API vornTrimesh {
    vornTrimesh();

    float* vertices;      // 3 per vertex
    uint32_t* triangles;  // vertex index triples
    float* normals;       // 3 per normal, null when absent
    float* uvs;           // uv_stride per entry, u and v first; null when absent
    union {
        void* reserved_a[3];
        struct {
            void* reserved_a0;
            float* colors;  // reserved_a[1]: 3 floats per vertex (per-vertex colours), null when absent
            // reserved_a[2]: uv tangent vectors, uv_stride vectors of 3 floats per uv entry (for
            // uv_stride 2: the surface's derivative along u, then along v); null when absent
            float* uv_tangents;
        };
    };
    uint32_t* normal_triangles;  // normal index triples; null: the vertex triples serve
    uint32_t* uv_triangles;      // texture index triples; null: the vertex triples serve
    void* reserved_b;
    uint32_t vertex_count;
    uint32_t triangle_count;
    uint32_t normal_count;
    uint32_t uv_stride;
    uint32_t uv_count;
    uint32_t reserved_c[3];
    void* reserved_d[2];

    bool has_normals() const { return normal_count > 0; }
    bool has_uv() const { return uv_count > 0; }

    // Subdivides every triangle into four at its edge midpoints (shared between neighbours, so a
    // closed mesh stays closed), pass after pass while the longest edge is above `edge` times the
    // longest edge before the first pass and a pass keeps the triangle count within
    // `max_triangles`. Normals, UVs and colours are dropped (they no longer fit); vertex and
    // triangle arrays are new vorn_malloc blocks, the old ones freed. False when out of memory
    // (the mesh unchanged).
    bool split(vornScene* scene, double edge, int max_triangles);
    // Frees every array (vorn_free) and zeroes the mesh.
    void free_all();
    // Total area of the triangles (index triples outside the vertices are skipped).
    float get_mesh_area() const;
    // Fills uv_tangents with a new vorn_malloc block (the caller's to free) from the positions and
    // the uv coordinates (through uv_triangles, else the vertex triples): per uv entry the
    // normalised sums of the derivatives of its triangles. False, uv_tangents unchanged, without
    // vertices, triangles or uv coordinates of at least two dimensions, or out of memory.
    bool compute_uv_tangent_vectors();
};
static_assert(sizeof(vornTrimesh) == 8 * 10 + 4 * 8 + 8 * 2, "vornTrimesh layout");
static_assert(offsetof(vornTrimesh, uvs) == 24 && offsetof(vornTrimesh, normal_triangles) == 56 &&
                  offsetof(vornTrimesh, vertex_count) == 80 && offsetof(vornTrimesh, uv_count) == 96 &&
                  offsetof(vornTrimesh, reserved_d) == 112,
              "vornTrimesh layout");

// An object with its geometry in object space. Arrays belong to the core. Operations are called
// through the table in slot order (the numbers in the comments). The core owns objects and
// destroys them through slot 0; geometry plug-ins derive from this class and implement slots 1 to
// 6, 12 and 32 (the core's own objects answer them from their meshes); the other slots have a base.
class VORN_API vornObject {
public:
    vornObject() = default;
    vornObject(const vornObject&) = default;
    vornObject& operator=(const vornObject&) = default;
    virtual ~vornObject();  // 0
    // 1: tests the ray in object space against one primitive; true when it found a hit nearer
    // than the ray's current distance (it then shortened it).
    virtual bool intersect_primitive(vornRay& ray, int primitive);
    virtual bool intersect(vornRay& ray);  // 2: all primitives
    // 3: completes the nearest hit on the thread that traced the ray (position, normals, u, v and
    // derivatives, in object space).
    virtual void finish_hit(vornRay& ray);
    // 4: surface data at the hit: u and v into area (for the core's meshes from the object's UV
    // set); 1 when the object has them, else 0.
    virtual int surface_info(vornRay& ray, vornTex_area& area);
    // 5: object-space box of one primitive (3 doubles each).
    virtual void get_primitive_bounding_box(double* min, double* max, int primitive);
    virtual bool bounds(double* min, double* max);  // 6: box (3 doubles each); false when empty
    virtual bool get_local_bounding_box(double* min, double* max);  // 7: object-space box
    virtual vornVector get_center();                                // 8: centre of the box of slot 6
    virtual bool intersect_box(const double* min, const double* max, uint32_t mask);  // 9
    virtual bool intersect_box(const double* min, const double* max);                 // 10
    // 11: information queries (VORN_OBJECT_QUERY_...); false when not answered. An instance
    // answers mesh queries from its source object and refuses to take a mesh.
    virtual bool info(vornRay* ray, int query, void* data);
    virtual int primitive_count();                      // 12
    virtual bool get_trimesh(vornTrimesh& mesh);        // 13 (info VORN_OBJECT_QUERY_MESH)
    virtual bool set_trimesh(const vornTrimesh& mesh);  // 14
    virtual bool has_rounded_edges();                   // 15
    virtual bool init(vornScene* scene);                // 16: set-up before rendering; false leaves it out
    virtual void exit(vornScene* scene);                // 17: the scene or the object goes
    virtual bool build();                               // 18
    virtual void set_objects(vornObject** objects, int count);    // 19
    virtual bool has_geometry();                                  // 20
    virtual void instance_detach();                               // 21: an instance is about to be deleted
    virtual void materials_set(vornMaterial** slots, int count);  // 22
    // 23: the number of material slots; *slots points to the first.
    virtual int material_slots(vornMaterial*** slots);
    // 24: the source object of an instance (argument 1: to read it, 2: to change it); for any
    // other object the object itself.
    virtual vornObject* source(int purpose);
    virtual void set_base_geometry(vornObject* base);  // 25
    virtual bool merge(vornObject* other);             // 26
    virtual bool split();                              // 27
    virtual void set_time(double time);                // 28
    // 29: takes the other object's geometry (the next init rebuilds); false when it cannot.
    virtual bool geometry_update(vornObject* other);
    virtual vornObject* clone();  // 30
    // 31: writes the geometry itself; 0: the core writes it from the parameter block (info 118)
    // and the installer's table.
    virtual int save(void* writer);
    virtual const vornInstaller* installer();             // 32: the installer that made the object
    virtual bool check_and_correct(vornScene* scene);     // 33
    virtual float get_opacity();                          // 34
    virtual void set_opacity(float opacity);              // 35
    virtual void transform_changed();                     // 36: the next set-up re-reads the placement
    virtual bool extract_bbox(double* min, double* max);  // 37

    // VORN_GEOMETRY_...; only the core calls it.
    int geometry_kind();
    int64_t vertex_total();
    int64_t triangle_total();
    // Releases the parameter arrays the core filled into instance by the installer's table.
    void free_parm(void* instance);

    void set_local_transform(const vornMatrix& m);
    void set_transform(const vornMatrix& m);

    int32_t id = 0;  // the id of its item
    const char* name = nullptr;
    uint32_t flags = 0;
    vornMaterial* material = nullptr;  // the first material slot
    const char* material_name = nullptr;
    const char* original_material_name = nullptr;  // as the statements named it
    vornMaterial** materials = nullptr;            // material slots (material_count of them)
    int32_t material_count = 0;
    uint32_t change_counter = 0;
    vornGroup_item* item = nullptr;
    vornObject* instance_source = nullptr;  // for instances
    int32_t generated_from = -1;            // id of the original of a generated object
    int32_t render_layer = 0;
    vornMatrix local_transform;  // as the object's own statements gave it
    vornMatrix transform;        // object to world, after vorn_scene_hierarchy_update_locations
    int32_t geometry = VORN_GEOMETRY_NONE;
    const vornVectorf* vertices = nullptr;
    int64_t vertex_count = 0;
    const int32_t* indices = nullptr;  // three per triangle
    int64_t index_count = 0;
    const vornVectorf* normals = nullptr;  // per vertex, when given
    int64_t normal_count = 0;
    const float* uvs = nullptr;  // two per vertex, when given
    int64_t uv_count = 0;
    const vornColor_rgba* colors = nullptr;  // RGBA per vertex, when given
    int64_t color_count = 0;
    vornVector sphere_center;  // "sphere": "center" and "radius" (default 0,0,0 and 1)
    double sphere_radius = 1.0;
    float rounded_edges[2] = {0.0f, 0.0f};
    float uv_scale = 1.0f;       // scale of the texture coordinates in scene units
    vornScene* scene = nullptr;  // the scene that made it
    void* core = nullptr;        // the core's own record of the object
};

struct VORN_API vornGroup_item {
    uint32_t entry = 0;  // VORN_ENTRY_... bits
    int32_t kind = VORN_ITEM_GROUP;
    int32_t id = 0;
    const char* name = nullptr;
    const char* model_set = nullptr;
    const char* attributes = nullptr;  // "key=value" lines
    const void* icon = nullptr;
    bool visible = true;
    uint32_t item_flags = 0;  // VORN_ITEM_FLAG_... and, on the root, VORN_ITEM_BEING_MODIFIED
    uint32_t flags = 0;       // group flags
    bool keeps_transform_bare = false;
    vornGroup_item* parent = nullptr;
    vornGroup_item* first_child = nullptr;
    vornGroup_item* next = nullptr;
    vornObject* object = nullptr;  // kinds VORN_ITEM_OBJECT and VORN_ITEM_INSTANCE
    vornCamera* camera = nullptr;  // kind VORN_ITEM_CAMERA
    vornMatrix local_transform;
    vornMatrix transform;  // to world
    vornMatrix texture_transform;
    vornScene* scene = nullptr;  // set when the item gets its id

    // Appends child as the last child of this group (it leaves its former parent).
    void add_group_item(vornGroup_item* child);
    // Multiplies m after the local transform; set_local_transform replaces it. Both update the
    // world transforms of the subtree.
    void apply_local_transform(const vornMatrix& m);
    void set_local_transform(const vornMatrix& m);
    // The centre of the item's geometry in its own space: the box of its object's vertices (or
    // sphere), or of its children's boxes placed by their local transforms. Zero when empty.
    vornVector get_local_center() const;
    // The item's world transform: an object's (or instance's) placement, else the item's.
    vornMatrix get_transform() const;
    // The centre of the world box of the visible geometry below the item (objects by their
    // world placement); the item's origin in world space when it has none.
    vornVector get_center() const;
    // A pivot point in world space: mode 0 the item's own origin, any other mode its centre
    // (get_center).
    vornVector get_pivot_point(int mode) const;

    // ---- animations ----
    // Entries of kinds VORN_ITEM_ANIMATION and VORN_ITEM_ANIMATION_7: the animation they stand for.
    vornAnimation* animation = nullptr;
    // An object item's animation list (entries linked by next). A group keeps its entries among
    // its children, a camera in vornCamera::animations.
    vornGroup_item* animations = nullptr;
    bool enabled = true;  // an instance's or an entry's animations take part in evaluations
    // What the last evaluation's animations gave the item besides its placement: its fade value
    // (1 fully shown; kept for callers, the renderer does not use it yet) and, for the target of
    // a deformation, the progress and the deformation source (null in this core).
    float fade = 1.0f;
    float deform_progress = 0.0f;
    void* deform_source = nullptr;
    // Placement before animations: the second matrix holds the base transform of the item (for an
    // object item, of its object), the third the transform the last evaluation gave it. A
    // placement that differs from the third was changed from outside and becomes the new base.
    bool animated_placement = false;
    vornMatrix base_transform;
    vornMatrix animation_transform;
    // World box of the group's geometry (vorn_scene_hierarchy_update_bounding_boxes).
    bool has_world_bounds = false;
    vornVector world_min, world_max;
};
using vornGroup = vornGroup_item;

struct vornHierarchy {
    vornGroup_item* root = nullptr;
};

VORN_API vornHierarchy* vorn_scene_hierarchy_get(vornScene* scene);
// The box of an object's geometry in its own space (an instance: its source's); false when it has
// none.
// Whether the object's geometry carries a UV set (two coordinates per vertex).
VORN_API bool vorn_object_has_uv(const vornObject* object);
VORN_API bool vorn_object_local_bounds(const vornObject* object, vornVector& lo, vornVector& hi);

// The material preview sphere: a new unit sphere at the origin with one material slot of its own
// (materials[0], empty at first), for the scene. vorn_push_scene makes a sphere a scene layer that
// is rendered in place of the scene's model (rays meet only the layer) until vorn_pop_scene;
// layers are pushed and popped only while no rendering runs.
VORN_API vornObject* vorn_get_sphere(vornScene* scene);
VORN_API void vorn_free_sphere(vornObject* sphere);
VORN_API bool vorn_push_scene(vornScene* scene, vornObject* layer);
VORN_API void vorn_pop_scene(vornScene* scene);
// Recomputes every item's world transform from the local ones.
VORN_API void vorn_scene_hierarchy_update_locations(vornScene* scene);
VORN_API void vorn_scene_hierarchy_update_bounding_boxes(vornScene* scene);
// Marks the geometry below item (the whole scene for null) as new for the next set-up.
VORN_API void vorn_group_update_new_geometry(vornScene* scene, vornGroup_item* item);
VORN_API void vorn_finalize_import(vornScene* scene, bool update);
VORN_API void vorn_scene_force_geometry_update(vornScene* scene);
VORN_API bool vorn_scene_has_geometry(vornScene* scene);

// Items by id. vorn_group_item_id_add gives the item a new id that no item of the scene has or
// had, and takes it over: the scene deletes it (with `delete`) and keeps its own copy of its name.
// Add it to a group afterwards (add_group_item).
VORN_API vornGroup_item* vorn_group_item_from_id(vornScene* scene, int id);
VORN_API int vorn_group_item_id_add(vornScene* scene, vornGroup_item* item);
// Removes the item and its subtree from the hierarchy and forgets their ids; their objects and
// cameras go with them. False for the root or an unknown item.
VORN_API bool vorn_group_item_remove(vornScene* scene, vornGroup_item* item);
// The id an item read with the given saved id got when that id was already in use; -1 = none.
VORN_API int vorn_group_item_id_remapped(vornScene* scene, int saved_id);
// Moves item under parent, after previous (null: first). Refused (false, with a message) when
// parent is not a group or lies inside the item's own subtree.
VORN_API bool vorn_group_item_move(vornScene* scene, vornGroup_item* item, vornGroup_item* parent,
                                   vornGroup_item* previous);

VORN_API int vorn_object_count(vornScene* scene);
VORN_API vornObject* vorn_object_get(vornScene* scene, int index);
VORN_API vornObject* vorn_object_from_id(vornScene* scene, int id);
VORN_API vornObject* vorn_object_find(vornScene* scene, const char* name);
// The id of the object a generated object came from; -1 when it is not generated.
VORN_API int vorn_generated_get_original(vornScene* scene, int object_id);

// Render layers: every object is on one layer (0 at first); a layer can be switched off.
VORN_API int vorn_object_render_layer_count(vornScene* scene);
VORN_API void vorn_object_render_layer_active(vornScene* scene, int layer, bool active);
VORN_API bool vorn_object_render_layer_set(vornScene* scene, int object_id, int layer);
// The layer of an object by id; -1 for an unknown object.
VORN_API int vorn_object_render_layer_get(vornScene* scene, int object_id);
// Layers in use, ascending, into out (at most max); returns how many there are.
VORN_API int vorn_object_render_layers_get(vornScene* scene, int* out, int max);
VORN_API int vorn_object_render_layers_get_active(vornScene* scene, int* out, int max);
