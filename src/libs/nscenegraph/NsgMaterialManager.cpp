/*
 * Turns a renderer material record into a descriptor and writes an edited descriptor back into the
 * record. Lookups go from the id through the RT API's current scene to the record, so no material
 * pointer is kept between calls. NMaterialManager passes reads straight to NMaterialApi and
 * follows a write with an event on the scene graph's queue. The objects behind the raw pointers
 * held here must outlive their use.
 */
#include "NsgMaterialManager.h"

#include <QDebug>
#include <cstdlib>
#include <cstring>
#include <string>

#include "NsgEvents.h"
#include "NsgSceneGraph.h"
#include "vorn/material.h"
#include "vorn/rt_api.h"

namespace nsg {

namespace {

// Null covers three cases the callers treat alike: no RT API, no current scene, no material of
// that id.
vornMaterial* lookUp(vornRT_api* rtApi, MaterialId id) {
    vornScene* scene = rtApi ? rtApi->scene_get() : nullptr;
    return scene ? vorn_material_from_id(*scene, id.toUint()) : nullptr;
}

}  // namespace

IMaterialApi::~IMaterialApi() = default;

NMaterialApi::NMaterialApi(vornRT_api* rtApi) : rtApi_(rtApi) {}
NMaterialApi::~NMaterialApi() = default;

// The sub-material ids and the information texts are copied, so changing them in the result
// reaches the renderer only through setDescriptor.
std::unique_ptr<IMaterialDescriptor> NMaterialApi::descriptor(MaterialId id) const {
    const vornMaterial* material = lookUp(rtApi_, id);
    if (!material) return nullptr;
    std::vector<MaterialId> subIds;
    if (material->sub_material_ids)
        for (int i = 0; i < material->sub_material_count; ++i)
            subIds.emplace_back(static_cast<unsigned>(material->sub_material_ids[i]));
    auto descriptor = std::make_unique<NMaterialDescriptor>(std::move(subIds));
    descriptor->setId(MaterialId(static_cast<unsigned>(material->id)));
    for (const vornMaterial_info* node = material->info; node; node = node->next)
        descriptor->setInfo(node->key ? node->key : "", node->value ? node->value : "");
    descriptor->setMetaData(material->get_meta_data());
    return descriptor;
}

QString NMaterialApi::materialName(MaterialId id) const {
    const vornMaterial* material = lookUp(rtApi_, id);
    return QString::fromUtf8(material && material->name ? material->name : "");
}

bool NMaterialApi::setDescriptor(const IMaterialDescriptor& descriptor) {
    vornMaterial* material = lookUp(rtApi_, descriptor.id());
    if (!material) return false;
    delete material->info;
    material->info = nullptr;
    // The tail pointer appends without a special case for the first node: with keys a and b, a is
    // written to material->info and b to a's next. An empty map leaves the chain null.
    vornMaterial_info** tail = &material->info;
    const QMap<std::string, std::string>& infos = descriptor.infos();
    for (auto it = infos.constBegin(); it != infos.constEnd(); ++it) {
        auto* node = new vornMaterial_info;
        // The chain needs its own copies, since the map's strings belong to the descriptor.
        // Copying by c_str() ends a text at its first zero byte.
        node->key = strdup(it.key().c_str());
        node->value = strdup(it.value().c_str());
        *tail = node;
        tail = &node->next;
    }
    material_meta_data data;
    data.json = descriptor.metaData().dump();
    // No null check is needed here: lookUp finds a material only through a set rtApi_.
    rtApi_->material_meta_data_set(static_cast<int>(material->id), data);
    return true;
}

IMaterialSupport::~IMaterialSupport() = default;
IMaterialManager::~IMaterialManager() = default;

NMaterialManager::NMaterialManager(NMaterialApi* api, IMaterialSupport* support, ISceneGraph* sceneGraph)
    : api_(api), support_(support), sceneGraph_(sceneGraph) {}

NMaterialManager::~NMaterialManager() = default;

std::unique_ptr<IMaterialDescriptor> NMaterialManager::descriptor(MaterialId id) {
    return api_ ? api_->descriptor(id) : nullptr;
}

void NMaterialManager::setDescriptor(const IMaterialDescriptor& descriptor) {
    // Storing comes before posting, so a receiver that reads the material on this event finds the
    // new values.
    if (api_) api_->setDescriptor(descriptor);
    if (sceneGraph_ && sceneGraph_->eventQueue())
        sceneGraph_->eventQueue()->postEvent(new MaterialDescriptionChangedEvent(descriptor.id()));
}

QVariant NMaterialManager::forwardToSupport(const QVariantList& arguments) {
    if (!support_) {
        qDebug() << "Material support object is not set";
        return QVariant();
    }
    return support_->call(arguments);
}

QString NMaterialManager::materialName(MaterialId id) {
    return api_ ? api_->materialName(id) : QString();
}

IMaterialGraph::~IMaterialGraph() = default;

}  // namespace nsg
