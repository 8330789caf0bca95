/*
 * Exposes a renderer brush node tree as one flat table of named parameters. Construction walks the
 * tree, keeps the parameter-edit list of each node and indexes its entries by joined name. Bound
 * parameters then point straight into those entries, while colour, paths, choices and per cent
 * values point at the brush's own fields. readFromRenderer copies entries into these fields;
 * writeToRenderer copies them back and applies the lists. Construction does not read, so a brush
 * over a node whose values should be kept needs readFromRenderer before its first writeToRenderer.
 */
#include "NsgPainterBrush.h"

#include <QCoreApplication>
#include <QDebug>
#include <cstring>

#include "NsgPointerVariant.h"
#include "vorn/memory.h"
#include "vorn/painter_brush.h"
#include "vorn/rt_api.h"
#include "vorn/types.h"

namespace nsg {

namespace {

// Labels and tool tips are looked up in the translation context "NPainterBrush"; Qt gives the
// source text back when it has no translation.
QString tr(const char* text) {
    return QCoreApplication::translate("NPainterBrush", text);
}

// The entry stores its value as raw bytes, so memcpy reads them without aliasing or alignment
// trouble. T is not checked against the entry's type here: the caller must choose a T that fits.
template <typename T>
T entryValue(const vornParameter_entry& e) {
    T value{};
    std::memcpy(&value, e.value, sizeof value);
    return value;
}

// Replaces the first sizeof(T) bytes only. For a pointer just the address is stored, so its target
// has to live on after the call.
template <typename T>
void setEntryValue(vornParameter_entry& e, const T& value) {
    std::memcpy(e.value, &value, sizeof value);
}

}  // namespace

// With a null node or a null api nothing can be collected, and the table then holds only the
// parameters over the brush's own fields.
NPainterBrush::NPainterBrush(vorn::painter::vornBrush_node* node, vornRT_api* api, vorn::MaterialId material)
    : node_(node), api_(api), material_(material) {
    setupParameters();
}

NPainterBrush::~NPainterBrush() {
    // An apply of these lists may still wait on the render thread: the RT API frees them after it.
    if (api_)
        for (vornParameter_edit* list : lists_) api_->node_edit_free(list);
}

// Walks the tree depth first. An entry that holds a node is not indexed itself but opens a deeper
// level; a null child ends its branch.
void NPainterBrush::collectRendererParameters(vornNode* node, const std::string& prefix) {
    if (!node || !api_) return;
    vornParameter_edit* edit = api_->node_type_parameters_get(node);
    if (!edit) return;
    // The list is kept because entries_ and the bound parameters hold addresses inside it; freeing
    // or resizing it earlier would leave them dangling.
    lists_.push_back(edit);
    for (uint32_t i = 0; i < edit->count && i < edit->entries.size(); ++i) {
        vornParameter_entry& e = edit->entries[i];
        // The root has an empty prefix, so its entries keep their plain names. An entry "opacity"
        // in a node reached through "basic" becomes "basic_opacity", the form setupParameters asks
        // for.
        const std::string name = prefix.empty() ? std::string(e.name) : prefix + "_" + e.name;
        if (e.type == VORN_TYPE_NODE)
            collectRendererParameters(entryValue<vornNode*>(e), name);
        else
            entries_.emplace(name, &e);  // the first item keeps a name
    }
}

vornParameter_entry* NPainterBrush::findRendererParameter(const std::string& name) const {
    auto it = entries_.find(name);
    return it != entries_.end() ? it->second : nullptr;
}

// Makes a parameter whose value is the entry's own storage. Setting it changes the edit list at
// once, but the node gets the change only when writeToRenderer applies that list. T must match
// what the renderer keeps in the entry, as the cast checks nothing.
template <typename T>
Parameter NPainterBrush::addBound(const QString& name, const QString& label, Type type,
                                  const QString& toolTip) {
    vornParameter_entry* e = findRendererParameter(name.toStdString());
    // An entry the renderer lacks is tolerated: the name stays out of the table, and parameter()
    // later answers a null parameter for it.
    if (!e) {
        qDebug() << "Could not find bep for " << name;
        return Parameter();
    }
    Parameter::Builder builder(name, label);
    builder.type(type);
    builder.value(new PointerVariant<T>(reinterpret_cast<T*>(e->value)));
    // The help text also carries hints: the Parameter constructor takes limits from a "-limits"
    // part, and sliderRange looks there for "-spin" and "-range".
    builder.annotation(e->help);
    if (!toolTip.isEmpty()) builder.toolTip(toolTip);
    return addParameter(builder);
}

Parameter NPainterBrush::addBoundFloat(const QString& name, const QString& label, Type type,
                                       const QString& toolTip) {
    return addBound<float>(name, label, type, toolTip);
}

// The value is the shader pointer itself; writeToRenderer reads it back as vornShader* to decide
// the colour selection.
Parameter NPainterBrush::addBoundShader(const QString& name, const QString& label, Type type,
                                        const QString& toolTip) {
    return addBound<vornShader*>(name, label, type, toolTip);
}

Parameter NPainterBrush::addBoundBool(const QString& name, const QString& label, Type type,
                                      const QString& toolTip) {
    return addBound<bool>(name, label, type, toolTip);
}

// The table stores a handle that shares its data with the returned one, so callers may still
// adjust the parameter afterwards. A valid parameter replaces an earlier one of the same name; an
// invalid one is dropped.
Parameter NPainterBrush::addParameter(Parameter::Builder& builder) {
    Parameter parameter(builder);
    if (!parameter.isValid()) {
        qDebug() << "** Trying to add invalid parameter" << parameter.name();
        return Parameter();
    }
    parameters_.insert(parameter.name(), parameter);
    return parameter;
}

void NPainterBrush::setupParameters() {
    // Must come before the first bound parameter, since the lookups below search the entries
    // collected here.
    collectRendererParameters(static_cast<vornNode*>(node_), std::string());

    // Starts a parameter over a field of the brush. The holder keeps that field's address, so the
    // brush must stay where it is, and handles to such parameters must not be used after its end.
    auto own = [this](const char* name, const char* label, const char* toolTip, Variant* value) {
        Parameter::Builder builder(QString::fromLatin1(name), tr(label));
        builder.value(value);
        if (toolTip && *toolTip) builder.toolTip(tr(toolTip));
        return builder;
    };
    // A per cent parameter is a 0 to 100 companion of a renderer fraction. Editing it touches only
    // the brush's field until writeToRenderer divides it by 100.
    auto percent = [&](const char* name, const char* label, const char* toolTip, float* value) {
        Parameter::Builder b = own(name, label, toolTip, new PointerVariant<float>(value));
        b.type(Type::Float).quantity(Quantity::Percent).limits(0.0f, 100.0f);
        addParameter(b);
    };
    auto boundFloat = [&](const char* name, const char* label, const char* toolTip, Quantity q) {
        Parameter p = addBoundFloat(QString::fromLatin1(name), tr(label), Type::Float,
                                    toolTip ? tr(toolTip) : QString());
        // Setting the quantity after the insertion still reaches the table, because both handles
        // share one data block. Numeric is the builder's default and needs no call.
        if (q != Quantity::Numeric && !p.isNull()) p.setQuantity(q);
    };
    auto boundBool = [&](const char* name, const char* label, const char* toolTip) {
        addBoundBool(QString::fromLatin1(name), tr(label), Type::Boolean, toolTip ? tr(toolTip) : QString());
    };
    const char* sizeJitter = "Size Jitter can be used to create variance in the brush stroke";
    const char* spacing = "Adjust the spacing of the brush";

    addBoundShader(QStringLiteral("color_shader"), tr("Brush Color"), Type::ShaderBase, QString());
    {
        // The renderer has an entry of this name too, holding three floats. The parameter edits
        // color_ instead, and the read and write steps convert between the two.
        Parameter::Builder b = own("color_color", "Brush Color", nullptr, new PointerVariant<Color>(&color_));
        b.type(Type::Color);
        addParameter(b);
    }
    {
        Parameter::Builder b =
            own("color_texture_filepath", "Brush Color", nullptr, new PointerVariant<QString>(&texturePath_));
        b.type(Type::String);
        addParameter(b);
    }
    boundFloat("basic_rotation", "Angle", "Rotate the brush", Quantity::Angle);
    boundFloat("basic_rotation_jitter", "Angle Jitter",
               "Angle Jitter can be used to create variance in the brush stroke", Quantity::Numeric);
    boundFloat("basic_size_px_value", "Size", "Adjust the size of the brush", Quantity::Pixel);
    boundFloat("basic_size_px_jitter", "Size Jitter", sizeJitter, Quantity::Numeric);
    boundFloat("basic_size_world_value", "Size", "Adjust the size of the brush", Quantity::Length);
    boundFloat("basic_size_world_jitter", "Size Jitter", sizeJitter, Quantity::Numeric);
    boundFloat("basic_spacing_px", "Spacing", spacing, Quantity::Pixel);
    boundFloat("basic_spacing_world", "Spacing", spacing, Quantity::Length);
    boundFloat("basic_spacing_percent", "Spacing", spacing, Quantity::Percent);
    boundFloat("basic_flow_value", "Flow", "Adjust the flow of the brush", Quantity::Numeric);
    percent("basic_flow_value_percent", "Flow", "Adjust the flow of the brush", &flowPercent_);
    boundFloat("basic_flow_jitter", "Flow Jitter",
               "Flow Jitter can be used to create variance in the brush stroke", Quantity::Numeric);
    boundFloat("basic_opacity", "Opacity", "Adjust the opacity of the brush", Quantity::Numeric);
    percent("basic_opacity_percent", "Opacity", "Adjust the opacity of the brush", &opacityPercent_);
    boundFloat("basic_hardness", "Hardness", "Adjust the hardness of the brush", Quantity::Numeric);
    percent("basic_hardness_percent", "Hardness", "Adjust the hardness of the brush", &hardnessPercent_);
    boundBool("basic_directional", "Follow Path", "Rotate the brush with the direction of the stroke");
    {
        Parameter::Builder b =
            own("basic_stencil_filepath", "Brush Shape", nullptr, new PointerVariant<QString>(&stencilPath_));
        b.type(Type::String);
        addParameter(b);
    }
    boundBool("basic_stencil_use_alpha", "Use alpha", nullptr);
    boundBool("basic_camera_projection", "Use Camera Projection",
              "Projects the brush from the camera instead of normal to the object");
    boundBool("basic_draw_on_plane", "Only Draw on Plane",
              "Picks a plane from the starting point, to paint in");
    boundBool("basic_adaptive_spacing", "Scale with size", nullptr);

    auto choice = [&](const char* name, const char* label, Enumerable* value,
                      std::initializer_list<const char*> options) {
        // Options are numbered from 0 in the order given, and these numbers go to the renderer as
        // int32. Reordering a list would therefore change what a stored number selects; for the
        // colour, 0 is Solid Color, 1 Texture and 2 Shader.
        value->clear();
        int i = 0;
        for (const char* option : options) value->append({i++, tr(option)});
        Parameter::Builder b = own(name, label, nullptr, new PointerVariant<Enumerable>(value));
        b.type(Type::Enumerable);
        addParameter(b);
    };
    choice("basic_space", "Space Unit", &space_, {"Scene Units", "Pixel"});
    choice("color_selection", "Color Selection", &colorSelection_, {"Solid Color", "Texture", "Shader"});
    choice("basic_mode", "Paint Mode", &paintMode_, {"Stroke", "Stamp"});
}

// An unknown name gives a default-constructed, hence null, Parameter, so callers can chain
// getValue or setValue and just get false.
Parameter NPainterBrush::parameter(const QString& name) const {
    return parameters_.value(name);
}

vornParameter_entry* NPainterBrush::entryFor(const char* name, const char* step) const {
    vornParameter_entry* e = findRendererParameter(name);
    if (!e) qDebug() << "Painter brush: no renderer entry" << name << "to" << step;
    return e;
}

// Refreshes only the brush's own fields; bound parameters already look at the entries. The values
// come from the edit lists fetched at construction, as the node is not queried again. A missing
// colour or choice entry leaves its field unchanged.
void NPainterBrush::readFromRenderer() {
    if (vornParameter_entry* e = entryFor("color_color", "read")) {
        float rgb[3];
        std::memcpy(rgb, e->value, sizeof rgb);
        color_.setColor(NColor(rgb[0], rgb[1], rgb[2]), 0, Color::KeepName);
    }
    const std::pair<const char*, Enumerable*> choices[] = {
        {"basic_space", &space_}, {"color_selection", &colorSelection_}, {"basic_mode", &paintMode_}};
    for (const auto& [name, value] : choices)
        if (vornParameter_entry* e = entryFor(name, "read")) value->setSelection(entryValue<int32_t>(*e));

    const std::pair<const char*, float*> percents[] = {{"basic_hardness", &hardnessPercent_},
                                                       {"basic_opacity", &opacityPercent_},
                                                       {"basic_flow_value", &flowPercent_}};
    // The fraction is read through its bound parameter, so an opacity of 0.25 becomes 25 per cent.
    // If that parameter is missing, the field keeps its former value.
    for (const auto& [name, percent] : percents) {
        float value = 0.0f;
        if (parameter(QString::fromLatin1(name)).getValue(value))
            *percent = 100.0f * value;
        else
            qDebug() << "Painter brush: no parameter" << name << "to read";
    }

    const std::pair<const char*, QString*> paths[] = {{"color_texture_filepath", &texturePath_},
                                                      {"basic_stencil_filepath", &stencilPath_}};
    for (const auto& [name, path] : paths)
        if (vornParameter_entry* e = entryFor(name, "read")) {
            // The entry holds a char pointer, which may be null; null and entries of another type
            // both give an empty path. fromUtf8 copies the text, so the path does not depend on
            // the renderer's string.
            const char* text = e->type == VORN_TYPE_STRING ? entryValue<const char*>(*e) : nullptr;
            *path = text ? QString::fromUtf8(text) : QString();
        }
}

// Stores a path in a string entry, with null standing for an empty path. Entries that are missing
// or of another type are skipped silently.
void NPainterBrush::writeText(const char* name, const QString& path) {
    vornParameter_entry* e = findRendererParameter(name);
    if (!e || e->type != VORN_TYPE_STRING) return;
    const char* stored = entryValue<const char*>(*e);
    if (path.isEmpty()) {
        setEntryValue<const char*>(*e, nullptr);
        return;
    }
    const QByteArray text = path.toUtf8();
    // Equal text keeps the stored pointer, so repeated writes do not duplicate the same string in
    // the scene again and again.
    if (stored && std::strcmp(stored, text.constData()) == 0) return;
    vornScene* scene = api_ ? api_->scene_get() : nullptr;
    if (!scene) {
        qDebug() << "Painter brush: no renderer scene for" << name;
        return;
    }
    // The UTF-8 buffer is a local that dies on return, so the entry must get a duplicate made
    // through the scene, not the buffer's address.
    setEntryValue<const char*>(*e, vorn_string_dup(*scene, text.constData()));
}

void NPainterBrush::writeToRenderer() {
    if (vornParameter_entry* e = entryFor("color_color", "write")) {
        const NColor::Float3 rgb = color_.getActive().toRgb();
        const float values[3] = {rgb[0], rgb[1], rgb[2]};
        std::memcpy(e->value, values, sizeof values);
    }
    if (vornParameter_entry* e = entryFor("basic_space", "write"))
        setEntryValue<int32_t>(*e, space_.getSelection());

    // The per cent fields win over their fractions: a direct edit of "basic_opacity" is
    // overwritten here by opacityPercent_ / 100. At 60 per cent the renderer gets 0.6.
    const std::pair<const char*, float> percents[] = {{"basic_hardness", hardnessPercent_ / 100.0f},
                                                      {"basic_opacity", opacityPercent_ / 100.0f},
                                                      {"basic_flow_value", flowPercent_ / 100.0f}};
    for (const auto& [name, value] : percents) {
        Parameter p = parameter(QString::fromLatin1(name));
        // setValue also answers false for an unchanged value, so only a null parameter is
        // reported.
        if (!p.setValue(value) && p.isNull()) qDebug() << "Painter brush: no parameter" << name << "to write";
    }

    vornShader* shader = nullptr;
    const bool hasShader = parameter(QStringLiteral("color_shader")).getValue(shader) && shader;
    // The colour selection is derived, not taken from the user's choice: a shader beats a texture,
    // and a texture beats the solid colour. A texture path without a shader gives 1; with both set
    // the result is 2.
    colorSelection_.setSelection(hasShader ? 2 : !texturePath_.isEmpty() ? 1 : 0);
    if (vornParameter_entry* e = entryFor("color_selection", "write"))
        setEntryValue<int32_t>(*e, colorSelection_.getSelection());
    if (vornParameter_entry* e = entryFor("basic_mode", "write"))
        setEntryValue<int32_t>(*e, paintMode_.getSelection());

    writeText("color_texture_filepath", texturePath_);
    writeText("basic_stencil_filepath", stencilPath_);

    // Applied last, so that the lists carry all the values set above as well as earlier edits of
    // bound parameters. The brush goes on owning the lists afterwards.
    if (api_)
        for (vornParameter_edit* list : lists_) api_->node_edit_set(list);
}

// Adapts the brush to a change of scene units. With factor 10 a length of 2 becomes 20 and a
// density of 2 per unit becomes 0.2; pixel, per cent and plain numbers stay. The result is true
// once such a value is found, even if factor 1 leaves it the same. Bound values still need
// writeToRenderer to reach the node.
bool NPainterBrush::scaleLengths(float factor) {
    bool any = false;
    for (auto it = parameters_.begin(); it != parameters_.end(); ++it) {
        Parameter& p = it.value();
        if (p.isPure() || !p.hasType(Type::Float)) continue;
        float value = 0.0f;
        if (!p.getValue(value)) continue;
        if (p.quantity() == Quantity::Length)
            value *= factor;
        else if (p.quantity() == Quantity::LinearDensity)
            value /= factor;
        else
            continue;
        p.setValue(value);
        any = true;
    }
    return any;
}

// Gives the path held by the brush, as last read or edited; it stays empty if the parameter cannot
// be read.
QString NPainterBrush::stencilFilePath() const {
    QString path;
    parameter(QStringLiteral("basic_stencil_filepath")).getValue(path);
    return path;
}

}  // namespace nsg
