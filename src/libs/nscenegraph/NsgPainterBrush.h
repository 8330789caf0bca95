#pragma once
// The brush of the 3D painter: a fixed table of named parameters over the renderer's brush node
// tree. Renderer-bound parameters edit the values of the nodes' parameter edits in place; the
// brush's own values (per cent forms, colour, paths, three choices) travel to and from the
// renderer through readFromRenderer and writeToRenderer.

#include <QHash>
#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

#include "NsgColor.h"
#include "NsgGlobal.h"
#include "NsgPainter.h"
#include "NsgParameter.h"
#include "NsgValues.h"

class vornParameter_edit;
struct vornParameter_entry;
struct vornNode;

namespace nsg {

class NSG_EXPORT NPainterBrush : public IPainterBrush {
public:
    NPainterBrush(vorn::painter::vornBrush_node* node, vornRT_api* api, vorn::MaterialId material);
    NPainterBrush(const NPainterBrush&) = delete;
    NPainterBrush& operator=(const NPainterBrush&) = delete;
    // Hands every parameter-edit list back to the RT API, which frees it after the applies queued
    // before.
    ~NPainterBrush() override;

    Parameter parameter(const QString& name) const override;
    void readFromRenderer() override;
    void writeToRenderer() override;
    vorn::painter::vornBrush_node* rendererNode() const override { return node_; }
    QString stencilFilePath() const override;
    bool scaleLengths(float factor) override;
    vorn::MaterialId materialId() const override { return material_; }

    // ---- binding (used while the parameters are set up) ----
    void collectRendererParameters(vornNode* node, const std::string& prefix);
    vornParameter_entry* findRendererParameter(const std::string& name) const;
    Parameter addBoundFloat(const QString& name, const QString& label, Type type, const QString& toolTip);
    Parameter addBoundShader(const QString& name, const QString& label, Type type, const QString& toolTip);
    Parameter addBoundBool(const QString& name, const QString& label, Type type, const QString& toolTip);
    Parameter addParameter(Parameter::Builder& builder);

    const std::vector<vornParameter_edit*>& parameterLists() const { return lists_; }
    const QHash<QString, Parameter>& parameters() const { return parameters_; }

private:
    template <typename T>
    Parameter addBound(const QString& name, const QString& label, Type type, const QString& toolTip);
    void setupParameters();
    // The entry of that name, or null with a debug line.
    vornParameter_entry* entryFor(const char* name, const char* step) const;
    void writeText(const char* name, const QString& path);

    vorn::painter::vornBrush_node* node_;
    vornRT_api* api_;
    std::vector<vornParameter_edit*> lists_;
    std::unordered_map<std::string, vornParameter_entry*> entries_;
    QHash<QString, Parameter> parameters_;
    Color color_;
    Enumerable space_;
    Enumerable colorSelection_;
    Enumerable paintMode_;
    QString texturePath_;
    QString stencilPath_;
    float hardnessPercent_ = 60.0f;
    float opacityPercent_ = 100.0f;
    float flowPercent_ = 100.0f;
    vorn::MaterialId material_;
};

}  // namespace nsg
